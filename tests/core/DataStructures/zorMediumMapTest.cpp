// Form definitions and medium maps as the form definition parser builds
// them: resolution, medium overlay names, id limits and copy subgroups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMediumMap.h"

namespace {

class zorMediumMapTest : public vmrTempDirTest
{
};

TEST_F(zorMediumMapTest, ResolutionFromTheMediumDescriptor)
{
    struct Case {
        unsigned char base;
        short units;
        unsigned short resolution;
    };
    const Case cases[] = {{0, 14400, 1440}, {1, 5670, 1440}, {255, 240, 240}, {0, -1, 6553}};
    for (const Case& c : cases) {
        zorMediumMap m("M1");
        m.setXmBase(c.base);
        m.setXmUnits(c.units);
        EXPECT_EQ(c.resolution, m.getResolution()) << int(c.base) << " " << c.units;
    }
}

TEST_F(zorMediumMapTest, MediumOverlayNamesAndIdLimits)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("ALL");
    log->open("mm.log", dir);

    zorMediumMap m("M1");
    m.addMappedOverlay(1, "O1BACK");
    zorMediumModifications* mm = new zorMediumModifications(1);
    for (int id : {1, 5, 1, 1, 1, 1, 1, 1})
        EXPECT_EQ(1, mm->addOverlayID(static_cast<unsigned char>(id)));
    EXPECT_EQ(-1, mm->addOverlayID(9));
    for (int id = 0; id < 9; ++id)
        mm->addTextSuppressionID(static_cast<unsigned char>(id));
    EXPECT_EQ(8, mm->getTextSuppressionIDCount());
    m.addMediumModification(mm);
    m.addCopySubgroup(1, 1, 1);

    vmrConsoleCapture console;
    m.formMMCOverlayList();
    m.formMMCOverlayList(); // formed once
    EXPECT_EQ("Warning! Overlay name not found in medium map for id 0x5\n", console.text());
    ASSERT_NE(nullptr, mm->getOverlayResourceList());
    EXPECT_EQ(7, mm->getOverlayResourceList()->getCount());
    EXPECT_STREQ("O1BACK", mm->getOverlayResourceList()->getElementAt(0));

    unsigned char* ids = nullptr;
    EXPECT_EQ(8, m.getTextSuppressionID(ids));
    EXPECT_EQ(7, ids[7]);
    EXPECT_EQ(0, m.getDuplexControl());
    m.setPageMediumModification(mm);
    EXPECT_EQ(1, m.getDuplexControl());

    log->close();
    std::string text = vmrReadFile(path("mm.log"));
    EXPECT_NE(std::string::npos, text.find("Warning! Text suppression id list exceeds Maximum Limit"));
    EXPECT_NE(std::string::npos, text.find("Warning! Overlay name not found in medium map for id 0x5"));
}

TEST_F(zorMediumMapTest, CopySubgroupForACopyNumber)
{
    zorMediumMap m("M1");
    EXPECT_EQ(nullptr, m.fetchCopySubgroup(1));
    m.addCopySubgroup(1, 1, 1);
    m.addCopySubgroup(2, 4, 2);
    m.addCopySubgroup(5, 5, 3);
    struct Case {
        int copy;
        int mmc; // 0: none
    };
    // The copy number is taken modulo the number of subgroups (0 as that
    // number) and matched against the start and stop copy numbers.
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 1}, {5, 2}, {6, 2}};
    for (const Case& c : cases) {
        zorNode<zorCopySubgroup>* n = m.fetchCopySubgroup(c.copy);
        EXPECT_EQ(c.mmc, n ? n->getInfo()->getMMCid() : 0) << c.copy;
    }
}

TEST_F(zorMediumMapTest, ListingRowAndFormDefinition)
{
    zorFORMDEF form;
    form.setName("F1FORM");
    zorMediumMap m("M1");
    m.setParent(&form);
    m.setPageOffsetPosition(10, 20);
    EXPECT_STREQ("F1FORM", m.getFormdefName());
    char* text = m.toString();
    std::string row(text);
    delete[] text;
    EXPECT_NE(std::string::npos, row.find("M1(*)        No      PageOffset=(XOffset=10 YOffset=20)\r\n"));
    EXPECT_NE(std::string::npos, row.find(std::string(28, ' ') + "MappedOverlays=None\r\n"));
}

} // namespace
