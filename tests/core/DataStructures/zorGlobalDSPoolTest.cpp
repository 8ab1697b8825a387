/*
 * Tests the process-wide registry that holds one object per kind, builds many of them on first
 * request and deletes them all with itself. Much of the work concerns destruction: held objects
 * call back into the registry from their destructors, so helper types count their own deaths and
 * log what the registry answered at that moment. The fixture gives each test an empty registry and
 * cleared counters. Further tests cover the choice of the mixed-mode parser, font and stream
 * lookup by name, and the staging of output files until a commit gives them their final name.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Logger.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "Spool.h"
#include "zorCoordinateSystem.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorException.h"
#include "zorIni.h"
#include "zorIOStream.h"
#include "zorLogicalLocation.h"
#include "zorMMDASADataParser.h"
#include "zorMMDMachineCodeDataParser.h"
#include "zorMMDSiemensMachineCodeDataParser.h"
#include "zorModcaParser.h"
#include "zorOpensslHandler.h"
#include "zorSpoolFileType.h"

namespace {

typedef zorGlobalDSPool Pool;

// Every kind that names a slot.
const Pool::zorDSType kAllKinds[] = {
    Pool::DS_INI, Pool::DS_LOGSTREAM, Pool::DS_GLOBALRES, Pool::DS_GLOBALAFPINDEX,
    Pool::DS_GLOBALNOP, Pool::DS_GLOBALZFM, Pool::DS_RESOURCENAMEMAPPER, Pool::DS_INDEXFILE,
    Pool::DS_PAGEOFFSET, Pool::DS_COORDINATESYSTEM, Pool::DS_MAPPINGDEF, Pool::DS_GCGID2UNICODEDEF,
    Pool::DS_ARRAYFONTMAPPER, Pool::DS_FILEFONTMAPPER, Pool::DS_AFPLIBRESOURCESPOOL,
    Pool::DS_AEGPARSER, Pool::DS_CHARSETPARSER, Pool::DS_CODEPAGEPARSER, Pool::DS_CODEDFONTPARSER,
    Pool::DS_FORMDEFPARSER, Pool::DS_IMIMAGEPARSER, Pool::DS_IOCAPARSER, Pool::DS_MODCAPARSER,
    Pool::DS_GOCAPARSER, Pool::DS_OBJECTCONTAINERPARSER, Pool::DS_OVERLAYPARSER,
    Pool::DS_PSEGPARSER, Pool::DS_PAGEPARSER, Pool::DS_PRESENTATIONTEXTPARSER,
    Pool::DS_RESGROUPPARSER, Pool::DS_DOCUMENTINDEXPARSER, Pool::DS_TIFFPARSER,
    Pool::DS_TRIPLETPARSER, Pool::DS_BARCODEPARSER, Pool::DS_PAGETEXTLIST,
    Pool::DS_CODE128BARCODEIMPLEMENTOR, Pool::DS_2DDATAMATRIXBARCODEIMPLEMENTOR,
    Pool::DS_CODE39BARCODEIMPLEMENTOR, Pool::DS_PDFDOCUMENTPARSER, Pool::DS_RASTERDOCUMENTPARSER,
    Pool::DS_PAGEDEFPARSER, Pool::DS_MMDDOCUMENTPARSER, Pool::DS_OPENSSLHANDLER,
};

// Records, in order, what happened while the registry deleted its objects.
std::vector<std::string> events;

// Stands in for the GOCA parser so that its deletion can be counted and placed in time. The event
// text also records whether the slot was still marked as held during the destructor.
struct CountingGoca : zorGocaParser {
    static int deaths;
    ~CountingGoca() override
    {
        ++deaths;
        // A held object's destructor still finds its own kind in the registry.
        events.push_back(std::string("goca, own kind held: ") +
                         (Pool::getSingleton()->isInstanceCreated(Pool::DS_GOCAPARSER) ? "yes" : "no"));
    }
};
int CountingGoca::deaths = 0;

// Runs late in the destruction (after the option model and the log) and asks
// for both again, as log-writing destructors do.
struct AskingSpool : zor::afp::Spool {
    static int deaths;
    // Asks the registry for two objects while dying. During the registry's own destruction both
    // answers must be null: building them again at that point would leave objects that nothing
    // deletes.
    ~AskingSpool() override
    {
        ++deaths;
        // Has to return the registry that is being destroyed, not start a second one; the
        // destruction test checks afterwards that no registry exists.
        Pool* pool = Pool::getSingleton();
        events.push_back(std::string("spool, ini ") + (pool->getIni() ? "built" : "null") + ", log " +
                         (pool->getLogStream() ? "built" : "null"));
    }
};
int AskingSpool::deaths = 0;

// Loggers have no kind in the list above, so their deletion can't be seen through
// isInstanceCreated; the counter shows it instead.
struct CountingFileLogger : zor::FileLogger {
    static int deaths;
    ~CountingFileLogger() override { ++deaths; }
};
int CountingFileLogger::deaths = 0;

// The smallest usable font representation: an identifier, which may be null, and a fixed type.
struct NamedRep : zorFontRepresentation {
    explicit NamedRep(const char* id) { setUniqueId(id); }
    ZOR_REP_TYPE getType() override { return ZOR_REP_TYPE3; }
};

class zorGlobalDSPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // getSingleton builds a registry if there is none, so this delete has an object either
        // way. It comes before the resets because deleting a leftover registry can run the
        // counting destructors and add events.
        delete Pool::getSingleton();
        events.clear();
        CountingGoca::deaths = 0;
        AskingSpool::deaths = 0;
        CountingFileLogger::deaths = 0;
    }
    void TearDown() override
    {
        // The test may have deleted the registry itself; asking first avoids building another one
        // here.
        if (Pool::hasSingleton())
            delete Pool::getSingleton();
    }
};

TEST_F(zorGlobalDSPoolTest, OneRegistryUntilDeletedThenAFreshOne)
{
    Pool* first = Pool::getSingleton();
    EXPECT_EQ(first, Pool::getSingleton());
    // Fills slots in the first registry, so that an object carried over to the second would be
    // noticed.
    first->getIni();
    first->getCoordinateSystem();
    EXPECT_TRUE(first->isInstanceCreated(Pool::DS_INI));
    delete first;
    EXPECT_FALSE(Pool::hasSingleton());

    Pool* second = Pool::getSingleton();
    // Only isInstanceCreated is used for this check, because calling a getter would fill the slot
    // being examined.
    for (Pool::zorDSType kind : kAllKinds)
        EXPECT_FALSE(second->isInstanceCreated(kind)) << "kind " << kind;
    // These two getters only report what was handed in; they build no logger.
    EXPECT_EQ(nullptr, second->getAFPLibFileLogger());
    EXPECT_EQ(nullptr, second->getAFPLibConsoleLogger());
}

TEST_F(zorGlobalDSPoolTest, GettersBuildOnceAndHoldTheObject)
{
    Pool* pool = Pool::getSingleton();
    zorModcaParser* modca = pool->getModcaParser();
    ASSERT_NE(nullptr, modca);
    EXPECT_EQ(modca, pool->getModcaParser());
    EXPECT_TRUE(pool->isInstanceCreated(Pool::DS_MODCAPARSER));
    // The parsers' constructors fetch the log, and the log the option model.
    EXPECT_TRUE(pool->isInstanceCreated(Pool::DS_LOGSTREAM));
    EXPECT_TRUE(pool->isInstanceCreated(Pool::DS_INI));

    zorOpensslHandler* ssl = pool->getOpensslHandler();
    ASSERT_NE(nullptr, ssl);
    // Needs the OpenSSL library to be loadable on the machine that runs the tests.
    EXPECT_TRUE(ssl->isLoaded());
    EXPECT_EQ(ssl, pool->getOpensslHandler());
}

TEST_F(zorGlobalDSPoolTest, OptionModelRebuiltAfterDeleteHoldsOnlyDefaults)
{
    Pool* pool = Pool::getSingleton();
    // The changed flag marks the old object. Comparing addresses would prove little, since the new
    // object may be placed where the old one was.
    pool->getIni()->setQuiet(true);
    pool->deleteInstance(Pool::DS_INI);
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_INI));
    EXPECT_FALSE(pool->getIni()->isQuiet());
}

TEST_F(zorGlobalDSPoolTest, ValuesThatNameNoObjectAreIgnored)
{
    Pool* pool = Pool::getSingleton();
    pool->getIni();
    // None of these numbers names a slot, including the negative and the large ones. Both calls
    // must check the value before using it to reach a slot, and the option model built above must
    // survive all the deletes.
    const int noKinds[] = {0, 2, 35, 38, 46, 47, 49, -1, 64, 1000};
    for (int value : noKinds) {
        Pool::zorDSType kind = static_cast<Pool::zorDSType>(value);
        EXPECT_FALSE(pool->isInstanceCreated(kind)) << value;
        pool->deleteInstance(kind);
    }
    EXPECT_TRUE(pool->isInstanceCreated(Pool::DS_INI));
    pool->deleteInstance(Pool::DS_PAGEOFFSET); // empty slot: nothing
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_PAGEOFFSET));
}

TEST_F(zorGlobalDSPoolTest, SettersReplaceDeleteAndKeepTheSameObject)
{
    Pool* pool = Pool::getSingleton();
    // The registry owns what it is handed. The death count goes 0 after the same object is set
    // again, 1 after the second object replaces the first, and 2 after null.
    CountingGoca* first = new CountingGoca();
    pool->setGOCAParser(first);
    EXPECT_EQ(first, pool->getGOCAParser());

    // Handing in the object already held keeps it alive and held.
    pool->setGOCAParser(first);
    EXPECT_EQ(0, CountingGoca::deaths);
    EXPECT_EQ(first, pool->getGOCAParser());

    // A new object replaces the old one, which is deleted first.
    CountingGoca* second = new CountingGoca();
    pool->setGOCAParser(second);
    EXPECT_EQ(1, CountingGoca::deaths);
    EXPECT_EQ(second, pool->getGOCAParser());

    // Null deletes the held object and leaves the slot empty.
    pool->setGOCAParser(nullptr);
    EXPECT_EQ(2, CountingGoca::deaths);
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_GOCAPARSER));
}

TEST_F(zorGlobalDSPoolTest, AfpWriterObjectsAreOnlyHandedIn)
{
    Pool* pool = Pool::getSingleton();
    // Unlike the getters that build, this one returns null for an empty slot and leaves it empty;
    // the object has to come from outside.
    EXPECT_EQ(nullptr, pool->getAFPLibResourceSpool());
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_AFPLIBRESOURCESPOOL));
    AskingSpool* spool = new AskingSpool();
    pool->setAFPLibResourceSpool(spool);
    EXPECT_EQ(spool, pool->getAFPLibResourceSpool());
    // The registry is alive here, so the spool's destructor gets real answers to its two
    // questions, and the option model and the log are built if they were not there. Only the death
    // count is compared in this test.
    pool->deleteInstance(Pool::DS_AFPLIBRESOURCESPOOL);
    EXPECT_EQ(1, AskingSpool::deaths);
    EXPECT_EQ(nullptr, pool->getAFPLibResourceSpool());

    // Goes with the registry itself, since there is no kind by which to delete a file logger.
    pool->setAFPLibFileLogger(new CountingFileLogger());
    delete pool;
    EXPECT_EQ(1, CountingFileLogger::deaths);
}

TEST_F(zorGlobalDSPoolTest, DestructionDeletesEveryObjectOnceDespiteCallBacks)
{
    Pool* pool = Pool::getSingleton();
    // Build every slot that a getter builds; the document and AFP parsers'
    // destructors delete other kinds (GOCA, triplet parser, coordinate
    // system, font mappers, resource pool...) through the registry.
    pool->getIni()->addSectionLoaded(4);
    // Handed in before the MO:DCA parser is built, so that the object this parser deletes from its
    // destructor is the counting one.
    pool->setGOCAParser(new CountingGoca());
    pool->getLogStream();
    pool->getCoordinateSystem();
    pool->getIndexFile();
    pool->getPageDefParser();
    pool->getTiffParser();
    pool->getGlobalRes();
    pool->getGlobalNOP();
    pool->getGlobalAFPIndex();
    pool->getGlobalZFM();
    pool->getResourceNameMapper();
    pool->getPageOffset();
    pool->getMappingDef();
    pool->getGCGID2UnicodeDef();
    pool->getArrayFontMapper();
    pool->getFileFontMapper();
    pool->getAEGParser();
    pool->getCharSetParser();
    pool->getCodePageParser();
    pool->getCodedFontParser();
    pool->getFormDefParser();
    pool->getImImageParser();
    pool->getIocaParser();
    pool->getModcaParser();
    pool->getObjectContainerParser();
    pool->getOverlayParser();
    pool->getPSEGParser();
    pool->getPageParser();
    pool->getPresentationTextParser();
    pool->getResGroupParser();
    pool->getDocumentIndexParser();
    pool->getTripletParser();
    pool->getBarcodeParser();
    pool->getPageTextList();
    pool->getCODE128BarcodeImplementor();
    pool->getCODE39BarcodeImplementor();
    pool->get2DDataMatrixBarcodeImplementor();
    pool->getPDFDocumentParser();
    // Gives a parser only because section 4 was marked as loaded at the start of this test;
    // without that step the getter returns null and this slot would stay empty.
    ASSERT_NE(nullptr, pool->getMMDDocumentParser());
    pool->getRASTERDocumentParser();
    // The spool and the two loggers are not built by a getter, so the test supplies them to have
    // their deletion covered as well.
    pool->setAFPLibResourceSpool(new AskingSpool());
    pool->setAFPLibFileLogger(new CountingFileLogger());
    pool->setAFPLibConsoleLogger(new zor::ConsoleLogger());
    pool->getOpensslHandler();
    // Font representations are kept in a list of their own, outside the kinds, and have to be
    // freed with the registry too.
    pool->addFontRep(new NamedRep("F1"));
    // Confirms that each slot is filled before the delete. An empty slot would let the test pass
    // without trying that object's destruction.
    for (Pool::zorDSType kind : kAllKinds)
        EXPECT_TRUE(pool->isInstanceCreated(kind)) << "kind " << kind;

    delete pool; // the sanitizer build reports any double delete or leak

    EXPECT_FALSE(Pool::hasSingleton());
    // A count of 1 rules out both failures: 0 would be an object left behind, 2 one deleted by a
    // parser and once more by the registry.
    EXPECT_EQ(1, CountingGoca::deaths);
    EXPECT_EQ(1, AskingSpool::deaths);
    EXPECT_EQ(1, CountingFileLogger::deaths);
    // The MO:DCA parser deleted the GOCA parser while its slot still held
    // it; nothing was built again once the option model and log were gone.
    EXPECT_EQ((std::vector<std::string>{"goca, own kind held: yes", "spool, ini null, log null"}), events);
    // The call-backs built no registry of their own.
    EXPECT_FALSE(Pool::hasSingleton());
}

TEST_F(zorGlobalDSPoolTest, DeleteByKindRunsTheCallBacksOfTheDeletedObject)
{
    Pool* pool = Pool::getSingleton();
    // The objects the MO:DCA parser takes down with it are set up first, together with a TIFF
    // parser as a witness that must survive.
    pool->setGOCAParser(new CountingGoca());
    pool->getPageOffset();
    pool->getModcaParser();
    pool->getTiffParser();
    pool->getCoordinateSystem();
    // Deletes one kind, yet three more slots are empty afterwards: the parser's destructor deletes
    // the GOCA parser, the page offsets and the coordinate system through the registry while that
    // call is still running.
    pool->deleteInstance(Pool::DS_MODCAPARSER);
    EXPECT_EQ(1, CountingGoca::deaths);
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_GOCAPARSER));
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_PAGEOFFSET));
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_COORDINATESYSTEM));
    EXPECT_TRUE(pool->isInstanceCreated(Pool::DS_TIFFPARSER)); // not an AFP parser
}

// The registry picks one of three parser classes from the carriage control type held in the option
// model, or returns null for types without such a parser.
TEST_F(zorGlobalDSPoolTest, MixedModeParserFollowsTheSpoolFileType)
{
    Pool* pool = Pool::getSingleton();
    zorIni* ini = pool->getIni();
    // Before the spool-file-type step nothing is built.
    EXPECT_EQ(nullptr, pool->getMMDDocumentParser());
    EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_MMDDOCUMENTPARSER));

    // From here on the getter may decide. Before this step it returned null and left the slot
    // empty, so the later call was free to build.
    ini->addSectionLoaded(4);
    struct Case {
        zorSpoolFileType::CarriageControlType type;
        const char* expected; // "ASA", "MC", "SIEMENS" or null
    };
    const Case cases[] = {
        {zorSpoolFileType::CC_NONE, "ASA"},         {zorSpoolFileType::CC_ASA, "ASA"},
        {zorSpoolFileType::CC_MACHINECODE, "MC"},   {zorSpoolFileType::CC_SIEMENS_MACHINECODE, "SIEMENS"},
        {zorSpoolFileType::CC_ASCII, nullptr},      {zorSpoolFileType::CC_SCS, nullptr},
        {zorSpoolFileType::CC_IBM1403, nullptr},    {zorSpoolFileType::CC_IBMPRINTER, nullptr},
        {zorSpoolFileType::CC_S1P, "ASA"},          {zorSpoolFileType::CC_HEXID, "ASA"},
        {zorSpoolFileType::CC_SF, "ASA"},
    };
    // No spool file type read: ASA.
    zorMMDDataParser* parser = pool->getMMDDocumentParser();
    // The cast checks the actual class, since the getter returns only the common base type.
    EXPECT_NE(nullptr, dynamic_cast<zorMMDASADataParser*>(parser));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "carriage control " << c.type);
        // A held parser is returned as it is, without another look at the file type, so it has to
        // go before each new type can take effect.
        pool->deleteInstance(Pool::DS_MMDDOCUMENTPARSER);
        zorSpoolFileType* type = new zorSpoolFileType();
        type->setType(c.type);
        // The option model takes over the new object; the test does not delete it.
        ini->setSpoolFileType(type);
        parser = pool->getMMDDocumentParser();
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, parser);
            // A null answer must not mark the slot as held, or a later call with a supported type
            // would find it taken.
            EXPECT_FALSE(pool->isInstanceCreated(Pool::DS_MMDDOCUMENTPARSER));
            continue;
        }
        // The Siemens class is tried before the plain machine code class, so an object that
        // answered to both casts would still be named by the narrower one.
        std::string kind = dynamic_cast<zorMMDSiemensMachineCodeDataParser*>(parser) ? "SIEMENS"
                           : dynamic_cast<zorMMDMachineCodeDataParser*>(parser) ? "MC"
                           : dynamic_cast<zorMMDASADataParser*>(parser)         ? "ASA"
                                                                                : "?";
        EXPECT_EQ(c.expected, kind);
        // A second call must return the parser just built and not another one.
        EXPECT_EQ(parser, pool->getMMDDocumentParser());
    }
}

TEST_F(zorGlobalDSPoolTest, FontRepresentationsFoundByIdIgnoringCase)
{
    Pool* pool = Pool::getSingleton();
    EXPECT_EQ(nullptr, pool->getFontRep("X"));
    // Two identifiers that differ only in case. The one added first wins the lookup, and the
    // second stays in the list without hiding it.
    NamedRep* first = new NamedRep("Times-Roman");
    NamedRep* twin = new NamedRep("TIMES-ROMAN");
    NamedRep* anonymous = new NamedRep(nullptr);
    pool->addFontRep(nullptr);
    pool->addFontRep(first);
    pool->addFontRep(twin);
    pool->addFontRep(anonymous);
    EXPECT_EQ(first, pool->getFontRep("times-roman"));
    EXPECT_EQ(anonymous, pool->getFontRep(""));
    EXPECT_EQ(nullptr, pool->getFontRep("Helvetica"));
    // A null key finds nothing, even though a representation with a null identifier is in the
    // list.
    EXPECT_EQ(nullptr, pool->getFontRep(nullptr));
}

TEST_F(zorGlobalDSPoolTest, NamedInputStreamsOverLogicalLocations)
{
    Pool* pool = Pool::getSingleton();
    zorDIRLogicalLocation* location = new zorDIRLogicalLocation();
    location->setName("Archive");
    location->setDirectoryName("/tmp");
    // The location is handed over to the option model, where the registry looks up names when it
    // has to build a stream.
    pool->getIni()->addLogicalLocation(location);

    EXPECT_EQ(nullptr, pool->getIOStream(nullptr));
    EXPECT_EQ(nullptr, pool->createIOStream(nullptr));
    // A name no location carries gives null every time and registers nothing.
    EXPECT_EQ(nullptr, pool->getIOStream("Elsewhere"));
    // Asked twice because a failed lookup that left an entry behind would show itself on the
    // second call.
    EXPECT_EQ(nullptr, pool->getIOStream("Elsewhere"));

    zorIOStream* stream = pool->getIOStream("archive");
    ASSERT_NE(nullptr, stream);
    // The stream carries the location's own spelling, not the one used in the request.
    EXPECT_STREQ("Archive", stream->getName());
    EXPECT_EQ(stream, pool->getIOStream("ARCHIVE")); // registered once, found ignoring case

    // createIOStream builds without registering: the caller owns the result.
    zorIOStream* unregistered = pool->createIOStream("Archive");
    ASSERT_NE(nullptr, unregistered);
    EXPECT_NE(stream, unregistered);
    // The registry does not know this stream, so the test has to free it; the registered one must
    // not be deleted here.
    delete unregistered;

    pool->addIOStream(nullptr);
    pool->deleteIOStream(nullptr);
    pool->deleteIOStream("Elsewhere");
    // Null and an unknown name changed nothing: the same object is still registered.
    EXPECT_EQ(stream, pool->getIOStream("Archive"));
    // Deleting ignores case as well. After it the earlier pointer is dead, and the next request
    // builds a new stream from the location, which is still there.
    pool->deleteIOStream("ARCHive");
    zorIOStream* again = pool->getIOStream("Archive"); // built anew
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("Archive", again->getName());
}

TEST_F(zorGlobalDSPoolTest, FtpLocationFailsWithError198AndRegistersNothing)
{
    // The system has no FTP client: building the stream raises error 198,
    // which reaches the caller; nothing is left registered.
    Pool* pool = Pool::getSingleton();
    zorFTPLogicalLocation* location = new zorFTPLogicalLocation();
    location->setName("PrintHost");
    location->setHostName("print.example.com");
    location->setUserName("spool");
    pool->getIni()->addLogicalLocation(location);
    vmrConsoleCapture console;
    // The second round shows that the first failure left nothing half built behind: a registered
    // stream would have been returned without an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Starts at 0 for each attempt, so a call that throws nothing fails the comparison with
        // 198.
        int code = 0;
        try {
            pool->getIOStream("PrintHost");
        } catch (zorException* e) {
            code = e->getErrorCode();
            delete e;
        }
        EXPECT_EQ(198, code);
    }
    EXPECT_NE(std::string::npos, console.text().find("E198"));
}

TEST_F(zorGlobalDSPoolTest, StartAndEndTime)
{
    Pool* pool = Pool::getSingleton();
    EXPECT_EQ(0, pool->getStartTime());
    pool->setStartTime(1700000000LL);
    // Larger than 2147483647, the highest signed 32-bit value, so the times must be kept in a
    // wider type.
    pool->setEndTime(4102444800LL); // beyond 2038
    EXPECT_EQ(1700000000LL, pool->getStartTime());
    EXPECT_EQ(4102444800LL, pool->getEndTime());
}

// With exclusive names (the web service's runs, and -u) a finished file
// takes its name only where no file has it; without them the name is
// replaced whole, as a second run of the program replaces its file. A name
// the run gave a file before is never taken by a second one, and a staged
// file that is gone is a failure, never a run without its file. The same
// for files staged without a name and under hidden names.
TEST_F(zorGlobalDSPoolTest, ExclusiveNamesNeverReplaceAFileTheRunDidNotWrite)
{
    char folder[] = "/tmp/vmrPoolNames.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    // Reads a whole file in binary mode; one that can't be opened reads as empty text.
    auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Counts names that start with a dot, leaving out the two directory entries "." and "..". If
    // the folder can't be opened the loop does not run and the count is 0.
    auto hiddenFiles = [&]() {
        int n = 0;
        DIR* d = opendir(folder);
        while (dirent* e = d != nullptr ? readdir(d) : nullptr)
            n += e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
        if (d != nullptr)
            closedir(d);
        return n;
    };
    // What happens to the staged file before the commit: it is written, written and then removed,
    // or not even opened.
    enum Staged { WRITTEN, GONE, NEVER_OPENED };
    // One row is one starting situation with its expected result. The error and repeated fields
    // are compared only when the commit is expected to fail.
    struct Case {
        const char* what;
        bool exclusive;
        bool otherFileThere; // another writer's file holds the name
        bool ownFileThere;   // the run gave the name to a file before
        Staged staged;
        bool committed;
        int error;
        bool repeated;
        const char* left; // the file under the name afterwards, null: none
    } cases[] = {
        {"free name", true, false, false, WRITTEN, true, 0, false, "new"},
        {"another's file", true, true, false, WRITTEN, false, EEXIST, false, "other's"},
        {"the run's own earlier file", true, false, true, WRITTEN, false, EEXIST, true, "first"},
        {"the run's own earlier file, names not exclusive", false, false, true, WRITTEN, false, EEXIST, true,
         "first"},
        {"another's file, names not exclusive", false, true, false, WRITTEN, true, 0, false, "new"},
        {"a staged file gone before its name", false, false, false, GONE, false, ENOENT, false, nullptr},
        {"a staged file gone, names exclusive", true, false, false, GONE, false, ENOENT, false, nullptr},
        {"a staged file never opened", false, false, false, NEVER_OPENED, true, 0, false, nullptr},
        {"a staged file never opened, the run's own earlier file", false, false, true, NEVER_OPENED, true, 0, false,
         "first"},
    };
    for (const bool unnamed : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? " (unnamed)" : " (hidden name)"));
            // A file without a name cannot go before it is linked.
            if (unnamed && c.staged == GONE)
                continue;
            // The registry remembers the names it gave out, so each case needs a new one;
            // otherwise out.txt would count as the run's own name from the second case on.
            delete Pool::getSingleton();
            // Set while no registry exists and before the next one is built; the setting belongs
            // to the class, not to one registry.
            Pool::setExclusiveNames(c.exclusive);
            Pool* pool = Pool::getSingleton();
            pool->setUnnamedStaging(unnamed);
            const std::string name = std::string(folder) + "/out.txt";
            // Clears what the previous case left under the name; on the first round there is
            // nothing to remove and the result does not matter.
            unlink(name.c_str());
            if (c.otherFileThere)
                std::ofstream(name) << "other's";
            if (c.ownFileThere) {
                // Goes through staging and commit, because only then does the registry know the
                // name as its own. Writing the file directly, as for the other writer above, would
                // not have that effect.
                std::ofstream(pool->stageOutputFile(name.c_str())) << "first";
                ASSERT_TRUE(pool->commitOutputFile(name.c_str()));
            }
            const std::string staged = pool->stageOutputFile(name.c_str());
            // The prefix is 14 characters long. An unnamed file is reached through its open
            // descriptor, while a hidden file has an ordinary path in the folder.
            EXPECT_EQ(unnamed, staged.compare(0, 14, "/proc/self/fd/") == 0) << staged;
            // The temporary stream is closed at the end of the statement, so the text is complete
            // in the file before the commit.
            if (c.staged != NEVER_OPENED)
                std::ofstream(staged) << "new";
            if (c.staged == GONE)
                ASSERT_EQ(0, unlink(staged.c_str()));
            // Cleared so that the value compared below comes from the commit and not from an
            // earlier call.
            errno = 0;
            EXPECT_EQ(c.committed, pool->commitOutputFile(name.c_str()));
            if (!c.committed) {
                EXPECT_EQ(c.error, errno);
                // EEXIST alone does not tell the two refusals apart. This flag is true when the
                // run itself used the name before and false when another writer's file is in the
                // way.
                EXPECT_EQ(c.repeated, pool->isNameRepeated());
            }
            // For a staged file that was not opened the commit succeeds but creates nothing: the
            // name stays absent, or keeps the earlier text "first".
            if (c.left != nullptr)
                EXPECT_EQ(c.left, text(name));
            else
                EXPECT_NE(0, access(name.c_str(), F_OK));
            // A refused file leaves no hidden file behind.
            EXPECT_EQ(0, hiddenFiles());
        }
    // The setting outlives the registry, so it has to be put back by hand or it would reach the
    // tests that run later.
    Pool::setExclusiveNames(false);
    delete Pool::getSingleton();
    vmrRemoveTree(folder);
}

TEST_F(zorGlobalDSPoolTest, DeletingARegistryBuiltOnlyForThatHasNoOtherEffect)
{
    // The fixture has just removed the registry, so this call builds one for no other purpose than
    // to delete it again.
    delete Pool::getSingleton();
    EXPECT_FALSE(Pool::hasSingleton());
}

} // namespace

// Each kind names the slot its getter fills: building through the getter
// makes the kind held, and deleting the kind empties that very slot.
TEST_F(zorGlobalDSPoolTest, EveryKindNamesTheSlotOfItsGetter)
{
    // Pairs a kind with a function that calls its getter. The result is a plain void pointer so
    // that getters with different return types fit one table.
    struct Case {
        Pool::zorDSType kind;
        void* (*get)(Pool*);
    };
// The lambda captures nothing, which is what lets it turn into the plain function pointer stored
// in the table.
#define VMR_SLOT(kind, getter) {Pool::kind, [](Pool* p) -> void* { return p->getter(); }}
    // The mixed-mode parser and the AFP resource spool are left out: on a fresh registry their
    // getters return null, which the loop below would count as a failure.
    const Case cases[] = {
        VMR_SLOT(DS_INI, getIni),
        VMR_SLOT(DS_LOGSTREAM, getLogStream),
        VMR_SLOT(DS_COORDINATESYSTEM, getCoordinateSystem),
        VMR_SLOT(DS_INDEXFILE, getIndexFile),
        VMR_SLOT(DS_PAGEDEFPARSER, getPageDefParser),
        VMR_SLOT(DS_TIFFPARSER, getTiffParser),
        VMR_SLOT(DS_GLOBALRES, getGlobalRes),
        VMR_SLOT(DS_GLOBALNOP, getGlobalNOP),
        VMR_SLOT(DS_GLOBALAFPINDEX, getGlobalAFPIndex),
        VMR_SLOT(DS_GLOBALZFM, getGlobalZFM),
        VMR_SLOT(DS_RESOURCENAMEMAPPER, getResourceNameMapper),
        VMR_SLOT(DS_PAGEOFFSET, getPageOffset),
        VMR_SLOT(DS_MAPPINGDEF, getMappingDef),
        VMR_SLOT(DS_GCGID2UNICODEDEF, getGCGID2UnicodeDef),
        VMR_SLOT(DS_ARRAYFONTMAPPER, getArrayFontMapper),
        VMR_SLOT(DS_FILEFONTMAPPER, getFileFontMapper),
        VMR_SLOT(DS_AEGPARSER, getAEGParser),
        VMR_SLOT(DS_CHARSETPARSER, getCharSetParser),
        VMR_SLOT(DS_CODEPAGEPARSER, getCodePageParser),
        VMR_SLOT(DS_CODEDFONTPARSER, getCodedFontParser),
        VMR_SLOT(DS_FORMDEFPARSER, getFormDefParser),
        VMR_SLOT(DS_IMIMAGEPARSER, getImImageParser),
        VMR_SLOT(DS_IOCAPARSER, getIocaParser),
        VMR_SLOT(DS_MODCAPARSER, getModcaParser),
        VMR_SLOT(DS_GOCAPARSER, getGOCAParser),
        VMR_SLOT(DS_OBJECTCONTAINERPARSER, getObjectContainerParser),
        VMR_SLOT(DS_OVERLAYPARSER, getOverlayParser),
        VMR_SLOT(DS_PSEGPARSER, getPSEGParser),
        VMR_SLOT(DS_PAGEPARSER, getPageParser),
        VMR_SLOT(DS_PRESENTATIONTEXTPARSER, getPresentationTextParser),
        VMR_SLOT(DS_RESGROUPPARSER, getResGroupParser),
        VMR_SLOT(DS_DOCUMENTINDEXPARSER, getDocumentIndexParser),
        VMR_SLOT(DS_TRIPLETPARSER, getTripletParser),
        VMR_SLOT(DS_BARCODEPARSER, getBarcodeParser),
        VMR_SLOT(DS_PAGETEXTLIST, getPageTextList),
        VMR_SLOT(DS_CODE128BARCODEIMPLEMENTOR, getCODE128BarcodeImplementor),
        VMR_SLOT(DS_CODE39BARCODEIMPLEMENTOR, getCODE39BarcodeImplementor),
        VMR_SLOT(DS_2DDATAMATRIXBARCODEIMPLEMENTOR, get2DDataMatrixBarcodeImplementor),
        VMR_SLOT(DS_PDFDOCUMENTPARSER, getPDFDocumentParser),
        VMR_SLOT(DS_RASTERDOCUMENTPARSER, getRASTERDocumentParser),
        VMR_SLOT(DS_OPENSSLHANDLER, getOpensslHandler),
    };
#undef VMR_SLOT
    for (const Case& c : cases) {
        // A fresh registry for each row, because building one object can fill other slots too, as
        // the parsers do with the log and the option model. A slot filled by an earlier row would
        // prove nothing.
        delete Pool::getSingleton();
        Pool* pool = Pool::getSingleton();
        void* object = c.get(pool);
        ASSERT_NE(nullptr, object) << "kind " << c.kind;
        EXPECT_TRUE(pool->isInstanceCreated(c.kind)) << "kind " << c.kind;
        // If the kind named a different slot, the object just built would stay where it is and the
        // check after this line would still find it held.
        pool->deleteInstance(c.kind);
        EXPECT_FALSE(pool->isInstanceCreated(c.kind)) << "kind " << c.kind;
        // The getter finds its slot empty and builds again.
        EXPECT_NE(nullptr, c.get(pool)) << "kind " << c.kind;
        EXPECT_TRUE(pool->isInstanceCreated(c.kind)) << "kind " << c.kind;
    }
}
