// Font-metric records and their store: version rules, code page names, the
// DEFAULT name, and one entry per record.
#include <gtest/gtest.h>

#include <memory>

#include "vmrTestSupport.h"
#include "zorFontRecords.h"
#include "zorGlobalZFM.h"
#include "zorIni.h"
#include "zorToviFontMetric.h"

namespace {

// Checks font-metric records first on their own and then inside the store that the singleton pool
// hands out. A record needs a header before it accepts code page names, and a width array is added
// right after each name, so that name and array share an index. The store test then looks records
// up by name and by code page. It shares the pool's options object, whose font path tells the
// store where to search for files.
class zorGlobalZFMTest : public vmrTempDirTest
{
};

TEST_F(zorGlobalZFMTest, VersionTextRules)
{
    struct Case {
        const char* text;
        float number;
        const char* stored;
    };
    // The four rows cover trimming of outer blanks, 1.10 and 1.1 as the same number, and a long
    // text: its kept part ends after 14 characters and its number is 0, not 2.
    const Case cases[] = {
        {"  ZOR V1.0  ", 1.0f, "ZOR V1.0"},
        {"ZOR V1.10", 1.1f, "ZOR V1.10"},
        {"ZOR V1.1", 1.1f, "ZOR V1.1"},
        {"ZOR V2.0 and a long tail", 0.0f, "ZOR V2.0 and a"},
    };
    for (const Case& c : cases) {
        zorToviFontMetric r;
        r.setVersion(c.text);
        EXPECT_FLOAT_EQ(c.number, r.getVersionNumber()) << c.text;
        EXPECT_STREQ(c.stored, r.getVersion()) << c.text;
    }
}

TEST_F(zorGlobalZFMTest, CodePageNamesAndWidthSets)
{
    zorToviFontMetric r;
    r.setVersion("ZOR V1.0");
    r.setName("\"C0H200A0\"");
    EXPECT_STREQ("C0H200A0", r.getName());
    r.addMappedCodePageName("T1V10500"); // no header: ignored
    EXPECT_FALSE(r.doesCodePageExist("T1V10500"));
    r.setHeader(new _zorFontMetricHeader());
    for (const char* cp : {"T1V10500", "DEFAULT", "T1001141ABC"}) {
        r.addMappedCodePageName(cp);
        r.addCharWidthArray(new _zorCharWidthArray());
    }
    EXPECT_EQ(3, r.getHeader()->codePageCount);
    EXPECT_TRUE(r.doesCodePageExist("t1v10500"));
    EXPECT_TRUE(r.doesCodePageExist("T1001141")); // cut to 8 characters
    // The third name was added with index 2, so lookup by its shortened name must give the array
    // at that index.
    EXPECT_EQ(r.getCharWidthArray(2), r.getCharWidthArray("T1001141"));
    EXPECT_EQ(nullptr, r.getCharWidthArray("default"));
    EXPECT_EQ(nullptr, r.getCharWidthArray(3));
    EXPECT_EQ(nullptr, r.getCharWidthArray(-1));
}

TEST_F(zorGlobalZFMTest, StoreKeepsOneEntryAndAsksNoFileForDefault)
{
    // This test writes no font file to its directory, so a failed lookup by name cannot be rescued
    // by a file.
    zorGlobalDSPool::getSingleton()->getIni()->setZFMFontPath((std::string(dir) + "/").c_str());
    zorGlobalZFM* store = zorGlobalDSPool::getSingleton()->getGlobalZFM();
    zorToviFontMetric* r = new zorToviFontMetric();
    r->setVersion("ZOR V1.0");
    r->setName("C0H200A0");
    r->setHeader(new _zorFontMetricHeader());
    r->addMappedCodePageName("T1V10500");
    store->addToviFontMetric(r);
    // The same pointer is added again on purpose; the count must stay at 1.
    store->addToviFontMetric(r);
    EXPECT_EQ(1, store->getToviFontMetrictList()->getCount());
    EXPECT_EQ(r, store->get("c0h200a0"));
    EXPECT_TRUE(store->doesFontMetricExist("C0H200A0", "T1V10500"));
    EXPECT_FALSE(store->doesFontMetricExist("C0H200A0", "DEFAULT"));
    EXPECT_EQ(nullptr, store->get("C0XXXXXX")); // no file either
    EXPECT_EQ(nullptr, store->get("DEFAULT"));

    _zorCharMapArray* maps = new _zorCharMapArray("C0H200A0");
    store->addCSCharMap(maps);
    EXPECT_EQ(maps, store->getCSCharMap("c0h200a0"));
    // Character set maps and code page maps are looked up separately: a name added as one is not
    // found as the other.
    EXPECT_EQ(nullptr, store->getCPCharMap("C0H200A0"));
}

} // namespace
