// The search for external font files in a font folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "vmrFontFiles.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {

class zorUtilsFontFileTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        folder = std::string(dir) + "/";
    }
    int find(const char* name, bool wantPfm, bool wantPfb, const char* suffix = nullptr, zorLogStream* log = nullptr)
    {
        pfm[0] = pfb[0] = 'x';
        pfm[1] = pfb[1] = 0;
        type = ZOR_FONT_AFP;
        return zorUtils::findExternalFontFile(folder.c_str(), name, suffix, pfm, pfb, wantPfm, wantPfb, &type,
                                              "C0H200", log);
    }
    std::string folder;
    char pfm[zorUtils::FONT_PATH_SIZE];
    char pfb[zorUtils::FONT_PATH_SIZE];
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
};

TEST_F(zorUtilsFontFileTest, Type1PairInAnyLetterCase)
{
    ASSERT_TRUE(vmrWriteFile(path("Typeface.PFB"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("typeface.pfm"), vmrPfmBytes()));
    EXPECT_EQ(1, find(" TYPEFACE ", true, true));
    EXPECT_EQ(path("typeface.pfm"), pfm);
    EXPECT_EQ(path("Typeface.PFB"), pfb);
    EXPECT_EQ(ZOR_FONT_TYPE1, type);

    // Only one half wanted: that half names both paths.
    EXPECT_EQ(1, find("Typeface", false, true));
    EXPECT_EQ(path("Typeface.PFB"), pfm);
    EXPECT_EQ(path("Typeface.PFB"), pfb);
    EXPECT_EQ(1, find("Typeface", true, false));
    EXPECT_EQ(path("typeface.pfm"), pfb);
    // Neither half wanted: Type 1 halves are passed over.
    EXPECT_EQ(-1, find("Typeface", false, false));
    EXPECT_STREQ("", pfm);
    EXPECT_STREQ("", pfb);
}

TEST_F(zorUtilsFontFileTest, HalfAPairIsNotEnough)
{
    ASSERT_TRUE(vmrWriteFile(path("Face.pfb"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Other.pfm"), vmrPfmBytes()));
    EXPECT_EQ(1, find("Face", false, true));
    EXPECT_EQ(-1, find("Face", true, false));
    EXPECT_EQ(-1, find("Face", true, true));
    EXPECT_STREQ("", pfm);
    EXPECT_STREQ("", pfb);
}

TEST_F(zorUtilsFontFileTest, SuffixesAndOtherKinds)
{
    ASSERT_TRUE(vmrWriteFile(path("ArialBold.bin"), vmrTrueTypeBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Arial.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
    ASSERT_TRUE(vmrWriteFile(path("Arial.otf"), vmrOpenTypeBytes()));
    ASSERT_TRUE(vmrWriteFile(path("ArialX"), vmrTrueTypeBytes())); // no extension: no match
    EXPECT_EQ(1, find("Arial", true, true, "Bold"));
    EXPECT_EQ(path("ArialBold.bin"), pfm);
    EXPECT_EQ(path("ArialBold.bin"), pfb);
    EXPECT_EQ(ZOR_FONT_TRUETYPE, type);
    // The text file is passed over for the OpenType one.
    EXPECT_EQ(1, find("Arial", false, false));
    EXPECT_EQ(path("Arial.otf"), pfb);
    EXPECT_EQ(ZOR_FONT_OPENTYPE, type);
    EXPECT_EQ(-1, find("Aria", true, true));
}

// Typeface names come from the input: they are compared with the folder's
// entries, never used as a path or a pattern.
TEST_F(zorUtilsFontFileTest, NamesNeverReachTheFileSystem)
{
    ASSERT_TRUE(vmrWriteFile(path("Face.ttf"), vmrTrueTypeBytes()));
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0700));
    ASSERT_TRUE(vmrWriteFile(path("sub/Inner.ttf"), vmrTrueTypeBytes()));
    std::string up = std::string("../") + (std::strrchr(dir, '/') + 1) + "/Face";
    for (const char* name : {"*", "F*", "Fac?", "[F]ace", "sub/Inner", up.c_str(), "..", "sub\\Inner", "", " "}) {
        EXPECT_EQ(-1, find(name, true, true)) << name;
        EXPECT_STREQ("", pfb) << name;
    }
    EXPECT_EQ(-1, find("Face", true, true, "/../Face"));
    EXPECT_EQ(-1, find(nullptr, true, true));
    EXPECT_STREQ("x", pfm); // a null name leaves the outputs alone
}

TEST_F(zorUtilsFontFileTest, LogLines)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("ALL");
    log->open("font.log", dir);
    ASSERT_TRUE(vmrWriteFile(path("Bad.ttf"), std::vector<unsigned char>(300, 'x')));
    ASSERT_TRUE(vmrWriteFile(path("Good.ttf"), vmrTrueTypeBytes()));
    EXPECT_EQ(-1, find("None", true, true, nullptr, log));
    EXPECT_EQ(-1, find("Bad", true, true, nullptr, log));
    EXPECT_EQ(1, find("Good", true, true, nullptr, log));
    log->close();
    std::string text = vmrReadFile(path("font.log"));
    EXPECT_NE(std::string::npos, text.find("\n==>CS=C0H200 TF=None Warning! No File found matching \"None.*\" in dir \"" +
                                           folder + "\"."));
    EXPECT_NE(std::string::npos, text.find("\n==>CS=C0H200 TF=Bad Warning! Font File Name=\"" + path("Bad.ttf") +
                                           "\". It is not a font file or unhandled font type"));
    EXPECT_NE(std::string::npos,
              text.find("\n==>CS=C0H200 TF=Good Font File Found=\"" + path("Good.ttf") + "\". Font type=TrueType."));
}

} // namespace
