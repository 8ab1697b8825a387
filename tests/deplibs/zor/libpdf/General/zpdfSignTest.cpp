/*
 * Signs small PDFs with certificates made by openssl and checks the result from outside, with
 * openssl, pdfsig and qpdf. A signature request is stored by zpdf_sign and carried out by
 * zpdf_finalizeAll, which first writes blanks for the byte range and zeros for the signature, then
 * fills both in place. That order explains the failure tests: a document whose signing fails still
 * exists, with its placeholder intact, and the error shows in the result of finalizing. The key
 * files are shared by the suite, while documents and extracted data go into a test's own folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

// A self-signed certificate and its key in two PKCS#12 files, one with the
// current algorithms and one with the legacy ones (RC2, 3DES), made once.
class zpdfSigning : public zpdfWrittenTest {
protected:
    // Static, since the files are made once in SetUpTestSuite and the tests then just read them.
    static std::string keys;

    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X characters in place, so the name must be a writable array.
        char folder[] = "/tmp/zpdfSignKeys.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        keys = folder;
        int status = -1;
        // The commands are joined with &&, so one status covers the whole chain. slow.p12 uses
        // 1000001 iterations, one more than the library accepts, and damaged.p12 is the first 700
        // bytes of a good file.
        const std::string out = zpdfRun("(cd " + keys +
                                            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem"
                                            " -days 30 -subj /CN=Velmora-Test"
                                            " && openssl pkcs12 -export -inkey key.pem -in cert.pem -out default.p12"
                                            " -passout pass:secret"
                                            " && openssl pkcs12 -export -legacy -inkey key.pem -in cert.pem"
                                            " -out legacy.p12 -passout pass:secret"
                                            " && openssl pkcs12 -export -iter 1000001 -inkey key.pem -in cert.pem"
                                            " -out slow.p12 -passout pass:secret"
                                            " && head -c 700 default.p12 > damaged.p12)",
                                        &status);
        ASSERT_EQ(0, status) << out;
    }
    static void TearDownTestSuite() { vmrRemoveTree(keys.c_str()); }

    static std::string key(const std::string& name) { return keys + "/" + name; }

    // The request keeps a pointer into p12, so that string must live as long as the request is
    // used. A temporary is fine within one full expression, as in the call to signedPDF below.
    // Zeroing the struct leaves contentsSize at 0, which lets the library choose the placeholder's
    // size.
    static ZPDFSign request(const std::string& p12, const char* password)
    {
        ZPDFSign r{};
        r.sigFlags = 3;
        r.certificateFile = p12.c_str();
        r.password = password;
        r.signerName = "Signer (Test)";
        r.reason = "Approved";
        r.location = "Office";
        return r;
    }

    // A one-page document signed with the request, in memory or into a
    // file; its bytes and zpdf_finalizeAll's result.
    std::string signedPDF(const ZPDFSign& r, bool toFile, int* result, int hexStrings = 0)
    {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        if (toFile)
            zpdf_setOutputFilename(doc, path("signed.pdf").c_str());
        zpdf_hexStringMode(doc, hexStrings);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        zpdf_comments(doc, "0 0 m 100 100 l S\n");
        // Success here means just that the request was taken. The certificate is opened during
        // finalizing, so a wrong password also gives 0 at this point.
        EXPECT_EQ(0, zpdf_sign(doc, &r));
        *result = zpdf_finalizeAll(doc);
        std::string pdf;
        if (toFile) {
            // Finalizing must have closed the file itself; this is looked at before zpdf_close
            // could hide a handle left open.
            if (doc->outputFile != nullptr)
                ADD_FAILURE() << "the output file stays open";
            zpdf_close(doc);
            std::ifstream in(path("signed.pdf"), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            pdf = bytes.str();
        } else {
            // The bytes are fetched before the document that holds them is closed.
            pdf = zpdfMemoryPDF(doc);
            zpdf_close(doc);
        }
        return pdf;
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
};

std::string zpdfSigning::keys;

// Taken from the four numbers of the byte range: c is the offset where the signature placeholder
// starts, s its length with brackets, and tail the number of bytes behind it. -1 means that no
// valid array was found.
struct Geometry {
    long c = -1, s = -1, tail = -1;
};

// The /ByteRange array of a signed file, checked against the placeholder.
Geometry byteRange(const std::string& pdf)
{
    Geometry g;
    const size_t at = pdf.find("/ByteRange[");
    if (at == std::string::npos)
        return g;
    long zero = -1, second = -1;
    // For [0 1000 6000 500] this gives c 1000, s 5000 and tail 500, a file of 6500 bytes. A partly
    // read array may already have set c, so a fresh Geometry is returned instead of g.
    if (std::sscanf(pdf.c_str() + at, "/ByteRange[%ld %ld %ld %ld]", &zero, &g.c, &second, &g.tail) != 4 || zero != 0)
        return Geometry{};
    g.s = second - g.c;
    return g;
}

// Opening at the end makes the read position equal to the size. The file has to exist.
size_t fileSize(const std::string& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return static_cast<size_t>(in.tellg());
}

TEST_F(zpdfSigning, SignedFilesVerifyWithEachCertificateFile)
{
    const struct {
        const char* p12;
        bool toFile;
        int hexStrings;
    } cases[] = {{"default.p12", false, 1}, {"default.p12", true, 0}, {"legacy.p12", false, 0}, {"legacy.p12", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.p12) + (c.toFile ? " file" : " memory"));
        // Starting at 1 means the expected 0 must come from zpdf_finalizeAll.
        int result = 1;
        const std::string pdf = signedPDF(request(key(c.p12), "secret"), c.toFile, &result, c.hexStrings);
        ASSERT_EQ(0, result);
        EXPECT_TRUE(catcher.reports().empty()) << catcher.reports().front();

        // The array fills the blanks after /ByteRange; the placeholder takes
        // twice the certificate file's size, brackets included.
        const Geometry g = byteRange(pdf);
        ASSERT_GT(g.c, 0);
        // The two signed ranges and the gap between them must cover the file completely, or bytes
        // could be changed without breaking the signature.
        EXPECT_EQ(static_cast<long>(pdf.size()), g.c + g.s + g.tail);
        EXPECT_EQ(static_cast<long>(2 * fileSize(key(c.p12))), g.s);
        const size_t line = pdf.find("/ByteRange");
        // 10 is the length of /ByteRange and 64 the width reserved for the array. The line end
        // must stay at that column however many digits the numbers have, because the patch may not
        // move any later byte.
        EXPECT_EQ(line + 10 + 64, pdf.find('\n', line));
        ASSERT_EQ('<', pdf[g.c]);
        ASSERT_EQ('>', pdf[g.c + g.s - 1]);
        // The nine characters of /Contents stand directly before the bracket at c, which shows
        // that the gap is the signature value and nothing else.
        EXPECT_EQ(std::string("/Contents<"), pdf.substr(g.c - 9, 10));

        // The DER signature as upper-case digits, zeros behind it.
        std::string hex = pdf.substr(g.c + 1, g.s - 2);
        EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));
        std::string der;
        // Two digits make one byte. The zeros used as filling become zero bytes behind the
        // signature, which do no harm because DER carries its own length.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            der += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        write("sig.der", der);
        // The signed data is the file without the placeholder, brackets included, joined from the
        // two ranges.
        write("data.bin", pdf.substr(0, g.c) + pdf.substr(g.c + g.s));
        int status = -1;
        // -noverify skips the check of the certificate's issuer, which a self-signed one would
        // fail, and -binary keeps openssl from converting line ends, which would change the
        // digest.
        const std::string verify = zpdfRun("openssl smime -verify -binary -noverify -inform DER -in " + path("sig.der") +
                                               " -content " + path("data.bin") + " -out /dev/null",
                                           &status);
        EXPECT_NE(std::string::npos, verify.find("Verification successful")) << verify;
        const std::string sig = zpdfToolOn("pdfsig", pdf, path("check.pdf"), &status);
        EXPECT_NE(std::string::npos, sig.find("Signature is Valid.")) << sig;
        EXPECT_NE(std::string::npos, sig.find("Total document signed")) << sig;
        EXPECT_NE(std::string::npos, sig.find("Signer (Test)")) << sig;
        expectQpdfClean(pdf);

        // AcroForm, value dictionary, widget and its empty appearance in a row.
        const int form = std::atoi(pdf.c_str() + pdf.find("/AcroForm ") + 10);
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form).find("/SigFlags 3\n"));
        const std::string value = zpdfObjectBody(pdf, form + 1);
        EXPECT_EQ(0u, value.find("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached\n/ByteRange[0 "));
        // The hex text stops after the first digit of the closing parenthesis, 29, which is enough
        // to recognise the name.
        EXPECT_NE(std::string::npos, value.find(c.hexStrings ? "/Name<5369676E65722028546573742" : "/Name(Signer \\(Test\\))"));
        EXPECT_NE(std::string::npos, value.find(c.hexStrings ? "/Reason<417070726F766564>" : "/Reason(Approved)"));
        // The field name /T is expected as a literal string in both modes, unlike /Name and
        // /Reason above. /V and /AP must point to the objects directly before and after the
        // widget.
        EXPECT_EQ("<</Type/Annot/Subtype/Widget\n/FT/Sig\n/F 132\n/Ff 1\n/T(Signer \\(Test\\))\n"
                  "/Rect[0.00 0.00 0.00 0.00]\n/P 4 0 R\n/DA(/F1 10.00 Tf 1.00 0.00 0.00 rg)\n/AP<</N " +
                      std::to_string(form + 3) + " 0 R>>\n/V " + std::to_string(form + 1) + " 0 R\n>>\n",
                  zpdfObjectBody(pdf, form + 2));
        // The two bytes of the declared length are the carriage return and line feed between the
        // stream keywords.
        EXPECT_EQ(0u, zpdfObjectBody(pdf, form + 3).find("<</Length 2/Type/XObject/BBox[0.0 0.0 0.00 0.00]"));
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form + 3).find("\nstream\n\r\n\nendstream\n"));
    }
}

TEST_F(zpdfSigning, FailuresKeepTheZeroPlaceholderAndFailTheDocument)
{
    // capacity is the size in bytes from which the placeholder is made. It is the size of the
    // certificate file, or contentsSize when that is set, or 8192 when the file is absent and has
    // no size to go by.
    const struct {
        std::string p12;
        const char* password;
        uint32_t contentsSize;
        std::string message;
        long capacity;
    } cases[] = {
        {key("default.p12"), "wrong",  0,
         "Error while parsing PKCS#12 file, ensure correct password is given. FileName: " + key("default.p12") +
             ". SSL Error Msg:1024",
         static_cast<long>(fileSize(key("default.p12")))},
        {key("default.p12"), "", 0, "Certificate password is NULL or empty in Signature structure",
         static_cast<long>(fileSize(key("default.p12")))},
        {key("absent.p12"), "secret", 0,
         "Cannot open file for reading. FileName: " + key("absent.p12") + ". Error:No such file or directory", 8192},
        {key("damaged.p12"), "secret", 0,
         "Error while loading PKCS#12 file. FileName: " + key("damaged.p12") + ". Error:1000", 700},
        {"", "secret", 100, "Certificate filename is NULL or empty in Signature structure", 100},
        // A key derivation that would keep the signing busy is refused
        // before it runs.
        {key("slow.p12"), "secret", 0,
         "Error while loading PKCS#12 file. FileName: " + key("slow.p12") +
             ". Error:1000key derivation of more than 1000000 iterations refused",
         static_cast<long>(fileSize(key("slow.p12")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Reports of the previous case are dropped, so its message can't satisfy the check of this
        // one.
        zpdfCaught().clear();
        for (bool toFile : {false, true}) {
            // Starting at 0 means the expected -8 must come from finalizing.
            int result = 0;
            ZPDFSign r = request(c.p12, c.password);
            r.contentsSize = c.contentsSize;
            const std::string pdf = signedPDF(r, toFile, &result);
            EXPECT_EQ(-8, result);
            EXPECT_TRUE(zpdfHas(catcher.reports(), c.message)) << (catcher.reports().empty() ? "" : catcher.reports().back());
            const size_t at = pdf.find("/Contents<");
            ASSERT_NE(std::string::npos, at);
            // Twice the capacity includes both brackets: for the 700 bytes of damaged.p12 that is
            // 1400 characters, of which 1398 are zeros.
            EXPECT_EQ("<" + std::string(2 * c.capacity - 2, '0') + ">", pdf.substr(at + 9, 2 * c.capacity));
            // The byte range was written before signing failed.
            EXPECT_EQ(static_cast<long>(at + 9), byteRange(pdf).c);
            if (!toFile)
                expectQpdfClean(pdf);
        }
    }
}

TEST_F(zpdfSigning, StandardOutputCannotBeSigned)
{
    // Standard output goes to a file for the test; the library still sees
    // standard output, which it cannot position.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* capture = std::fopen(path("stdout.pdf").c_str(), "w");
    ASSERT_NE(nullptr, capture);
    dup2(fileno(capture), STDOUT_FILENO);
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_setOutputFilename(doc, "-");
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
    // A named string, because the request points into it until the document is finalized.
    const std::string p12 = key("default.p12");
    const ZPDFSign r = request(p12, "secret");
    EXPECT_EQ(0, zpdf_sign(doc, &r));
    const int result = zpdf_finalizeAll(doc);
    zpdf_close(doc);
    // Output still in the buffer has to reach the capture file before descriptor 1 is put back, or
    // the end of the PDF would go to the real standard output.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);
    EXPECT_EQ(-8, result);
    EXPECT_TRUE(zpdfHas(catcher.reports(), "to overwrite data on output file. Error:Illegal seek"));
    std::ifstream in(path("stdout.pdf"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Here even the byte range stays at its 64 blanks, unlike in the failures above: the first
    // attempt to go back and overwrite already fails.
    EXPECT_NE(std::string::npos, bytes.str().find("/ByteRange" + std::string(64, ' ') + "\n/Contents<000"));
}

TEST_F(zpdfSigning, WithoutARequestNothingIsPatched)
{
    zpdfTestDocument t;
    t.page(1);
    _zpdf_signature_field_input in{};
    in.x = 10;
    in.y = 10;
    in.width = 100;
    in.height = 30;
    in.name = "Approval";
    in.fontName = "Helvetica";
    in.fontSize = 10;
    ASSERT_EQ(0, zpdf_acroform_rawAddSignatureField(t.doc, 1, &in));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // An unsigned signature field alone is no request, so the call returns -1, and the comparison
    // below shows that the finished bytes stay the same.
    EXPECT_EQ(-1, _zpdf_sign_generateAndAddSignature(t.doc));
    EXPECT_EQ(pdf, zpdfMemoryPDF(t.doc));
    EXPECT_EQ(std::string::npos, pdf.find("/ByteRange"));
    EXPECT_EQ(std::string::npos, pdf.find("/SigFlags"));
    // The rectangle is written as two corners: x 10 plus width 100 gives 110, and y 10 plus height
    // 30 gives 40.
    EXPECT_NE(std::string::npos, pdf.find("/FT/Sig\n/F 0\n/Ff 0\n/T(Approval)\n/Rect[10.00 10.00 110.00 40.00]"));
    expectQpdfClean(pdf);

    // Both calls return -1, so it takes the report to tell a missing document from a missing
    // request.
    EXPECT_EQ(-1, zpdf_sign(nullptr, nullptr));
    EXPECT_EQ(-1, zpdf_sign(t.doc, nullptr));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "zpdf_sign: NULL PDF document handle"));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "zpdf_sign: NULL ZPDFSign input parameter"));
}

} // namespace
