/*
 * Attaches files to documents and checks that they come back unchanged, and tests the zlib
 * encoders that pack them. The fixture makes input with predictable bytes; the tests add it with
 * zpdf_addAttachment(), finish the document, and then compare object text or let pdfdetach extract
 * the files for a byte comparison. An attached file is read when the document is written, so it
 * must still exist at finish(). The encoder tests bypass the document's output and pass the packed
 * bytes to inflate(), which turns them back with zlib itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

class zpdfAttachments : public zpdfWrittenTest {
protected:

    // A file of n bytes that compresses a little: a counter mixed with text.
    std::string file(const std::string& name, size_t n)
    {
        std::vector<unsigned char> bytes(n);
        // The word has ten letters, so i % 10 stays on a letter and never reaches the terminating
        // zero. Every seventh byte comes from the counter instead: index 0 gives 0, and index 7
        // gives 917 >> 3 = 114. The bytes depend on the index alone, so the same size gives the
        // same file again.
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<unsigned char>(i % 7 == 0 ? (i * 131) >> 3 : "attachment"[i % 10]);
        vmrWriteFile(path(name), bytes);
        return path(name);
    }
};

// Unpacks a complete zlib stream, or returns a text that equals no test input when zlib refuses
// it. The buffer has one byte more than expected, so a stream that unpacks to one byte too many
// shows up as a longer string, and anything beyond that fails for lack of room.
std::string inflate(const unsigned char* data, int64_t length, size_t expected)
{
    std::string out(expected + 1, '\0');
    uLongf outLength = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &outLength, data, static_cast<uLong>(length)) != Z_OK)
        return "(not a zlib stream)";
    // uncompress() has replaced outLength with the number of bytes it produced, so this cuts off
    // the unused room.
    out.resize(outLength);
    return out;
}

TEST_F(zpdfAttachments, TwoFilesDetachByteForByteCompressedOrNot)
{
    const std::string first = file("first.bin", 3000);
    const std::string second = file("second (2).txt", 20000);
    for (int compress : {0, 1}) {
        zpdfTestDocument t;
        zpdf_enableCompression(t.doc, compress);
        ASSERT_EQ(0, zpdf_addAttachment(t.doc, first.c_str(), "the first", "application/octet-stream", 0));
        // The description and the type may both be null. The last argument differs between the two
        // calls but leaves no trace, since /AFRelationship is not written for an ordinary PDF.
        ASSERT_EQ(0, zpdf_addAttachment(t.doc, second.c_str(), nullptr, nullptr, 1));
        EXPECT_EQ(1, zpdf_hasAttachments(t.doc));
        t.page(1);
        const std::string pdf = t.finish();
        ASSERT_EQ(0, t.result);
        // 2 name tree, 3/4 and 5/6 the files, 7 page tree.
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 1).find("/Pages 7 0 R\n/Names <</EmbeddedFiles 2 0 R>>\n"));
        // The name tree uses generated keys, mef0 and mef1, instead of file names. Each attachment
        // takes two numbers, its file specification and then its stream.
        EXPECT_EQ("<</Names[\n(mef0) 3 0 R\n(mef1) 5 0 R\n]>>\n", zpdfObjectBody(pdf, 2));
        EXPECT_EQ("<</Type /Filespec /F (first.bin) /UF (first.bin) /Desc (the first) /EF <</F 4 0 R>>>>\n",
                  zpdfObjectBody(pdf, 3));
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 5).find("/F (second \\(2\\).txt)"));
        // With compression the stream object must start with the filter entry, at position 0;
        // without it that text must not occur there. /Size stays 3000 in both rounds because it
        // counts the unpacked bytes.
        EXPECT_EQ(compress ? 0u : std::string::npos, zpdfObjectBody(pdf, 4).find("<</Filter /FlateDecode /Length "));
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 4).find(" /Params <</Size 3000 /ModDate (D:"));
        EXPECT_EQ(std::string::npos, pdf.find("/AFRelationship"));

        // Each round extracts into a folder of its own, so files left by the first round cannot
        // satisfy the comparison in the second.
        const std::string out = path("out" + std::to_string(compress));
        mkdir(out.c_str(), 0700);
        int status = -1;
        zpdfToolOn("pdfdetach -saveall -o " + out, pdf, path("a.pdf"), &status);
        EXPECT_EQ(0, status);
        EXPECT_EQ(vmrReadFile(first), vmrReadFile(out + "/first.bin"));
        EXPECT_EQ(vmrReadFile(second), vmrReadFile(out + "/second (2).txt"));
        expectQpdfClean(pdf);
    }
}

TEST_F(zpdfAttachments, EncryptedFilesDetachWithTheUserPassword)
{
    const std::string first = file("first.bin", 3000);
    for (int compress : {0, 1}) {
        zpdfTestDocument t;
        zpdf_enableCompression(t.doc, compress);
        ASSERT_EQ(0, zpdf_setEncryptOptions(t.doc, "owner", "user", 4, 128));
        ASSERT_EQ(0, zpdf_addAttachment(t.doc, first.c_str(), "the first", "text/plain", 0));
        t.page(1);
        const std::string pdf = t.finish();
        ASSERT_EQ(0, t.result);
        // The file's bytes are never in the clear, packed or not.
        EXPECT_EQ(std::string::npos, pdf.find("attachment"));
        const std::string out = path("enc" + std::to_string(compress));
        mkdir(out.c_str(), 0700);
        int status = -1;
        // The user password is enough to extract the file, and the extracted bytes must equal the
        // input whether they were packed before encryption or not.
        zpdfToolOn("pdfdetach -upw user -saveall -o " + out, pdf, path("e.pdf"), &status);
        EXPECT_EQ(0, status);
        EXPECT_EQ(vmrReadFile(first), vmrReadFile(out + "/first.bin"));
    }
}

TEST_F(zpdfAttachments, PdfA3ListsAssociatedFilesSixToALine)
{
    const std::string data = file("data.txt", 100);
    zpdfTestDocument t;
    zpdf_generatePDFA(t.doc, 1, 3, 0, 0, 0, 0, 'B');
    // A null type becomes application/octet-stream, and a type without a slash is kept. Characters
    // that cannot stand in a PDF name are written as # and two hex digits: "a b/c#d" becomes
    // a#20b#2Fc#23d.
    const char* types[7] = {"text/plain", nullptr, "odd", "a b/c#d", nullptr, nullptr, nullptr};
    // The index doubles as the relation code. Codes 0 to 3 have names of their own, and 4, 5 and 6
    // are all written as unspecified.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(0, zpdf_addAttachment(t.doc, data.c_str(), nullptr, types[i], i));
    t.page(1);
    const std::string pdf = t.finish();
    EXPECT_NE(std::string::npos,
              zpdfObjectBody(pdf, 1).find("/Names <</EmbeddedFiles 2 0 R>>\n/AF [3 0 R 5 0 R 7 0 R 9 0 R 11 0 R 13 0 R\n"
                                          "15 0 R]\n"));
    EXPECT_EQ(0u, zpdfObjectBody(pdf, 4).find("<< /Length 100 /Subtype /text#2Fplain /Params"));
    EXPECT_EQ(0u, zpdfObjectBody(pdf, 6).find("<< /Length 100 /Subtype /application#2Foctet-stream\n /Params"));
    EXPECT_EQ(0u, zpdfObjectBody(pdf, 8).find("<< /Length 100 /Subtype /odd\n /Params"));
    EXPECT_EQ(0u, zpdfObjectBody(pdf, 10).find("<< /Length 100 /Subtype /a#20b#2Fc#23d /Params"));
    const char* relations[7] = {"source", "data", "alternative", "supplement", "unspecified", "unspecified",
                                "unspecified"};
    // File specifications have the odd numbers from 3 on, with their streams between them:
    // attachment 6 is object 3 + 2 * 6 = 15.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 3 + 2 * i).find(std::string(" /AFRelationship /") + relations[i]))
            << i;
}

TEST_F(zpdfAttachments, FileGoneBeforeWritingFailsTheDocument)
{
    struct Case {
        int compress;
        std::vector<std::string> reports;
    };
    const std::string gone = path("gone.bin");
    const Case cases[] = {
        {0, {"-2 Attachments: Unable to read attachment file " + gone}},
        {1,
         {"-2 Zlib Flate Encoder (file): Invalid size 0 for input file " + gone,
          "-2 Attachments: Unable to compress attachment file " + gone}},
    };
    for (const Case& c : cases) {
        // The file must exist when it is attached, since that call is expected to succeed; it is
        // removed afterwards, so the failure comes from finish(). Each case makes it anew.
        file("gone.bin", 10);
        zpdfReportCatcher reports;
        zpdfTestDocument t;
        zpdf_enableCompression(t.doc, c.compress);
        ASSERT_EQ(0, zpdf_addAttachment(t.doc, gone.c_str(), nullptr, nullptr, 0));
        std::remove(gone.c_str());
        t.page(1);
        t.finish();
        EXPECT_LT(t.result, 0);
        // The comparison covers the first reports only, as more may follow them. This check must
        // stop the test when there are too few, or the range below would run past the end.
        ASSERT_LE(c.reports.size(), reports.reports().size());
        EXPECT_EQ(c.reports, std::vector<std::string>(reports.reports().begin(),
                                                      reports.reports().begin() + static_cast<long>(c.reports.size())));
    }
    EXPECT_EQ(-1, zpdf_addAttachment(nullptr, gone.c_str(), nullptr, nullptr, 0));
    zpdfTestDocument t;
    EXPECT_EQ(-1, zpdf_addAttachment(t.doc, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(0, zpdf_hasAttachments(t.doc));
}

TEST_F(zpdfAttachments, FileEncoderMakesACompleteZlibStream)
{
    EXPECT_EQ(100116u, zpdfFlateCapacity(100000));
    const std::string big = file("big.bin", 100000);
    zpdfTestDocument t;
    _zpdf_flate_output out{};
    // On success the encoder hands over a buffer that the caller releases with free(); the buffer
    // encoder below works the same way.
    ASSERT_EQ(0, _zpdf_zlib_encodeFile(t.doc, big.c_str(), &out));
    EXPECT_EQ(0, out.status);
    EXPECT_EQ(vmrReadFile(big), inflate(out.data, out.length, 100000));
    std::free(out.data);

    _zpdf_flate_output buffer{};
    const std::string text = vmrReadFile(big);
    ASSERT_EQ(0, _zpdf_zlib_encodeBuffer(t.doc, reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<int64_t>(text.size()), &buffer));
    EXPECT_EQ(text, inflate(buffer.data, buffer.length, text.size()));
    std::free(buffer.data);
}

// The page, font and pattern writers give a buffer's stream the room of
// zlib's own bound: bytes that do not shrink fit it too, and inflate back.
TEST(zpdfFlate, BytesThatDoNotShrinkFitZlibsBound)
{
    zpdfTestDocument t;
    for (const size_t n : {size_t{1}, size_t{100}, size_t{70000}, size_t{300000}}) {
        std::string noise(n, '\0');
        // A shift-and-xor generator with a fixed start gives the same noise on every run. The
        // start must not be zero, because zero would only produce zeros.
        uint32_t x = 2463534242u;
        for (char& c : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        // length goes in as the room available and comes back as the packed size, which is what
        // inflate() is given.
        unsigned long length = compressBound(static_cast<uLong>(n));
        std::vector<unsigned char> packed(length);
        ASSERT_EQ(Z_OK, zpdfCompress(t.doc, packed.data(), &length, reinterpret_cast<const unsigned char*>(noise.data()),
                                     static_cast<unsigned long>(n)))
            << n;
        EXPECT_EQ(noise, inflate(packed.data(), static_cast<int64_t>(length), n)) << n;
    }
}

TEST_F(zpdfAttachments, FileEncoderRefusals)
{
    vmrWriteFile(path("empty"), {});
    zpdfTestDocument t;
    struct Case {
        std::string path;
        int result;
        std::string report;
    };
    const Case cases[] = {
        {path("empty"), -2, "-2 Zlib Flate Encoder (file): Invalid size 0 for input file " + path("empty")},
        {dir, -2, "-2 Zlib Flate Encoder (file): Invalid size 0 for input file " + std::string(dir)},
        {path("absent"), -2, "-2 Zlib Flate Encoder (file): Invalid size 0 for input file " + path("absent")},
    };
    for (const Case& c : cases) {
        zpdfReportCatcher reports;
        // The output starts with a made-up pointer and length so that the checks can tell a
        // refusal that resets it from one that leaves it alone. The pointer must never be read or
        // freed.
        _zpdf_flate_output out{reinterpret_cast<unsigned char*>(1), 5, 0};
        EXPECT_EQ(c.result, _zpdf_zlib_encodeFile(t.doc, c.path.c_str(), &out));
        EXPECT_EQ(nullptr, out.data);
        EXPECT_EQ(-1, out.status);
        EXPECT_EQ(std::vector<std::string>{c.report}, reports.reports());
    }
    _zpdf_flate_output out{};
    // Null arguments and an empty buffer give -1, unlike the -2 for a file that has no usable
    // size.
    EXPECT_EQ(-1, _zpdf_zlib_encodeFile(nullptr, path("empty").c_str(), &out));
    EXPECT_EQ(-1, _zpdf_zlib_encodeFile(t.doc, nullptr, &out));
    EXPECT_EQ(-1, _zpdf_zlib_encodeBuffer(t.doc, reinterpret_cast<const unsigned char*>("x"), 0, &out));
    EXPECT_EQ(-1, _zpdf_zlib_encodeBuffer(t.doc, nullptr, 1, &out));
}

} // namespace
