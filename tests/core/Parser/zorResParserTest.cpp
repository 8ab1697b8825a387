// Library resource lookup, seen through the overlay parser: folders in
// order, the wildcard probe, names that are not file names, the restored
// stream, and a missing resource.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogicalLocation.h"
#include "zorModcaParser.h"
#include "zorOverlayParser.h"
#include "zorResOverlay.h"
#include "zorSFIBlock.h"

namespace
{
// Each test looks up an overlay while a caller is in the middle of its own stream. SetUp creates
// that stream and the three folders, and load runs the lookup.
class zorResParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIOStream in;
    vmrBytes bytes;
    std::string library, resources, input;

    zorIOStream* shared = nullptr; // the document parser's, which it deletes

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // Called for its effect: the document parser has to exist before the next line saves the
        // shared stream pointer.
        zorGlobalDSPool::getSingleton()->getModcaParser();
        shared = zorParser::pmIOStream;
        // The folder names keep a final slash because the tests append file names to them
        // directly.
        library = path("lib") + "/";
        resources = path("res") + "/";
        input = path("in") + "/";
        for (const std::string& d : {library, resources, input})
            mkdir(d.c_str(), 0700);
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setOverlayPathList(library.c_str());
        ini->setResourcePath(resources.c_str());
        ini->setStrict(false);
        // The caller's stream, positioned after its first field.
        bytes = vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(0xA9AF)});
        // bytes is a member, so the data lives as long as the stream opened over it.
        in.open(bytes.data(), (long)bytes.size());
        // The static pointer has to be switched before getSFIBlock reads. That call takes the
        // first field, 0xA8AF, which leaves 0xA9AF as the next one for the caller.
        zorParser::pmIOStream = &in;
        zorGlobalDSPool::getSingleton()->getOverlayParser()->getSFIBlock();
    }
    void TearDown() override
    {
        // The stream in dies with the fixture and must not be left in the static pointer, so the
        // document parser gets its own stream back.
        zorParser::pmIOStream = shared;
        vmrTempDirTest::TearDown();
    }
    // The smallest overlay: a begin field with the name in EBCDIC and an end field. The names
    // passed in are padded to eight characters.
    static vmrBytes overlayFile(const char* name)
    {
        return vmrJoin({vmrField(0xA8DF, vmrEbcdic(name)), vmrField(0xA9DF)});
    }
    // Returns null when nothing was found, since a dynamic_cast of null stays null. The caller
    // deletes the overlay.
    zorResOverlay* load(const char* name)
    {
        zorRes* r = zorGlobalDSPool::getSingleton()->getOverlayParser()->parse(name, zorResParser::PROCESS_LEVEL,
                                                                            nullptr);
        return dynamic_cast<zorResOverlay*>(r);
    }
};
} // namespace

TEST_F(zorResParserTest, MissingResourceLeavesTheCallerAsItWas)
{
    zorStructuredField* before = in.getCurrentSFIBlock();
    EXPECT_EQ(nullptr, load("OVL1"));
    EXPECT_NE(std::string::npos, console.text().find("E058: Resource (OVL1) not found"));
    EXPECT_EQ(&in, zorParser::pmIOStream);
    // The same block with the same type shows that the failed lookup read nothing from the
    // caller's stream.
    EXPECT_EQ(before, in.getCurrentSFIBlock());
    EXPECT_EQ(0xA8AFu, in.getCurrentSFIBlock()->getSFTypeID());
}

TEST_F(zorResParserTest, InputFolderSearchedLast)
{
    ASSERT_TRUE(vmrWriteFile(input + "OVL1.afp", overlayFile("OTHER   ")));
    // The input folder is taken from the document's file name. The library and resource folders
    // are empty here, so the overlay can be found in this folder alone.
    zorGlobalDSPool::getSingleton()->getModcaParser()->setFileName((input + "doc.afp").c_str());
    zorResOverlay* o = load("OVL1");
    ASSERT_NE(nullptr, o);
    EXPECT_STREQ("OVL1", o->getName()); // the requested name, not the BMO's
    EXPECT_NE(std::string::npos, console.text().find("Loading resource file " + input + "OVL1.afp"));
    // The caller reads on where it stopped.
    EXPECT_EQ(&in, zorParser::pmIOStream);
    EXPECT_EQ(0xA9AFu, zorGlobalDSPool::getSingleton()->getOverlayParser()->getSFIBlock()->getSFTypeID());
    delete o;
}

