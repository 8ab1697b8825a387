// Font file kinds told from a file's leading bytes.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "vmrFontFiles.h"
#include "vmrTestSupport.h"
#include "zorFontUtils.h"

namespace {

// The kinds are read from files given by name, so the byte patterns have to be written to this
// temporary folder before they can be probed.
class zorFontFileTypeTest : public vmrTempDirTest {};

TEST_F(zorFontFileTypeTest, KindsFromLeadingBytes)
{
    // At 300 bytes this is longer than the 249-byte sample refused below, so its content and not
    // its length has to be the reason it is unknown.
    std::vector<unsigned char> textual(300, 'x');
    std::vector<unsigned char> badPfm = vmrPfmBytes();
    badPfm[139] = 0xFF; // driver information beyond the end of the file
    badPfm[140] = 0xFF;
    std::vector<unsigned char> shortPfb = vmrPfbBytes(false);
    shortPfb.resize(200); // too short for the Type 1 probe
    std::vector<unsigned char> pfb249 = vmrPfbBytes(true);
    pfb249.resize(249);
    auto dataFile = [](const char* name) {
        const std::string text = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/" + name);
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    // The return code and the kind are separate results: content that is not recognised still
    // gives 0 with ZOR_FONT_UNKNOWN, while an empty file gives -2. The rows for 7, 8, 64 and 65
    // show that both ends of the accepted range, 8 and 64, belong to it. In seven.ttf the version
    // and the table count of 9 would pass, which leaves its length as the reason for refusal.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        int rc;
        ZOR_FONT_TYPE type;
    } cases[] = {
        {"tt.ttf", vmrTrueTypeBytes(8), 0, ZOR_FONT_TRUETYPE},
        {"tt64.ttf", vmrTrueTypeBytes(64), 0, ZOR_FONT_TRUETYPE},
        {"tt7.ttf", vmrTrueTypeBytes(7), 0, ZOR_FONT_UNKNOWN},
        {"tt65.ttf", vmrTrueTypeBytes(65), 0, ZOR_FONT_UNKNOWN},
        {"ot.otf", vmrOpenTypeBytes(), 0, ZOR_FONT_OPENTYPE},
        {"seg.pfb", vmrPfbBytes(true), 0, ZOR_FONT_PFB},
        {"plain.pfb", vmrPfbBytes(false), 0, ZOR_FONT_PFB},
        {"short.pfb", shortPfb, 0, ZOR_FONT_UNKNOWN},
        {"249.pfb", pfb249, 0, ZOR_FONT_UNKNOWN},
        {"qhvr.pfb", dataFile("qhvr.pfb"), 0, ZOR_FONT_PFB},
        {"qhvr.pfm", dataFile("qhvr.pfm"), 0, ZOR_FONT_PFM},
        {"m.pfm", vmrPfmBytes(), 0, ZOR_FONT_PFM},
        {"bad.pfm", badPfm, 0, ZOR_FONT_UNKNOWN},
        {"text.ttf", textual, 0, ZOR_FONT_UNKNOWN},
        {"seven.ttf", {0, 1, 0, 0, 0, 9, 0}, 0, ZOR_FONT_UNKNOWN},
        {"empty.ttf", {}, -2, ZOR_FONT_UNKNOWN},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(vmrWriteFile(path(c.name), c.bytes));
        std::string p = path(c.name);
        // Starts as a kind that no row expects, so the check of the type shows that getFontType
        // stored a result, even when it returns -2.
        ZOR_FONT_TYPE type = ZOR_FONT_AFP;
        EXPECT_EQ(c.rc, zorFontUtils::getFontType(&p[0], &type)) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
    }
}

TEST_F(zorFontFileTypeTest, MissingFileIsLikeEmpty)
{
    std::string p = path("none.ttf");
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
    EXPECT_EQ(-2, zorFontUtils::getFontType(&p[0], &type));
    EXPECT_EQ(ZOR_FONT_UNKNOWN, type);
    // A null name gives the same code as a missing file. The type still holds the value of the
    // call before, so it is not checked again.
    EXPECT_EQ(-2, zorFontUtils::getFontType(nullptr, &type));
    EXPECT_STREQ("PFB(TYPE1 Data)", zorFontUtils::getFontTypeAsString(ZOR_FONT_PFB));
    EXPECT_STREQ("Unhandled font type", zorFontUtils::getFontTypeAsString(ZOR_FONT_UNKNOWN));
}

} // namespace
