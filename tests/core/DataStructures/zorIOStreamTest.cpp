// The structured-field reader against real AFP files and small hex fixtures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "vmrCallersRead.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorBufferStream.h"
#include "zorException.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorLogicalLocation.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorTriplet.h"

namespace
{
// Cuts AFP input into structured fields with zorIOStream and compares them with what a much
// simpler walker finds in the same bytes. Inputs are sample files or hex text, read from a file,
// from memory or from a stream that the caller owns, with and without 0x5A introducers. A read
// loop has no end marker: the reader ends it with a thrown zorException pointer, so the tests tell
// a clean end from damage by the error code. Other tests cover recovery, push-back, offsets,
// triplets and who deletes a stream. The options and the log come from a shared singleton pool.
typedef std::vector<unsigned char> Bytes;

// Bytes from hex text; blanks separate nothing, so one field per line reads well.
Bytes hex(std::initializer_list<const char*> lines)
{
    Bytes out;
    for (const char* line : lines)
    {
        std::string digits;
        for (const char* p = line; *p; ++p)
            if (*p != ' ')
                digits += *p;
        // Digits are taken in pairs after the blanks are gone, so "00 0000" gives three bytes. A
        // single digit left at the end of a line would be dropped.
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            out.push_back((unsigned char)std::stoul(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

Bytes readAll(const std::string& path)
{
    std::string text = vmrReadFile(path);
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> afpSamples()
{
    std::vector<std::string> names;
    std::string dir = std::string(VMR_TEST_DATA_DIR) + "/afp";
    DIR* d = opendir(dir.c_str());
    // A missing directory gives an empty list instead of an error, so a test that loops over the
    // samples should check their number first or it may pass without testing anything.
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d))
    {
        std::string n = e->d_name;
        // Asking for more than four characters keeps substr within the name and leaves out a file
        // called just ".afp". The names come in directory order, which is not sorted.
        if (n.size() > 4 && n.substr(n.size() - 4) == ".afp")
            names.push_back(dir + "/" + n);
    }
    closedir(d);
    return names;
}

// What an independent walker finds: where the examination of a field began,
// its identifier, its length and its data.
struct WalkedField
{
    // This position is taken before blanks, line end and 0x5A are skipped, so it can lie before
    // the length bytes of the field.
    long offset;
    unsigned int id;
    // The value as written in the field. It counts from its own first byte and does not include
    // the 0x5A.
    unsigned int length;
    Bytes data;
};

// Meant for well-formed input: inside a field it reads header and data without checking the
// bounds, so cut or damaged bytes must not be passed to it.
std::vector<WalkedField> walk(const Bytes& b)
{
    std::vector<WalkedField> fields;
    // The first byte decides for the whole input whether fields have introducers; it is not asked
    // again per field.
    bool introducer = !b.empty() && b[0] == 0x5A;
    size_t pos = 0;
    while (pos < b.size())
    {
        WalkedField f;
        f.offset = (long)pos;
        if (introducer)
        {
            // Blanks may stand before one CR LF, but blanks after it are not skipped. The reader
            // is held to the same order by the case "blanks after the line end".
            while (pos < b.size() && b[pos] == 0x40)
                pos++;
            if (pos + 1 < b.size() && b[pos] == 0x0D && b[pos + 1] == 0x0A)
                pos += 2;
            // Blanks or a line end at the end of the input are no field, so the walk stops before
            // it would read a length there.
            if (pos >= b.size())
                break;
            pos++; // the 0x5A
        }
        f.length = (unsigned)b[pos] << 8 | b[pos + 1];
        f.id = (unsigned)b[pos + 3] << 8 | b[pos + 4];
        size_t header = 8;
        // The high bit of the flag byte announces an extension whose first byte is its length,
        // itself included. With length 16 and an extension byte of 04 the header is 8 + 4 = 12
        // bytes, which leaves 4 bytes of data.
        if (b[pos + 5] & 0x80)
            header += b[pos + 8];
        f.data.assign(b.begin() + pos + header, b.begin() + pos + f.length);
        pos += f.length;
        fields.push_back(f);
    }
    return fields;
}

// Re-frames the fields of an introducer file: each field keeps its 0x5A or
// loses it, and the bytes of between go before every field but the first.
Bytes reframe(const Bytes& b, bool keep5A, const Bytes& between)
{
    Bytes out;
    size_t pos = 0;
    while (pos < b.size())
    {
        // The length stands behind the 0x5A, hence the offsets 1 and 2. The input must have an
        // introducer before each field and nothing between fields.
        unsigned len = (unsigned)b[pos + 1] << 8 | b[pos + 2];
        if (pos > 0)
            out.insert(out.end(), between.begin(), between.end());
        // One field covers 1 + len bytes from pos; dropping the introducer moves the start by one
        // and leaves the end where it is.
        out.insert(out.end(), b.begin() + pos + (keep5A ? 0 : 1), b.begin() + pos + 1 + len);
        pos += 1 + len;
    }
    return out;
}

Bytes without5A(const Bytes& b)
{
    return reframe(b, false, {});
}

// Two blanks and a CR LF before every field but the first.
Bytes withBlanksAndLineEnds(const Bytes& b)
{
    return reframe(b, true, {0x40, 0x40, 0x0D, 0x0A});
}

// Reads every field; returns the fields and the exception that ended the read.
std::vector<WalkedField> readAllFields(zorIOStream& reader, zorException** end)
{
    std::vector<WalkedField> fields;
    *end = nullptr;
    // The loop is left through the catch block. A warning ends it just like an error or the end of
    // the input, and the caller has to delete the exception it gets.
    for (;;)
    {
        try
        {
            zorStructuredField* sf = reader.getSFIBlock();
            WalkedField f;
            f.offset = sf->getOffsetInFile();
            f.id = sf->getSFTypeID();
            f.length = sf->getSFLength();
            // The data is copied, so the result stays valid after the reader moves on to its next
            // field or is destroyed.
            if (sf->getSFDataLength() > 0)
                f.data.assign(sf->getSFData(), sf->getSFData() + sf->getSFDataLength());
            fields.push_back(f);
        }
        catch (zorException* e)
        {
            *end = e;
            return fields;
        }
    }
}

class zorIOStreamTest : public vmrTempDirTest
{
};

// A stream that belongs to the library's caller (kind 6), as the web
// service's stream does: only getByte, no bulk read of its own.
class CallerStream : public zorStream
{
public:
    explicit CallerStream(const Bytes& b) : bytes(b) { dataLength = (long)b.size(); }
    Type getType() override { return STREAM_CALLER; }
    unsigned char getByte() override
    {
        // The end of the data is reported by an exception, not by a special byte value, since any
        // value from 0 to 255 can be data.
        if (offset >= (long)bytes.size())
            throwBeyondBounds(__FILE__, __LINE__);
        return bytes[offset++];
    }
    char* getName() override { return name; }
    void setName(char*) override {}
    // Looks at the first byte without moving the offset, so the introducer is still there for the
    // first read.
    void setIf5A() override { flag5A = !bytes.empty() && bytes[0] == 0x5A; }
    void open() override { openFlag = true; }
    void initialize() override {}
    void close() override { closes++; }
    void setIfResourceFile(bool resource) override { resourceFlag = resource; }
    bool isResource() override { return resourceFlag; }
    void write() override {}
    void write(unsigned char*, unsigned long) override {}
    void read() override {}
    void setProperty(zorPropertyName, char*) override {}
    void setProperty(zorPropertyName, unsigned long) override {}
    int getProperty(zorPropertyName, char*&) override { return 0; }
    int getProperty(zorPropertyName, unsigned long*) override { return 0; }

    Bytes bytes;
    // Counts the close calls, so that a test can see that the reader closed the stream once and
    // that the object is still alive afterwards.
    int closes = 0;
};

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

void expectSameFields(const std::vector<WalkedField>& want, const std::vector<WalkedField>& got,
                      const std::string& what, bool compareOffsets)
{
    // The sizes are asserted first because the loop indexes both lists. A failed ASSERT leaves
    // this helper but not the calling test.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); i++)
    {
        EXPECT_EQ(want[i].id, got[i].id) << what << " field " << i;
        EXPECT_EQ(want[i].length, got[i].length) << what << " field " << i;
        // Offsets can be compared only where both sides read the same framing; a field without its
        // 0x5A starts earlier than the same field with it.
        if (compareOffsets)
        {
            EXPECT_EQ(want[i].offset, got[i].offset) << what << " field " << i;
        }
        EXPECT_TRUE(want[i].data == got[i].data) << what << " field " << i;
    }
}
}

TEST_F(zorIOStreamTest, EverySampleCutsIntoTheWalkersFields)
{
    std::vector<std::string> samples = afpSamples();
    // Guards against a missing or half-filled sample directory, with which the loop below would
    // check little or nothing.
    ASSERT_GE(samples.size(), 12u);
    for (const std::string& sample : samples)
    {
        Bytes bytes = readAll(sample);
        std::vector<WalkedField> want = walk(bytes);
        ASSERT_FALSE(want.empty()) << sample;

        // From the file.
        zorIOStream fromFile;
        fromFile.open((char*)sample.c_str(), false);
        EXPECT_TRUE(fromFile.is5A());
        zorException* end;
        std::vector<WalkedField> got = readAllFields(fromFile, &end);
        EXPECT_TRUE(vmrIsEndOfInput(end)) << sample << ": " << (end ? end->getExcMsg() : "no end");
        // The end of a file has code 1 and the end of a memory buffer, further down, has code 199.
        // Both count as the end of input.
        EXPECT_EQ(1, end ? end->getErrorCode() : -1) << sample;
        delete end;
        expectSameFields(want, got, sample + " (file)", true);

        // From memory.
        zorIOStream fromMemory;
        fromMemory.open(bytes.data(), (long)bytes.size());
        got = readAllFields(fromMemory, &end);
        EXPECT_EQ(199, end ? end->getErrorCode() : -1) << sample;
        delete end;
        expectSameFields(want, got, sample + " (memory)", true);

        // The same fields without introducers.
        Bytes bare = without5A(bytes);
        zorIOStream fromBare(bare.data(), (long)bare.size());
        fromBare.open();
        EXPECT_FALSE(fromBare.is5A());
        got = readAllFields(fromBare, &end);
        EXPECT_TRUE(vmrIsEndOfInput(end)) << sample;
        delete end;
        expectSameFields(want, got, sample + " (without 0x5A)", false);
        // Without introducers the fields touch each other, so each offset is the sum of the
        // lengths before it. The walker's offsets cannot be used here because they include the
        // 0x5A bytes.
        long at = 0;
        for (size_t i = 0; i < got.size(); i++)
        {
            EXPECT_EQ(at, got[i].offset) << sample;
            at += got[i].length;
        }
    }
}

TEST_F(zorIOStreamTest, BlanksAndLineEndsBetweenFieldsWarnOncePerReader)
{
    zorGlobalDSPool::getSingleton()->getIni()->setLogLevel("2");
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("2");
    log->open(path("run.log").c_str());

    // The capture spans the loop over the samples, so the number of warnings can be compared with
    // the number of files at the end.
    vmrConsoleCapture console;
    int files = 0;
    for (const std::string& sample : afpSamples())
    {
        Bytes bytes = readAll(sample);
        // With fewer than two fields there is no gap to pad, so such a sample would give no
        // warning and must not be counted.
        if (walk(bytes).size() < 2)
            continue;
        files++;
        Bytes padded = withBlanksAndLineEnds(bytes);
        std::string copy = path("padded.afp");
        ASSERT_TRUE(vmrWriteFile(copy, padded));
        // A new reader for each file: the warning comes once per reader, however many gaps the
        // file has.
        zorIOStream reader;
        reader.open((char*)copy.c_str(), false);
        zorException* end;
        std::vector<WalkedField> got = readAllFields(reader, &end);
        EXPECT_EQ(1, end ? end->getErrorCode() : -1) << sample << ": " << (end ? end->getExcMsg() : "");
        delete end;
        // The walker itself skips blanks and line ends, so its offsets are
        // where the reader began examining each field.
        expectSameFields(walk(padded), got, sample + " (padded)", true);
        // Against the unpadded bytes only identifier, length and data can agree, since the padding
        // moves the fields.
        expectSameFields(walk(bytes), got, sample + " (padded vs plain)", false);
    }
    log->close();

    std::string text = console.text();
    std::string warning = "Warning! This file has a carriage return and space information\n";
    size_t count = 0;
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1))
        count++;
    // One warning per padded file is expected; a warning for each gap would give a much larger
    // count.
    EXPECT_EQ((size_t)files, count);
    Bytes logBytes = readAll(path("run.log"));
    std::string logged(logBytes.begin(), logBytes.end());
    EXPECT_NE(std::string::npos, logged.find("Warning! This file has carriage return & spaces information"));
}

TEST_F(zorIOStreamTest, FormatWarningNamesWhatWasFound)
{
    // The text depends on what stood in the gap. A single 0x1A there is skipped without a message,
    // and the field behind it is still read.
    struct Case
    {
        const char* between;
        const char* console;
    } cases[] = {
        {"4040", "Warning! This file has space information\n"},
        {"0D0A", "Warning! This file has carriage return information\n"},
        {"1A", ""},
    };
    for (const Case& c : cases)
    {
        Bytes b = hex({"5A 0008 D3A8A8 00 0000", c.between, "5A 0008 D3A9A8 00 0000"});
        vmrConsoleCapture console;
        zorIOStream reader;
        reader.open(b.data(), (long)b.size());
        EXPECT_EQ(0xA8A8u, reader.getSFIBlock()->getSFTypeID());
        EXPECT_EQ(0xA9A8u, reader.getSFIBlock()->getSFTypeID());
        // The whole console text is compared, so an extra message would fail the case as well.
        EXPECT_EQ(c.console, console.text()) << c.between;
    }
}

TEST_F(zorIOStreamTest, UnknownIdentifierWarnsAndTheNextFieldFollows)
{
    Bytes b = hex({
        "5A 000A D3A8FF 00 0000 ABCD",
        "5A 0008 D3A9A8 00 0000",
    });
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    vmrConsoleCapture console;
    zorException* e = vmrThrown([&] { reader.getSFIBlock(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::TYPE_WARNING, e->getExceptionType());
    EXPECT_EQ(60, e->getErrorCode());
    std::string text = vmrMessageOf(e);
    EXPECT_EQ(0u, text.find("W060: Invalid SFI. Name=BufferStream Offset=0x")) << text;
    EXPECT_NE(std::string::npos, text.find("SF ID=X'D3A8FF'")) << text;
    EXPECT_NE(std::string::npos, console.text().find("W060: Invalid SFI."));
    // The invalid field was stored whole.
    EXPECT_EQ(2u, reader.getCurrentSFIBlock()->getSFDataLength());
    zorStructuredField* next = reader.getSFIBlock();
    EXPECT_EQ(0xA9A8u, next->getSFTypeID());
    // The unknown field was consumed in full: its introducer and 10 bytes put the next one at 11,
    // so a caller can go on reading after code 60 without a recovery.
    EXPECT_EQ(11, next->getOffsetInFile());
}

TEST_F(zorIOStreamTest, CorruptFieldsGiveNumberedErrors)
{
    // The codes separate the kinds of damage: 41 for input that ends inside a field, 42 for a
    // header that contradicts itself, 74 for a missing introducer, 62 for a wrong class byte. In
    // the first row the second field announces 0x20 = 32 bytes where 10 are present. An extension
    // flag with length 8 leaves no room for the extension length, and this counts as extension
    // length 0; the next field's bytes must not be taken for it.
    struct Case
    {
        const char* name;
        Bytes bytes;
        int code;
        zorException::Type type;
        const char* start;
    } cases[] = {
        {"length past the end of the input", hex({"5A 0008 D3A8A8 00 0000", "5A 0020 D3EEEE 00 0000 0102"}), 41,
         zorException::TYPE_ERROR, "E041: Structured field runs past the end of the input. Name=BufferStream Offset=0x9."},
        {"header cut off", hex({"5A 0008 D3A8A8 00 0000", "5A 0020 D3"}), 41, zorException::TYPE_ERROR, "E041: "},
        {"bare input cut inside the length", hex({"0008 D3A8A8 00 0000", "00"}), 41, zorException::TYPE_ERROR,
         "E041: "},
        {"length below the header", hex({"5A 0005 D3A8A8 00 0000 0000"}), 42, zorException::TYPE_ERROR,
         "E042: Invalid structured field header: length 5 below 8. Name=BufferStream Offset=0x0."},
        {"zero extension length", hex({"5A 000B D3A8A8 80 0000 00 0102"}), 42, zorException::TYPE_ERROR,
         "E042: Invalid structured field header: extension length 0."},
        {"extension flag without room", hex({"5A 0008 D3A8A8 80 0000", "5A 0008 D3A9A8 00 0000"}), 42,
         zorException::TYPE_ERROR, "E042: Invalid structured field header: extension length 0."},
        {"not a 0x5A", hex({"5A 0008 D3A8A8 00 0000", "41 0008 D3A9A8 00 0000"}), 74, zorException::TYPE_ERROR,
         "E074: SFI does not begin with 5A. Name=BufferStream Offset=0xc."},
        {"blanks after the line end", hex({"5A 0008 D3A8A8 00 0000", "0D0A 40 5A 0008 D3A9A8 00 0000"}), 74,
         zorException::TYPE_ERROR, "E074: "},
        {"class byte", hex({"5A 0008 D3A8A8 00 0000", "5A 0008 D4A9A8 00 0000"}), 62, zorException::TYPE_WARNING,
         "W062: Invalid Modca ID. Name=BufferStream Offset="},
    };
    for (Case& c : cases)
    {
        vmrConsoleCapture console;
        zorIOStream reader;
        reader.open(c.bytes.data(), (long)c.bytes.size());
        zorException* end;
        // The fields read before the damage are ignored here; what matters is the exception that
        // ended the loop.
        readAllFields(reader, &end);
        ASSERT_NE(nullptr, end) << c.name;
        EXPECT_EQ(c.type, end->getExceptionType()) << c.name;
        EXPECT_EQ(c.code, end->getErrorCode()) << c.name;
        std::string text = vmrMessageOf(end);
        EXPECT_EQ(0u, text.find(c.start)) << c.name << ": " << text;
        // Errors and warnings reach the console.
        EXPECT_NE(std::string::npos, console.text().find(c.start)) << c.name;
    }

    // A CR without LF: the byte after it is consumed but not counted.
    Bytes lone = hex({"5A 0008 D3A8A8 00 0000", "0D 41"});
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open(lone.data(), (long)lone.size());
    reader.getSFIBlock();
    EXPECT_EQ("E074: SFI does not begin with 5A. Name=BufferStream Offset=0xc.",
              vmrMessageOf(vmrThrown([&] { reader.getSFIBlock(); })));
    // The input has 9 + 2 = 11 bytes. The stream has handed out all of them, while the reader's
    // own count stops at the CR: 9 + 1 = 10.
    EXPECT_EQ(11, reader.getOffset());
    EXPECT_EQ(10, reader.getCurSFOffset());
}

TEST_F(zorIOStreamTest, TruncatedFileIsAnErrorNotTheEndOfSpool)
{
    Bytes whole = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/cs.afp");
    std::string cut = path("cut.afp");
    // A field with its introducer takes at least 9 bytes, so removing 5 damages the last field and
    // leaves the ones before it whole.
    ASSERT_TRUE(vmrWriteFile(cut, Bytes(whole.begin(), whole.end() - 5)));
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open((char*)cut.c_str(), false);
    zorException* end;
    std::vector<WalkedField> fields = readAllFields(reader, &end);
    // The complete fields must still be delivered before the error; just the cut one is missing.
    EXPECT_EQ(walk(whole).size() - 1, fields.size());
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(zorException::TYPE_ERROR, end->getExceptionType());
    // Code 41, not the file's ordinary end code 1: a caller that stops quietly at the end of input
    // must not mistake a cut file for a complete one.
    EXPECT_EQ(41, end->getErrorCode());
    std::string text = vmrMessageOf(end);
    EXPECT_NE(std::string::npos, text.find("Filename=" + cut)) << text;
    // Nothing of the previous field shows through the cut one.
    EXPECT_EQ(0u, reader.getCurrentSFIBlock()->getSFLength());
    EXPECT_EQ(0u, reader.getCurrentSFIBlock()->getSFDataLength());
}

TEST_F(zorIOStreamTest, TrailingEndOfFileMarkIsACleanEnd)
{
    Bytes withMark = hex({"5A 0008 D3A8A8 00 0000", "1A"});
    // In input without introducers a lone last byte could be the first half of a length. The byte
    // 00 in that place gives E041 in the test above, whereas 1A counts as the end.
    Bytes bare = hex({"0008 D3A8A8 00 0000", "1A"});
    for (Bytes* b : {&withMark, &bare})
    {
        zorIOStream reader;
        reader.open(b->data(), (long)b->size());
        zorException* end;
        EXPECT_EQ(1u, readAllFields(reader, &end).size());
        EXPECT_EQ(199, end ? end->getErrorCode() : -1);
        delete end;
    }
}

TEST_F(zorIOStreamTest, LongRunOfBlanksGivesUpAfterFourKilobytes)
{
    Bytes b = hex({"5A 0008 D3A8A8 00 0000"});
    // 5000 blanks exceed the 4 KB limit of 4096 bytes, so the search fails although a valid field
    // stands behind them.
    b.insert(b.end(), 5000, 0x40);
    Bytes tail = hex({"5A 0008 D3A9A8 00 0000"});
    b.insert(b.end(), tail.begin(), tail.end());
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    reader.getSFIBlock();
    zorException* e = vmrThrown([&] { reader.getSFIBlock(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(76, e->getErrorCode());
    EXPECT_EQ(0u, vmrMessageOf(e).find("E076: Not able to find a valid SFI within the 4 Kb of data. Name=BufferStream"));
}

TEST_F(zorIOStreamTest, SkipToNextFieldRecoversAfterABadClassByte)
{
    Bytes b = hex({
        "5A 0008 D3A8A8 00 0000",
        "5A 0009 C1C2C3 C4C5 C6 C7",
        "5A 000A D3EEEE 00 0000 ABCD",
        "5A 0008 D3A9A8 00 0000",
    });
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    reader.getSFIBlock();
    zorException* e = vmrThrown([&] { reader.getSFIBlock(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(62, e->getErrorCode());
    delete e;
    // A wrong class byte leaves the reader inside the damaged field, so the caller has to ask for
    // this search before the next read.
    reader.skipToNextSFIBlock();
    // The first field takes 9 bytes and the damaged one 10, so the third begins at 19. Its class
    // byte is at 22; the search must step back over two length bytes and the 0x5A, or the next
    // read would start in the middle of the field.
    EXPECT_EQ(19, reader.getOffset());
    zorStructuredField* sf = reader.getSFIBlock();
    EXPECT_EQ(0xEEEEu, sf->getSFTypeID());
    EXPECT_EQ(19, sf->getOffsetInFile());
    EXPECT_EQ(0xABCDu, sf->getShort());
    EXPECT_EQ(0xA9A8u, reader.getSFIBlock()->getSFTypeID());

    // A 0xD3 too near the start to have a length before it is passed over.
    Bytes early = hex({"D3", "0008 D3A8A8 00 0000"});
    zorIOStream scan;
    scan.open(early.data(), (long)early.size());
    scan.skipToNextSFIBlock();
    // The 0xD3 at offset 0 has no two bytes before it. The next one, at 3, has its length at 1 and
    // 2, so the input is set to 1.
    EXPECT_EQ(1, scan.getOffset());
    EXPECT_EQ(0xA8A8u, scan.getSFIBlock()->getSFTypeID());

    // Without any class byte in reach it gives up with E076.
    Bytes junk(6000, 0x00);
    zorIOStream lost;
    lost.open(junk.data(), (long)junk.size());
    e = vmrThrown([&] { lost.skipToNextSFIBlock(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(76, e->getErrorCode());
    delete e;
}

// A recovery takes the field it found, also behind a 0x5A that the stream was
// not detected for (its first byte was a blank), and every recovery moves the
// input forward, so a damaged input ends with numbered messages.
TEST_F(zorIOStreamTest, RecoveryTakesTheFoundFieldAndMovesForward)
{
    vmrConsoleCapture console;
    Bytes sample = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
    // The identifiers of an undisturbed read serve as the expected result for the same sample with
    // blanks put in front.
    std::vector<unsigned int> sampleIds;
    {
        zorIOStream clean;
        clean.open(sample.data(), (long)sample.size());
        zorException* end;
        for (const WalkedField& f : readAllFields(clean, &end))
            sampleIds.push_back(f.id);
        delete end;
    }
    ASSERT_GT(sampleIds.size(), 2u);
    Bytes prefixed = hex({"40 40 0D 0A"});
    prefixed.insert(prefixed.end(), sample.begin(), sample.end());
    Bytes junk = hex({"0008 D3A8A8 00 0000"});
    // 4000 bytes stay just below the 4096 that a search covers, so the field behind the junk can
    // still be reached.
    junk.insert(junk.end(), 4000, 0x00);
    Bytes tail = hex({"0008 D3A9A8 00 0000"});
    junk.insert(junk.end(), tail.begin(), tail.end());

    // In the row of false class bytes the first D3 has length 4 before it, which is below 8, and
    // the second has a usable length of 0x10 but the unknown identifier 0000. The third has length
    // 8 and a known identifier, so it is the one field delivered.
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::vector<unsigned int> ids;
        std::vector<std::string> messages; // the end of input is "I199" from memory, "I001" from a file
    } cases[] = {
        // The class byte found has no identifier behind it: no field to take.
        {"blank before an introducer and a class byte", hex({"40 5A 00 2B D3"}), {}, {"W062", "E076"}},
        {"blank before an introducer, then a cut field", hex({"40 5A 00 2B D3 A8A8"}), {}, {"W062", "E041"}},
        // A class byte inside data is passed over when no length of a
        // header's size stands before it or no known identifier behind it.
        {"false class bytes before the field", hex({"000000", "0004 D3A8A8", "0010 D30000", "0008 D3A9A8 00 0000"}),
         {0xA9A8}, {"W062", "I199"}},
        {"blanks and a line end before the first field", prefixed, sampleIds, {}},
        {"4 KB of junk between two fields", junk, {0xA8A8, 0xA9A8}, {"W062", "I199"}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(vmrWriteFile(path("in.afp"), c.bytes));
        // The same bytes are read from memory and from a file, as both kinds of stream must
        // recover in the same way.
        for (bool fromFile : {false, true})
        {
            zorIOStream reader;
            std::string file = path("in.afp");
            if (fromFile)
                reader.open(&file[0], false);
            else
                reader.open(const_cast<unsigned char*>(c.bytes.data()), (long)c.bytes.size());
            std::vector<unsigned int> ids;
            vmrCallersRead got =
                vmrReadAsCallersDo(reader, 1000, [&](zorStructuredField* sf) { ids.push_back(sf->getSFTypeID()); });
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (memory)"));
            EXPECT_FALSE(got.cutShort);
            EXPECT_TRUE(got.advanced);
            EXPECT_EQ(c.ids, ids);
            std::vector<std::string> expected = c.messages;
            // An empty message list marks the row built from the sample; its messages depend on
            // the number of fields and are put together here.
            if (expected.empty())
            {
                // One recovery for every field: the stream was not detected as
                // an introducer stream, and each field is found again.
                expected.assign(sampleIds.size(), "W062");
                expected.push_back("I199");
            }
            // Only the last message differs between the two sources, and only if the read came to
            // a clean end.
            if (fromFile && expected.back() == "I199")
                expected.back() = "I001";
            EXPECT_EQ(expected, got.messages);
        }
    }
}

TEST_F(zorIOStreamTest, ExtensionDataAndOffsets)
{
    Bytes b = hex({
        "5A 0010 D3A8A8 80 0001 04 AABBCC 11223344",
        "5A 000C D3EEEE 00 0002 01020304",
    });
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    zorStructuredField* sf = reader.getSFIBlock();
    EXPECT_TRUE(sf->isAfp());
    EXPECT_EQ(0x80, sf->getFlag());
    EXPECT_EQ(1, sf->getSeqNo());
    // The extension byte 04 counts itself, so 3 bytes of extension remain, and the data is 16 - 8
    // - 4 = 4 bytes.
    ASSERT_EQ(3, sf->getExtLength());
    EXPECT_EQ(0, std::memcmp(sf->getExtensionData(), "\xAA\xBB\xCC", 3));
    EXPECT_EQ(4u, sf->getSFDataLength());
    // Reading one data byte moves the file offset computed below, which depends on how much of the
    // field is still unread.
    sf->getByte();
    // Examination began at 0, length 16, 3 unread data bytes: 0 + 16 - 3 - 3.
    EXPECT_EQ(10, reader.getCurrentFileOffset());
    sf = reader.getSFIBlock();
    // The second field has no extension flag, so nothing of the first field's extension may still
    // be visible.
    EXPECT_EQ(0, sf->getExtLength());
    EXPECT_EQ(nullptr, sf->getExtensionData());
    // 17 is the introducer plus the 16 bytes of the first field.
    EXPECT_EQ(17, sf->getOffsetInFile());
    EXPECT_EQ(0x01020304u, sf->getInt());
}

TEST_F(zorIOStreamTest, PushBackReturnsTheSameFieldOnce)
{
    Bytes b = hex({"5A 0008 D3A8A8 00 0000", "5A 0008 D3A9A8 00 0000"});
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    zorStructuredField* first = reader.getSFIBlock();
    // The flag holds for one read: the next call returns the same object without touching the
    // input, and the call after that reads on at offset 9.
    reader.setRevertLastReadSFIBlock(true);
    EXPECT_EQ(first, reader.getSFIBlock());
    EXPECT_EQ(0xA8A8u, first->getSFTypeID());
    EXPECT_EQ(0, first->getOffsetInFile());
    zorStructuredField* second = reader.getSFIBlock();
    EXPECT_EQ(0xA9A8u, second->getSFTypeID());
    EXPECT_EQ(9, second->getOffsetInFile());
}

TEST_F(zorIOStreamTest, ReopeningWithABufferRestartsTheCountAndAFileContinuesIt)
{
    Bytes b = hex({"5A 0008 D3A8A8 00 0000", "5A 0008 D3A9A8 00 0000"});
    std::string file = path("two.afp");
    ASSERT_TRUE(vmrWriteFile(file, b));
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    reader.getSFIBlock();
    reader.getSFIBlock();
    reader.open(b.data(), (long)b.size());
    EXPECT_EQ(0, reader.getSFIBlock()->getOffsetInFile());
    // This second read brings the count to 18 before the file is opened; after one read the file's
    // first field would be reported at 9.
    reader.getSFIBlock();
    reader.open((char*)file.c_str(), false);
    // Two fields of 9 bytes came from the buffer, so the file's first field is reported at 18 and
    // not at 0. Opening the buffer again, in contrast, started at 0.
    EXPECT_EQ(18, reader.getSFIBlock()->getOffsetInFile());
}

TEST_F(zorIOStreamTest, CallersStreamIsReadToItsEndAndLeftToItsOwner)
{
    // The stream is declared outside the reader's block, so its state can still be checked after
    // the reader is gone.
    CallerStream caller(hex({"0008 D3A8A8 00 0000", "000A D3EEEE 00 0000 ABCD"}));
    vmrConsoleCapture console;
    {
        zorIOStream reader;
        reader.open(&caller);
        EXPECT_FALSE(reader.is5A());
        zorException* end;
        std::vector<WalkedField> fields = readAllFields(reader, &end);
        ASSERT_EQ(2u, fields.size());
        EXPECT_EQ(0xEEEEu, fields[1].id);
        EXPECT_TRUE(vmrIsEndOfInput(end));
        EXPECT_EQ(199, vmrCodeOf(end));
        // The ordinary end of the input is no console message.
        EXPECT_EQ(0u, countOf(console.text(), "I199: Reading bytes beyond the bounds."));
    }
    // The reader closed the stream and let it go without deleting it.
    EXPECT_EQ(1, caller.closes);
    // Both fields were read to the last byte: 8 + 10 = 18, without introducers.
    EXPECT_EQ(18, caller.getOffset());

    // Cut inside a field, the same stream is a truncated input.
    CallerStream cut(hex({"0008 D3A8A8 00 0000", "000A D3EE"}));
    zorIOStream reader;
    reader.open(&cut);
    zorException* end;
    EXPECT_EQ(1u, readAllFields(reader, &end).size());
    EXPECT_EQ(41, vmrCodeOf(end));
}

TEST_F(zorIOStreamTest, MissingStreamAndMissingFile)
{
    vmrConsoleCapture console;
    zorIOStream empty;
    char info[512] = {0};
    EXPECT_STREQ("", empty.getStreamInfoMsg(info));
    // Without a stream a read and a request for the name fail with different codes, 59 and 99,
    // while the info text above stays empty and does not throw.
    zorException* e = vmrThrown([&] { empty.getSFIBlock(); });
    EXPECT_EQ("E059: Null Data Buffer", vmrMessageOf(e));
    e = vmrThrown([&] { empty.getName(); });
    EXPECT_EQ("E099: Invalid AFP file.", vmrMessageOf(e));

    std::string missing = path("missing.afp");
    zorIOStream reader;
    e = vmrThrown([&] { reader.open((char*)missing.c_str(), false); });
    EXPECT_EQ("E098: Unable to open file (" + missing + "). Reason: No such file or directory", vmrMessageOf(e));
}

TEST_F(zorIOStreamTest, FileThatStartsWithFFIsReadNotEmpty)
{
    // A first byte 0xFF is data: without introducer the reader gets to the
    // class byte, which is wrong here.
    std::string file = path("ff.afp");
    ASSERT_TRUE(vmrWriteFile(file, hex({"FF08 D3A8A8 00 0000"})));
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open((char*)file.c_str(), false);
    EXPECT_FALSE(reader.is5A());
    zorException* end;
    // The first two bytes are taken as the length 0xFF08, which is 65288, so the read fails for
    // lack of data; 0xFF must not be taken for an end-of-file value.
    std::vector<WalkedField> fields = readAllFields(reader, &end);
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(41, end->getErrorCode()); // 0xFF08 bytes announced, 8 present
    delete end;

    std::string empty = path("empty.afp");
    ASSERT_TRUE(vmrWriteFile(empty, Bytes()));
    zorIOStream none;
    // An empty file is refused by open itself, so a caller learns of it before the first read.
    zorException* e = vmrThrown([&] { none.open((char*)empty.c_str(), false); });
    EXPECT_EQ("E072: File (" + empty + ") is empty.", vmrMessageOf(e));
}

TEST_F(zorIOStreamTest, TripletsOfARealField)
{
    // Begin Document with a Fully Qualified Name triplet (X'02') and a
    // Coded Graphic Character Set Global Identifier triplet (X'01').
    Bytes b = hex({"5A 001C D3A8A8 00 0000 C4D6C3F1F0F0F0F1 0602 0B00 C1C2 0601 01F4 0025"});
    zorIOStream reader;
    reader.open(b.data(), (long)b.size());
    zorStructuredField* sf = reader.getSFIBlock();
    char name[9] = {0};
    // Triplets are read from the current position in the data, so the fixed 8 bytes before them
    // must be consumed first.
    EXPECT_EQ(8, sf->getChars(name, 8));
    zorTriplet* t = sf->getTriplet();
    ASSERT_NE(nullptr, t);
    // The length counts its own byte and the identifier, so 4 bytes of content follow.
    EXPECT_EQ(6, t->getTripletLength());
    EXPECT_EQ(0x02, t->getTripletID());
    EXPECT_EQ(0x0B00, t->getShort());
    // Two bytes of the first triplet, C1C2, are still unread. The next triplet must be found by
    // the length of the first and not by how far it was read.
    t = sf->getTriplet();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0x01, t->getTripletID());
    EXPECT_EQ(0x01F40025u, t->getInt());
    // The data is used up after two triplets, and null rather than an exception reports this, so
    // callers can loop until null.
    EXPECT_EQ(nullptr, sf->getTriplet());
}

TEST_F(zorIOStreamTest, FieldsOfARealFileAreTracedInTheLog)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("1,");
    log->open(path("trace.log").c_str());
    std::string file = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp";
    zorIOStream reader;
    reader.open((char*)file.c_str(), false);
    zorException* end;
    std::vector<WalkedField> fields = readAllFields(reader, &end);
    EXPECT_EQ(1, end ? end->getErrorCode() : -1);
    delete end;
    ASSERT_EQ(24u, fields.size());
    // The identifier holds two bytes, for example A8A8, so the leading D3 in the expected log text
    // is added by the log.
    for (const WalkedField& f : fields)
        log->logSFInfo(0, (unsigned long)f.offset, (unsigned short)f.id, "");
    // Closed before the file is read back, so that buffered lines are in it.
    log->close();
    Bytes bytes = readAll(path("trace.log"));
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("0x00000000 : D3 A8 A8 ")) << text;
    EXPECT_NE(std::string::npos, text.find("0x000000E2 : D3 EE 9B ")) << text;
    EXPECT_NE(std::string::npos, text.find("0x0000028D : D3 A9 A8 ")) << text;
}

TEST_F(zorIOStreamTest, DamagedInputOnlyEverRaisesNumberedMessages)
{
    // Real fields with bytes flipped at random: whatever comes, the reader and
    // the records answer with zorExceptions, never a crash or an endless read.
    Bytes base = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
    ASSERT_FALSE(base.empty());
    vmrConsoleCapture console;
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition.
    unsigned int seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 300; round++)
    {
        Bytes b = base;
        // Between 1 and 6 bytes are replaced; a new value may happen to equal the old one.
        int flips = 1 + (int)(next() % 6);
        for (int i = 0; i < flips; i++)
            b[next() % b.size()] = (unsigned char)next();
        // Every third round also cuts the input. The + 1 keeps at least one byte.
        if (round % 3 == 0)
            b.resize(next() % b.size() + 1);
        zorIOStream reader;
        reader.open(b.data(), (long)b.size());
        // The limit ends a round even if the reader were to return fields without moving forward.
        for (int reads = 0; reads < 1000; reads++)
        {
            zorException* e = nullptr;
            try
            {
                zorStructuredField* sf = reader.getSFIBlock();
                // Walking the triplets makes the record parse the damaged data too; it ends with
                // null or with an exception, which is handled like one from the reader.
                while (sf->getTriplet() != nullptr)
                {
                }
                continue;
            }
            catch (zorException* caught)
            {
                e = caught;
            }
            // Code and type are copied because the exception is deleted before they are used.
            int code = e->getErrorCode();
            zorException::Type type = e->getExceptionType();
            delete e;
            // After code 60 the reader already stands behind the unknown field, so reading goes on
            // without a search.
            if (type == zorException::TYPE_WARNING && code == 60)
                continue;
            if (type == zorException::TYPE_WARNING && code == 62)
            {
                // After code 62 the position is no longer at a field. If the search finds one the
                // round continues; if it throws, there is nothing left to read and the round ends
                // below.
                zorException* lost = vmrThrown([&] { reader.skipToNextSFIBlock(); });
                if (lost == nullptr)
                    continue;
                delete lost;
            }
            break;
        }
    }
}

TEST_F(zorIOStreamTest, ResourceFileIsKnownByTheExtensionOptions)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The option is in lower case and the file name in upper case, so the extensions must be
    // compared without regard to case.
    ini->setOverLayExtension("ovl");
    std::string overlay = path("O1TEST.OVL");
    std::string document = path("doc.afp");
    ASSERT_TRUE(vmrWriteFile(overlay, hex({"5A 0008 D3A8DF 00 0000"})));
    ASSERT_TRUE(vmrWriteFile(document, hex({"5A 0008 D3A8A8 00 0000"})));
    zorIOStream reader((char*)overlay.c_str());
    EXPECT_TRUE(reader.isResource());
    EXPECT_TRUE(reader.getStream()->isResource());
    // The same reader is used again: the resource mark of the overlay must not stay when a
    // document is opened.
    reader.open((char*)document.c_str(), false);
    EXPECT_FALSE(reader.isResource());
    char info[512] = {0};
    EXPECT_EQ("Filename=" + document, std::string(reader.getStreamInfoMsg(info)));
}

TEST_F(zorIOStreamTest, ReaderOverALogicalLocation)
{
    vmrConsoleCapture console;
    // The cast picks the constructor for a location, since a bare null would fit other pointer
    // types too. A null location is accepted, and the error comes with the first read.
    zorIOStream none((zorLogicalLocation*)nullptr);
    EXPECT_EQ(nullptr, none.getStream());
    zorException* e = vmrThrown([&] { none.getSFIBlock(); });
    EXPECT_EQ(59, e != nullptr ? e->getErrorCode() : -1);
    delete e;

    // A directory location reads the file named after it below its folder,
    // and never opens it for writing.
    std::string file = path("LOC1");
    ASSERT_TRUE(vmrWriteFile(file, hex({"5A 0008 D3A8A8 00 0000"})));
    zorDIRLogicalLocation location;
    location.setName("LOC1");
    location.setDirectoryName(dir);
    zorIOStream reader(&location);
    ASSERT_NE(nullptr, reader.getStream());
    EXPECT_EQ(zorStream::STREAM_FILE, reader.getStream()->getType());
    reader.open();
    EXPECT_EQ(0xA8A8u, reader.getSFIBlock()->getSFTypeID());
    // Opening a file for writing could have emptied it; the 9 bytes of the field are still there.
    EXPECT_EQ(9u, readAll(file).size());
}

TEST_F(zorIOStreamTest, ACallersStreamIsReadButNeverDeleted)
{
    // A memory stream of the caller's (its own kind is "buffer"): letting it
    // go, by another open or by the reader's end, leaves it to the caller.
    unsigned char field[] = {0x5A, 0x00, 0x08, 0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00};
    auto* callers = new zorBufferStream(field, sizeof field, false);
    {
        zorIOStream reader;
        reader.openCallersStream(callers);
        ASSERT_NE(nullptr, reader.getSFIBlock());
        EXPECT_EQ(0xA8A8u, reader.getCurrentSFIBlock()->getSFTypeID());
        // The reader changes from the caller's stream to one of its own and back again, so it has
        // to keep track of whom each stream belongs to. The kind of stream does not tell, as both
        // are memory buffers.
        reader.open(field, sizeof field); // lets the caller's stream go
        reader.openCallersStream(callers);
    } // the reader ends with the caller's stream attached
    // Uses the stream after the reader has ended, which would touch freed memory if the reader had
    // deleted it.
    callers->open();
    delete callers; // still the caller's to delete: no double free

    // An empty stream whose open fails stays the caller's too.
    zorBufferStream empty(nullptr, 0, false);
    {
        zorIOStream reader;
        zorException* e = vmrThrown([&] { reader.openCallersStream(&empty); });
        delete e;
    }
    EXPECT_EQ(zorStream::STREAM_BUFFER, empty.getType());
}
