#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/GfxFont.h>
#include <poppler/goo/GooString.h>
#include <poppler/Object.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <zlib.h>

#include "vmrPdfFixture.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorPDFType3Procedures.h"

namespace {

// A Type 3 font (object 5, the page's /F1) of two glyphs, /a and /b at
// codes 65 and 66, with the resources given; objects 6 and 7 its
// procedures, the further objects from 8 on. Encrypted by qpdf's --encrypt
// with the arguments given, if any.
class Type3Procedures : public ::testing::Test {
protected:
    void SetUp() override { zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr)); }
    void TearDown() override
    {
        font.reset();
        doc.reset();
        zorGlobalParams::uninstall();
    }
    static std::string stream(const std::string& dict, const std::string& data)
    {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    static std::string flate(const std::string& data)
    {
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        std::string packed(size, '\0');
        EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&packed[0]), &size,
                                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9));
        packed.resize(size);
        return stream("/Filter /FlateDecode", packed);
    }
    std::shared_ptr<const zorType3Procedures> read(const std::string& resources, const std::vector<std::string>& more,
                                                   const std::string& matrix = "0.001 0 0 0.001 0 0",
                                                   const zorType3Bounds& bounds = zorType3Bounds(),
                                                   const std::string& encryption = "",
                                                   const std::string& glyphA = "500 0 d0 /Im Do", int pageResources = 0)
    {
        vmrPdfSpec spec;
        spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        // A glyph given as a whole stream object stands as it is.
        spec.extra = {"<< /Type /Font /Subtype /Type3 /FontMatrix [" + matrix +
                          "] /FontBBox [0 -10 900 1000] /FirstChar 65 /LastChar 67 /Widths [500 612.5 0] "
                          "/Encoding << /Differences [65 /a /b /c] >> /CharProcs << /a 6 0 R /b 7 0 R >>" +
                          (resources.empty() ? "" : " /Resources " + resources) + " >>",
                      glyphA.compare(0, 2, "<<") == 0 ? glyphA : stream("", glyphA),
                      stream("", "612.5 0 d0 0 0 100 100 re f")};
        spec.extra.insert(spec.extra.end(), more.begin(), more.end());
        bytes = vmrPdf(spec);
        const std::string file = ::testing::TempDir() + "type3-procedures.pdf";
        FILE* f = std::fopen(file.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::string opened = file;
        if (!encryption.empty()) {
            // The streams' bytes as they stand, only encrypted.
            opened = ::testing::TempDir() + "type3-procedures-encrypted.pdf";
            const std::string command = "qpdf --allow-weak-crypto --stream-data=preserve --encrypt " + encryption +
                                        " -- '" + file + "' '" + opened + "'";
            EXPECT_EQ(0, std::system(command.c_str())) << command;
        }
        doc = std::make_unique<zorPDFDoc>(std::make_unique<GooString>(opened));
        EXPECT_TRUE(doc->isOk());
        EXPECT_EQ(!encryption.empty(), doc->isEncrypted());
        // The font as the page names it (qpdf may number objects anew).
        Object shown = doc->getCatalog()->getPage(1)->getResourceDictObject()->copy();
        Object fonts = shown.dictLookup("Font");
        const Object& named = fonts.dictLookupNF("F1");
        EXPECT_TRUE(named.isRef());
        const Ref ref = named.isRef() ? named.getRef() : Ref{vmrPdfFirstExtra(1), 0};
        Object dict = doc->getXRef()->fetch(ref);
        EXPECT_TRUE(dict.isDict());
        font = GfxFont::makeFont(doc->getXRef(), "F1", ref, dict.getDict());
        EXPECT_NE(nullptr, font);
        reason.clear();
        Object page = doc->getXRef()->fetch(Ref{pageResources, 0});
        return zorReadType3Procedures(doc->getXRef(), font.get(), dict.getDict(),
                                      pageResources > 0 && page.isDict() ? page.getDict() : nullptr, &reason, bounds);
    }
    std::string bytes;
    std::unique_ptr<zorPDFDoc> doc;
    std::unique_ptr<GfxFont> font;
    std::string reason;
};

} // namespace