TEST_F(zorResParserTest, ConfiguredExtensionFallsBackToProbe)
{
    zorGlobalDSPool::getSingleton()->getIni()->setOverLayExtension("OVL");
    // No file has the configured extension, so the lookup probes for other names. It ignores case,
    // and ovl1x.dat must not be taken for OVL1 just because it begins the same way.
    ASSERT_TRUE(vmrWriteFile(library + "ovl1x.dat", overlayFile("X       ")));
    ASSERT_TRUE(vmrWriteFile(library + "ovl1.dat", overlayFile("OVL1    ")));
    zorResOverlay* o = load("OVL1");
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(library + "ovl1.dat", o->getPhysicalName());
    delete o;
}

TEST_F(zorResParserTest, CandidateThatIsNotAfpDoesNotHideTheResource)
{
    // This file matches the name exactly but does not hold AFP data. The lookup has to go on to
    // OVL1.bak instead of giving up.
    ASSERT_TRUE(vmrWriteFile(library + "OVL1", vmrBytes{'n', 'o', 't', ' ', 'A', 'F', 'P'}));
    ASSERT_TRUE(vmrWriteFile(library + "OVL1.bak", overlayFile("OVL1    ")));
    zorResOverlay* o = load("OVL1");
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(library + "OVL1.bak", o->getPhysicalName());
    delete o;
}

TEST_F(zorResParserTest, NamesFromThePrintFileAreNoPaths)
{
    // Both files are bait: "../OVL1" would reach the one above the library folder, and the two
    // wildcard names would match OVLA.afp if they were used as patterns.
    ASSERT_TRUE(vmrWriteFile(path("OVL1.afp"), overlayFile("OVL1    ")));
    ASSERT_TRUE(vmrWriteFile(library + "OVLA.afp", overlayFile("OVLA    ")));
    for (const char* name : {"../OVL1", "OVL*", "OVL?"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, load(name));
    }
}

TEST_F(zorResParserTest, InvalidFoldersWarnAndFallBack)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Neither folder is created. Each one gets its own warning, and the overlay is then found
    // through the resource path.
    ini->setOverlayPathList((path("none1") + "/," + path("none2") + "/").c_str());
    ASSERT_TRUE(vmrWriteFile(resources + "OVL1.afp", overlayFile("OVL1    ")));
    zorResOverlay* o = load("OVL1");
    ASSERT_NE(nullptr, o);
    std::string text = console.text();
    EXPECT_NE(std::string::npos, text.find("Warning! Overlay path (" + path("none1") + "/) is not valid"));
    EXPECT_NE(std::string::npos, text.find("Warning! Overlay path (" + path("none2") + "/) is not valid"));
    delete o;
}

TEST_F(zorResParserTest, FtpLocationEndsTheLookup)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    zorFTPLogicalLocation* ftp = new zorFTPLogicalLocation();
    ftp->setName("FTP1");
    ftp->setHostName("host");
    // The location is not deleted here after it has been handed to the ini object.
    ini->addLogicalLocation(ftp);
    // A leading @ refers to a logical location by its name, so the first entry stands for FTP1 and
    // not for a folder.
    ini->setOverlayPathList(("@FTP1," + library).c_str());
    // A later folder holds the overlay, but the lookup never gets there.
    ASSERT_TRUE(vmrWriteFile(library + "OVL1.afp", overlayFile("OVL1    ")));
    EXPECT_EQ(nullptr, load("OVL1"));
    EXPECT_NE(std::string::npos, console.text().find("E198: Null FTP Connection."));
    // The caller's stream is back in place after this failure as well.
    EXPECT_EQ(&in, zorParser::pmIOStream);
}