// The font whole: its matrix, box and widths as written, a procedure for
// each code whose name has one, and its resources with every object they
// reach copied once (a picture shared by two entries, a dictionary that
// refers back to itself), streams with their own bytes and filters.
TEST_F(Type3Procedures, FontIsReadWholeWithTheObjectsItsResourcesReach)
{
    const std::string picture("x\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10); // Flate of one zero byte
    auto p = read("8 0 R", {"<< /XObject << /Im 9 0 R /Again 9 0 R >> /ExtGState << /G 10 0 R >> >>",
                            stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 /Filter /FlateDecode /Interpolate false",
                                   picture),
                            "<< /Type /ExtGState /LW 2 /Me 10 0 R /Na#40me /x >>"});
    ASSERT_NE(nullptr, p) << reason;
    EXPECT_DOUBLE_EQ(0.001, p->matrix[0]);
    EXPECT_EQ(-10, p->bbox[1]);
    // Every code, those beyond the font's widths with none.
    EXPECT_EQ(0, p->first);
    EXPECT_EQ(255, p->last);
    ASSERT_EQ(256u, p->widths.size());
    EXPECT_EQ((std::vector<double>{0, 500, 612.5, 0, 0}), std::vector<double>(&p->widths[64], &p->widths[69]));
    ASSERT_EQ(256u, p->glyphNames.size());
    EXPECT_EQ((std::vector<std::string>{"", "a", "b", "", ""}),
              std::vector<std::string>(&p->glyphNames[64], &p->glyphNames[69]));
    ASSERT_EQ(2u, p->procedures.size());
    // The procedure as the engine reads it.
    Object proc = doc->getXRef()->fetch(Ref{vmrPdfFirstExtra(1) + 1, 0});
    ASSERT_TRUE(proc.isStream());
    std::string read;
    proc.getStream()->reset();
    for (int c; (c = proc.getStream()->getChar()) != EOF;)
        read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, p->procedures.at("a"));
    EXPECT_EQ(0u, p->procedures.at("a").find("500 0 d0 /Im Do"));
    EXPECT_EQ("@0@", p->resources);
    ASSERT_EQ(3u, p->objects.size());
    EXPECT_EQ("<</XObject <</Im @1@/Again @1@>>/ExtGState <</G @2@>>>>", p->objects[0].text);
    EXPECT_TRUE(p->objects[1].stream);
    EXPECT_NE(std::string::npos, p->objects[1].text.find("/Filter /FlateDecode")) << p->objects[1].text;
    EXPECT_EQ(std::string::npos, p->objects[1].text.find("/Length"));
    EXPECT_EQ(0u, p->objects[1].data.find(picture));
    // Names carry '@' as #40: nothing but a reference holds it.
    EXPECT_EQ("<</Type /ExtGState/LW 2/Me @2@/Na#40me /x>>", p->objects[2].text);
    EXPECT_FALSE(p->pdfaUnfit);
}

// Fonts that cannot be taken over, each with its reason; and what a PDF/A
// output must know of the resources.
TEST_F(Type3Procedures, RefusalsAndWhatOutputsMustKnow)
{
    zorType3Bounds shallow;
    shallow.depth = 4;
    zorType3Bounds few;
    few.objects = 2;
    zorType3Bounds small;
    small.bytes = 100;
    const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 ";
    const struct {
        const char* name;
        std::string resources;
        std::vector<std::string> more;
        std::string matrix;
        zorType3Bounds bounds;
        const char* refused; // a piece of the reason, or null when read
        bool unfit;
    } cases[] = {
        {"deep arrays", "<< /X [[[[[[1]]]]]] >>", {}, "0.001 0 0 0.001 0 0", shallow, "deeper", false},
        {"many objects", "<< /A 8 0 R /B 9 0 R /C 10 0 R >>", {"1", "2", "3"}, "0.001 0 0 0.001 0 0", few,
         "objects", false},
        {"many bytes", "8 0 R", {stream("", std::string(100, 'x'))}, "0.001 0 0 0.001 0 0", small, "bytes", false},
        {"backward advances", "", {}, "-0.001 0 0 0.001 0 0", zorType3Bounds(), "backwards", false},
        {"crypt filter of its own", "<< /XObject << /Im 8 0 R >> >>",
         {stream(image + "/Filter [/Crypt] /DecodeParms [<< /Name /Secret >>]", "x")}, "0.001 0 0 0.001 0 0",
         zorType3Bounds(), "filter of its own", false},
        {"identity crypt filter", "<< /XObject << /Im 8 0 R >> >>",
         {stream(image + "/Filter /Crypt /DecodeParms << /Name /Identity >>", "x")}, "0.001 0 0 0.001 0 0",
         zorType3Bounds(), nullptr, false},
        {"indexed lookup string", "<< /ColorSpace << /I [/Indexed /DeviceRGB 0 (abc)] >> >>", {},
         "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, false},
        {"soft mask", "<< /ExtGState << /G << /SMask << /S /Luminosity >> >> >> >>", {}, "0.001 0 0 0.001 0 0",
         zorType3Bounds(), nullptr, true},
        {"soft mask none", "<< /ExtGState << /G << /SMask /None /CA 1 >> >> >>", {}, "0.001 0 0 0.001 0 0",
         zorType3Bounds(), nullptr, false},
        {"font not embedded", "<< /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", {},
         "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, true},
        {"font embedded",
         "<< /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 8 0 R >> >> >> >>",
         {stream("", "%!PS")}, "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, false},
        {"Type 3 font inside", "<< /Font << /T << /Type /Font /Subtype /Type3 >> >> >>", {}, "0.001 0 0 0.001 0 0",
         zorType3Bounds(), nullptr, true},
        {"interpolated picture", "<< /XObject << /Im 8 0 R >> >>", {stream(image + "/Interpolate true", "x")},
         "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, true},
        {"LZW picture", "<< /XObject << /Im 8 0 R >> >>", {stream(image + "/Filter /LZWDecode", "x")},
         "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, true},
        {"transparency group", "<< /XObject << /Fm << /Group << /S /Transparency >> >> >> >>", {},
         "0.001 0 0 0.001 0 0", zorType3Bounds(), nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = read(c.resources, c.more, c.matrix, c.bounds);
        if (c.refused != nullptr) {
            EXPECT_EQ(nullptr, p);
            EXPECT_NE(std::string::npos, reason.find(c.refused)) << reason;
            continue;
        }
        ASSERT_NE(nullptr, p) << reason;
        EXPECT_EQ(c.unfit, p->pdfaUnfit);
    }
}

// The bounds a font is read within: 32 levels deep, 4,096 objects and
// 32 MB of procedures and objects. Each is reached and then passed by one.
TEST_F(Type3Procedures, BoundsAre32Levels4096ObjectsAnd32MegabytesAFont)
{
    auto nested = [](int levels) {
        return "<< /X " + std::string(levels, '[') + "1" + std::string(levels, ']') + " >>";
    };
    auto objects = [](int n, std::vector<std::string>* more) {
        std::string refs;
        more->assign(static_cast<size_t>(n), "1");
        for (int i = 0; i < n; ++i)
            refs += std::to_string(8 + i) + " 0 R ";
        return "<< /A [" + refs + "] >>";
    };
    // Glyph a of 11 bytes and blanks, with b's 28 making up the whole (its
    // 27 and the line end before "endstream", which the engine reads too).
    auto glyph = [](size_t bytes) { return flate("500 0 d0 %" + std::string(bytes - 28 - 11, ' ') + "\n"); };
    std::vector<std::string> within, beyond;
    const std::string reach = objects(4096, &within), pass = objects(4097, &beyond);
    const struct {
        const char* name;
        std::string resources;
        const std::vector<std::string>* more;
        std::string glyphA;
        const char* refused;
    } cases[] = {
        {"31 levels under the resources", nested(31), nullptr, "500 0 d0", nullptr},
        {"32 levels under them", nested(32), nullptr, "500 0 d0", "deeper than 32"},
        {"4,096 objects", reach, &within, "500 0 d0", nullptr},
        {"4,097 objects", pass, &beyond, "500 0 d0", "more than 4096 objects"},
        {"32 MB", "", nullptr, glyph(32u << 20), nullptr},
        {"a byte more", "", nullptr, glyph((32u << 20) + 1), "too many bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = read(c.resources, c.more != nullptr ? *c.more : std::vector<std::string>(), "0.001 0 0 0.001 0 0",
                      zorType3Bounds(), "", c.glyphA);
        if (c.refused != nullptr) {
            EXPECT_EQ(nullptr, p);
            EXPECT_NE(std::string::npos, reason.find(c.refused)) << reason;
        } else {
            EXPECT_NE(nullptr, p) << reason;
        }
    }
}

// A font of an encrypted input is copied decrypted, whatever the input's
// encryption: its procedures, its strings, and its streams' bytes under
// their own filters (a picture still deflated), for the output to encrypt
// with its own key or not at all.
TEST_F(Type3Procedures, EncryptedInputIsCopiedDecrypted)
{
    const std::string rows(64, '\x40');
    uLongf size = compressBound(64);
    std::string picture(size, '\0');
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&picture[0]), &size,
                              reinterpret_cast<const Bytef*>(rows.data()), 64, 9));
    picture.resize(size);
    for (const char* encryption : {"'' owner 40", "'' owner 128 --use-aes=n", "'' owner 128 --use-aes=y",
                                   "'' owner 256"}) {
        SCOPED_TRACE(encryption);
        auto p = read("8 0 R",
                      {"<< /XObject << /Im 9 0 R >> /Properties << /P << /Name (Hello) >> >> >>",
                       stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace [/Indexed /DeviceGray 1 "
                              "<0080>] /BitsPerComponent 8 /Filter /FlateDecode",
                              picture)},
                      "0.001 0 0 0.001 0 0", zorType3Bounds(), encryption);
        ASSERT_NE(nullptr, p) << reason;
        EXPECT_EQ(0u, p->procedures.at("a").find("500 0 d0 /Im Do"));
        EXPECT_EQ(0u, p->procedures.at("b").find("612.5 0 d0"));
        ASSERT_EQ(2u, p->objects.size());
        EXPECT_NE(std::string::npos, p->objects[0].text.find("/XObject <</Im @1@>>")) << p->objects[0].text;
        EXPECT_NE(std::string::npos, p->objects[0].text.find("/Properties <</P <</Name <48656C6C6F>>>>"))
            << p->objects[0].text;
        EXPECT_NE(std::string::npos, p->objects[1].text.find("/ColorSpace [/Indexed /DeviceGray 1 <0080>]"))
            << p->objects[1].text;
        EXPECT_NE(std::string::npos, p->objects[1].text.find("/Filter /FlateDecode")) << p->objects[1].text;
        EXPECT_EQ(picture, p->objects[1].data);
    }
}

// A font without resources of its own takes the page's where a procedure
// uses one, and none where its procedures use none (an inline picture's
// data and the names of its dictionary are no use of a resource).
TEST_F(Type3Procedures, PageResourcesGoWithAFontOnlyWhereItsProceduresUseThem)
{
    const struct {
        const char* glyph;
        bool taken;
    } cases[] = {
        {"500 0 d0 /Im Do", true},
        {"500 0 d0 /G gs 0 0 10 10 re f", true},
        {"500 0 d0 BT /F 1000 Tf (x) Tj ET", true},
        {"500 0 d0 0 0 10 10 re f", false},
        {"500 0 0 0 8 8 d1 BI /IM true /W 8 /H 1 /BPC 1 ID Do/Tf\x01 EI", false},
        // Compressed picture data that holds "EI" and operators.
        {"500 0 0 0 8 8 d1 BI /IM true /W 8 /H 1 /BPC 1 /F /Fl ID \x01 EI cs \x02Do EI Q", false},
        {"500 0 d0 /P cs /P scn 0 0 5 5 re f", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        auto p = read("", {"<< /XObject << /Im 9 0 R >> >>", "<< /Type /ExtGState /LW 2 >>"}, "0.001 0 0 0.001 0 0",
                      zorType3Bounds(), "", c.glyph, 8);
        ASSERT_NE(nullptr, p) << reason;
        EXPECT_EQ(c.taken ? "<</XObject <</Im @0@>>>>" : "<<>>", p->resources);
        EXPECT_EQ(c.taken ? 1u : 0u, p->objects.size());
    }
}
