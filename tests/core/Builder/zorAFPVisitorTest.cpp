// AFP output: the document, spool and page flow, read back by the core's
// structured-field reader and by FOP's parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

#include "DataPool.h"
#include "Logger.h"
#include "vmrAfpWalk.h"
#include "vmrTestSupport.h"
#include "zorAFPVisitor.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMediumMap.h"
#include "zorNOP.h"
#include "zorPtocaPage.h"
#include "zorUtils.h"

namespace {

// Field ids as the three bytes stand in a file. The middle byte tells the role, A8 for a begin and
// A9 for an end, and the last byte the kind of object, so D3A8AD and D3A9AD open and close the
// same thing.
const unsigned BDT = 0xD3A8A8, EDT = 0xD3A9A8, BNG = 0xD3A8AD, ENG = 0xD3A9AD, BPG = 0xD3A8AF, EPG = 0xD3A9AF,
               NOP = 0xD3EEEE, IMM = 0xD3ABCC, BFM = 0xD3A8CD, BMM = 0xD3A8CC;

// Gives an empty vector when the file cannot be opened, so callers notice a missing file only by
// their later counts or size checks.
vmrBytes readBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return vmrBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The data of every field of the given id, each with its X'5A' checked.
std::vector<vmrBytes> dataOf(const vmrBytes& bytes, unsigned id)
{
    // A field is X'5A', a two-byte length, a three-byte id, three more bytes, then the data. The
    // length counts everything but the X'5A': a length of 16 means 8 data bytes, and the next
    // field starts 17 bytes on.
    std::vector<vmrBytes> out;
    for (size_t i = 0; i + 9 <= bytes.size();) {
        EXPECT_EQ(0x5A, bytes[i]) << "at " << i;
        size_t length = (bytes[i + 1] << 8) | bytes[i + 2];
        // EXPECT_EQ only records a failure and goes on, so the loop must stop by itself. A length
        // under 8 would put the start of the data behind its end, and one past the buffer would
        // read outside it.
        if (bytes[i] != 0x5A || length < 8 || i + 1 + length > bytes.size())
            break;
        unsigned field = (bytes[i + 3] << 16) | (bytes[i + 4] << 8) | bytes[i + 5];
        // A field with a length of 8 has no data but still adds an empty entry, so the size of the
        // result is the number of such fields.
        if (field == id)
            out.emplace_back(bytes.begin() + i + 9, bytes.begin() + i + 1 + length);
        i += 1 + length;
    }
    return out;
}

// Converts byte for byte, so positions in the result are positions in the field's data. Callers
// cut names out of it with substr, as a name may be followed by padding or further data.
std::string ascii(const vmrBytes& ebcdic)
{
    std::string out;
    for (unsigned char c : ebcdic)
        out += static_cast<char>(zorUtils::toAscii[c]);
    return out;
}

// The settings belong to the process-wide pool, not to a visitor. Tests change them before they
// construct the visitor that is to see them.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// The caller owns the page. A null group makes a page outside any named page group. The usual 2040
// x 2640 at 240 units per inch is 8.5 x 11 inches.
zorPtocaPage* makePage(const char* name, const char* group, int64_t w, int64_t h, unsigned short r)
{
    auto* page = new zorPtocaPage();
    page->setName(name);
    page->setPageGroupName(group);
    page->setSize(w, h);
    page->setResolution(r);
    return page;
}

// Keeps the order of the stream, so that callers can check which field comes first and last.
std::vector<unsigned> ids(const vmrWalk& walk)
{
    std::vector<unsigned> out;
    for (const vmrWalkedField& f : walk.fields)
        out.push_back(f.id);
    return out;
}

long countOf(const std::vector<unsigned>& list, unsigned id)
{
    long n = 0;
    for (unsigned v : list)
        n += v == id;
    return n;
}

class AFPVisitorTest : public vmrTempDirTest {
protected:
    // Writes the pages (each a name and a page group) as one document through
    // memory output and returns the bytes handed over at cleanup.
    vmrBytes writePages(const std::vector<std::pair<const char*, const char*>>& pages, int documents = 1)
    {
        // Set on every call, so a test of file output cannot go through this helper and drives a
        // visitor of its own.
        settings()->setMemoryOutputStream(true);
        zorAFPVisitor visitor;
        // The documents live until the function returns, past cleanup(), whereas each page is
        // freed right after its finalizePage().
        std::vector<std::unique_ptr<zorDocument>> docs;
        for (int d = 0; d < documents; d++) {
            docs.emplace_back(new zorDocument("DOC1", 1));
            // Success is 0 here, unlike zorASCIIVisitor::initializeDoc, which returns 1. The
            // checks are EXPECT_ because ASSERT_ can only be used in functions that return void.
            EXPECT_EQ(0, visitor.initializeDoc(docs.back().get()));
            EXPECT_TRUE(visitor.isInitialized());
            for (const auto& p : pages) {
                std::unique_ptr<zorPtocaPage> page(makePage(p.first, p.second, 2040, 2640, 240));
                visitor.initializePage(page.get());
                EXPECT_NE(nullptr, visitor.getAFPPage());
                visitor.finalizePage();
                EXPECT_EQ(nullptr, visitor.getAFPPage());
            }
            // This does not close the AFP document: a further initializeDoc() before cleanup()
            // goes on in the same one, and the end field is written once.
            visitor.finalizeDoc();
        }
        // Ends whatever is still open and hands over the output, so the buffer is fetched only
        // after this call.
        visitor.cleanup();
        EXPECT_FALSE(visitor.isInitialized());
        EXPECT_EQ(nullptr, visitor.getSpool());
        EXPECT_EQ(nullptr, visitor.getAFPDocument());
        EXPECT_EQ(nullptr, visitor.getPageGroup());
        // The buffer is the caller's, as the kernel takes it.
        char* buffer = visitor.getOutputBuffer();
        const unsigned char* data = reinterpret_cast<const unsigned char*>(buffer);
        // The bytes are copied before the buffer is deleted. A null buffer gives an empty vector,
        // and deleting null does nothing.
        vmrBytes bytes = data == nullptr ? vmrBytes() : vmrBytes(data, data + visitor.getOutputBufferLength());
        delete[] buffer;
        return bytes;
    }
};

TEST_F(AFPVisitorTest, PagesAndGroupsReadBackByBothReaders)
{
    // Four pages but two groups: P1 and P2 share the first, P3 has the second, and P4 with its
    // null group adds none.
    vmrBytes bytes = writePages({{"P1", "G1"}, {"P2", "g1"}, {"P3", "G2"}, {"P4", nullptr}});
    ASSERT_FALSE(bytes.empty());
    vmrWalk core = vmrWalkWithReader(bytes);
    EXPECT_EQ("", core.error);
    std::vector<unsigned> list = ids(core);
    // front() and back() on an empty vector are undefined, so the test has to stop here if nothing
    // was read.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(BDT, list.front());
    EXPECT_EQ(EDT, list.back());
    EXPECT_EQ(4, countOf(list, BPG));
    EXPECT_EQ(4, countOf(list, EPG));
    // Group names compare without regard to case: G1 and g1 share a group.
    EXPECT_EQ(2, countOf(list, BNG));
    EXPECT_EQ(2, countOf(list, ENG));

    // Takes a list of streams and gives one walk for each; with a single stream the result is at
    // index 0.
    std::vector<vmrWalk> fop = vmrWalkWithFop({bytes}, dir);
    EXPECT_EQ("", fop[0].error);
    // The core's reader takes the comments (NOP fields) in passing.
    std::vector<vmrWalkedField> fopFields;
    for (const vmrWalkedField& f : fop[0].fields)
        if (f.id != NOP)
            fopFields.push_back(f);
    // Compares the whole fields in order, not just their ids, so both readers must agree on the
    // entire stream.
    EXPECT_EQ(core.fields, fopFields);
}

TEST_F(AFPVisitorTest, TwoDocumentsBeforeCleanupShareOneAFPDocument)
{
    // The count of 2 runs initializeDoc() to finalizeDoc() twice before the one cleanup(), each
    // time with one page: two page begins inside a single document.
    std::vector<unsigned> list = ids(vmrWalkWithReader(writePages({{"P1", nullptr}}, 2)));
    EXPECT_EQ(1, countOf(list, BDT));
    EXPECT_EQ(1, countOf(list, EDT));
    EXPECT_EQ(2, countOf(list, BPG));
}

TEST_F(AFPVisitorTest, OutputFlagsDropIntroducersAndBeginEndFields)
{
    // With the introducers off there is no X'5A' to step by, so dataOf() cannot read this output
    // and the core's reader is used instead. Page fields stay even though document and group
    // fields go.
    settings()->setAFPOutputFlags("off,off,off,off");
    vmrBytes bytes = writePages({{"P1", "G1"}});
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(0x5A, bytes[0]);
    std::vector<unsigned> list = ids(vmrWalkWithReader(bytes));
    EXPECT_EQ(0, countOf(list, BDT));
    EXPECT_EQ(0, countOf(list, BNG));
    EXPECT_EQ(1, countOf(list, BPG));
}

TEST_F(AFPVisitorTest, ComplianceLevelAndPageOffset)
{
    // The option is compared without regard to case. Whatever is not one of the two special names,
    // null included, falls back to level 2.
    struct { const char* option; int level; } cases[] = {
        {"modcais1", 3}, {"MODCAIS2", 4}, {"modcap", 2}, {"other", 2}, {nullptr, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.level, zorAFPVisitor::complianceLevelOf(c.option)) << (c.option ? c.option : "null");

    // The level is there right after construction, before any initializeDoc(), so the setting has
    // to be made first.
    settings()->setAFPComplianceLevel("ModcaIS2");
    zorAFPVisitor visitor;
    EXPECT_EQ(4, visitor.getComplianceLevel());
    // The offset handed in is not kept: both parts read back as 0.
    visitor.setPageOffset(tagSIZE{100, 200});
    EXPECT_EQ(0, visitor.getPageOffset().cx);
    EXPECT_EQ(0, visitor.getPageOffset().cy);
    // A null document is refused by the return value, not by an exception, and leaves the visitor
    // uninitialized.
    EXPECT_EQ(-1, visitor.initializeDoc(nullptr));
    EXPECT_FALSE(visitor.isInitialized());
}

// AFP's 16-bit fields take a value truncated toward zero; one they cannot
// hold ends the run with E201 instead of being written wrapped (a rule of
// 40,000 units written as -25,536 would run the other way).
TEST_F(AFPVisitorTest, SixteenBitFieldsRefuseValuesTheyCannotHold)
{
    // The range is checked after truncation: 32767.9 becomes 32767 and fits, and -32768.5 becomes
    // -32768 and fits too. Rounding would turn both into values out of range.
    EXPECT_EQ(32767, zorAFPVisitor::toShort(32767.9));
    EXPECT_EQ(-32768, zorAFPVisitor::toShort(-32768.5));
    EXPECT_EQ(-5, zorAFPVisitor::toShort(-5.7));
    EXPECT_EQ(65535, zorAFPVisitor::toUShort(65535.0));
    // Just past each limit, far past it, and no number at all. NaN needs its own case because
    // every ordering comparison with it is false, so a test for "too small or too large" would let
    // it through. 40000 fails only as a signed value.
    const struct {
        double value;
        bool isUnsigned;
    } refused[] = {{32768.0, false}, {-32769.0, false}, {40000.0, false}, {1e12, false},
                   {std::nan(""), false}, {65536.0, true}, {-1.0, true}};
    for (const auto& c : refused) {
        // The result is null when nothing was thrown, hence the ASSERT_ before the code is read
        // from it.
        zorException* e = vmrThrown([&] {
            if (c.isUnsigned)
                zorAFPVisitor::toUShort(c.value);
            else
                zorAFPVisitor::toShort(c.value);
        });
        ASSERT_NE(nullptr, e) << c.value;
        EXPECT_EQ(201, vmrCodeOf(e)) << c.value;
    }
}

TEST_F(AFPVisitorTest, WriterLibraryLoggersFollowTheLogMask)
{
    // The levels combine bit by bit: 5 | 6 is 7, and 7 | 20 is 23, the level for all three mask
    // bits. A mask without any of these bits, such as 0x10, turns the library's logging off.
    struct { uint32_t mask; unsigned level; } levels[] = {
        {0, 0}, {0x10, 0}, {0x1000000, 5}, {0x2000000, 6}, {0x4000000, 20}, {0x7000000, 23}};
    for (const auto& c : levels)
        EXPECT_EQ(c.level, zorAFPVisitor::libraryLogLevelOf(c.mask)) << std::hex << c.mask;

    zorGlobalDSPool* registry = zorGlobalDSPool::getSingleton();
    zorLogStream* log = registry->getLogStream();
    FILE* logFile = tmpfile();
    ASSERT_NE(nullptr, logFile);
    log->setOutStreamHandle(logFile);
    // Both lower library bits, so the file logger is expected at 5 | 6 = 7. The console logger
    // lacks the lowest bit of that and stands at 6.
    log->logLevel = 0x3000000;
    // Needed for a console logger to be made at all; the quiet run at the end of the test makes
    // none.
    settings()->setQuiet(false);
    // Run for its side effect: it puts the loggers into the registry. The bytes are not looked at.
    writePages({{"P1", nullptr}});
    zor::FileLogger* file = registry->getAFPLibFileLogger();
    zor::ConsoleLogger* console = registry->getAFPLibConsoleLogger();
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, console);
    EXPECT_EQ(7u, file->getLogLevel());
    // The console is spared the information lines.
    EXPECT_EQ(6u, console->getLogLevel());
    EXPECT_EQ(logFile, file->getFile());
    // The writer library has its own holder of loggers. It must point to the very objects the
    // registry has, so the pointers are compared.
    zor::LoggerComposition* composition = zor::DataPool::getSingleton()->getLoggerComposition();
    EXPECT_EQ(file, composition->getFileLogger());
    EXPECT_EQ(console, composition->getConsoleLogger());

    // A logger the registry drops leaves the writer too; QuietMode makes no
    // new console logger, and the registry's file logger is kept.
    registry->setAFPLibConsoleLogger(nullptr);
    EXPECT_EQ(nullptr, composition->getConsoleLogger());
    settings()->setQuiet(true);
    writePages({{"P1", nullptr}});
    EXPECT_EQ(nullptr, registry->getAFPLibConsoleLogger());
    EXPECT_EQ(file, registry->getAFPLibFileLogger());
    // The log stream is shared through the singleton, so the mask is put back to keep later tests
    // from logging.
    log->logLevel = 0;
}

TEST_F(AFPVisitorTest, FileOutputAndUnopenableOutput)
{
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    std::string name;
    {
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        ASSERT_NE(nullptr, visitor.getOutputFileName());
        // Copied into a string because the name is used after the visitor that supplied it is
        // gone.
        name = visitor.getOutputFileName();
        // A page with resolution 0 must still come out as a page.
        std::unique_ptr<zorPtocaPage> page(makePage("P1", nullptr, 2040, 2640, 0));
        visitor.initializePage(page.get());
        visitor.finalizePage();
        // Called without finalizeDoc() before it: cleanup() alone has to complete the file.
        visitor.cleanup();
    }
    std::ifstream in(name, std::ios::binary);
    vmrBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned> list = ids(vmrWalkWithReader(bytes));
    EXPECT_EQ(1, countOf(list, BPG));

    // Under a plain file no folder can be made.
    settings()->setOutputFilePath((name + "/x/").c_str());
    zorAFPVisitor visitor;
    zorDocument doc("DOC2", 1);
    bool raised = false;
    try {
        visitor.initializeDoc(&doc);
    } catch (zorException* e) {
        // The core throws exceptions by pointer, so whoever catches one deletes it.
        raised = true;
        delete e;
    }
    EXPECT_TRUE(raised);
    // A failed open must not leave a half-made spool behind in the visitor.
    EXPECT_EQ(nullptr, visitor.getSpool());
}

TEST_F(AFPVisitorTest, AbortedRunStillWritesWhatWasBuiltAndDropsTheSpool)
{
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    std::string name;
    {
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        std::unique_ptr<zorPtocaPage> page(makePage("P1", "G1", 2040, 2640, 240));
        visitor.initializePage(page.get());
        visitor.finalizePage();
        // Still under its hidden name: the failed run removes it.
        name = zorGlobalDSPool::getSingleton()->stagedName(visitor.getOutputFileName());
        ASSERT_FALSE(name.empty());
        // Has to be set before cleanup(), which then gives up the spool instead of finishing the
        // run as a whole one.
        visitor.setExceptionProcess(true);
        visitor.cleanup();
        EXPECT_EQ(nullptr, visitor.getSpool());
        EXPECT_EQ(nullptr, visitor.getPageGroup());
        EXPECT_FALSE(visitor.isInitialized());
    }
    // The file is still there under its staged name after the visitor is gone, which is what lets
    // the test read it.
    std::ifstream in(name, std::ios::binary);
    vmrBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vmrWalk core = vmrWalkWithReader(bytes);
    EXPECT_EQ("", core.error);
    std::vector<unsigned> list = ids(core);
    // Neither finalizeDoc() nor a further page closed the group and the document, so their end
    // fields counted below come from cleanup().
    EXPECT_EQ(1, countOf(list, BPG));
    EXPECT_EQ(1, countOf(list, ENG));
    EXPECT_EQ(1, countOf(list, EDT));

    // A visitor dropped with its output and a page still open releases both.
    settings()->setMemoryOutputStream(true);
    // Declared before the document and the page, so it is destroyed after both. Its destructor
    // must release the open AFP page and the output without touching either of them.
    zorAFPVisitor open;
    zorDocument doc("DOC2", 1);
    ASSERT_EQ(0, open.initializeDoc(&doc));
    std::unique_ptr<zorPtocaPage> page(makePage("P1", nullptr, 2040, 2640, 240));
    open.initializePage(page.get());
    EXPECT_NE(nullptr, open.getAFPPage());
}

TEST_F(AFPVisitorTest, ColdModeCopiesEachPageFromAFileOfItsOwn)
{
    std::string temp = std::string(dir) + "/temp/";
    ASSERT_EQ(0, mkdir(temp.c_str(), 0700));
    // Names starting with a dot are left out, which drops the folder's own two entries. A folder
    // that cannot be opened counts as empty.
    auto filesIn = [&] {
        std::vector<std::string> names;
        if (DIR* d = opendir(temp.c_str())) {
            while (struct dirent* entry = readdir(d))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    };
    // DevTest keeps the page files for a look afterwards.
    for (bool devTest : {false, true}) {
        settings()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
        settings()->setTempPath(temp.c_str());
        settings()->setDevTest(devTest);
        vmrBytes bytes = writePages({{"P1", nullptr}, {"P2", nullptr}});
        vmrWalk core = vmrWalkWithReader(bytes);
        EXPECT_EQ("", core.error);
        std::vector<unsigned> list = ids(core);
        // The document's page group holds both pages, in order.
        EXPECT_EQ(1u, dataOf(bytes, BNG).size());
        std::vector<vmrBytes> pages = dataOf(bytes, BPG);
        ASSERT_EQ(2u, pages.size());
        EXPECT_EQ("P1", ascii(pages[0]).substr(0, 2));
        EXPECT_EQ("P2", ascii(pages[1]).substr(0, 2));
        EXPECT_EQ(2, countOf(list, EPG));
        // One file for each page, kept or removed as a whole set.
        EXPECT_EQ(devTest ? 2u : 0u, filesIn().size()) << devTest;
    }
}

TEST_F(AFPVisitorTest, RotationMediumMapsAndTheirFormDefinition)
{
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    // The portrait page is invoked with PGROT090 and the landscape page with PGROT000.
    settings()->setPageRotation("landscape");
    {
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        // Also names the resource group: the same name with the ending rgp.
        doc.setOutputFilename("rot.afp");
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        // Portrait, then landscape twice.
        const int64_t sizes[][2] = {{2040, 2640}, {2640, 2040}, {2640, 2040}};
        for (const auto& size : sizes) {
            std::unique_ptr<zorPtocaPage> page(makePage("P", nullptr, size[0], size[1], 240));
            visitor.initializePage(page.get());
            visitor.finalizePage();
        }
        visitor.cleanup();
    }
    std::vector<vmrBytes> maps = dataOf(readBytes(path("rot.afp")), IMM);
    // Three pages give two invocations, because the third page has the same orientation as the
    // second and nothing changes.
    ASSERT_EQ(2u, maps.size());
    EXPECT_EQ("PGROT090", ascii(maps[0]).substr(0, 8));
    EXPECT_EQ("PGROT000", ascii(maps[1]).substr(0, 8));
    vmrBytes group = readBytes(path("rot.rgp"));
    vmrWalk walk = vmrWalkWithReader(group);
    EXPECT_EQ("", walk.error);
    std::vector<vmrBytes> forms = dataOf(group, BFM);
    ASSERT_EQ(1u, forms.size());
    EXPECT_EQ("TOVIFORM", ascii(forms[0]).substr(0, 8));
    std::vector<vmrBytes> mediumMaps = dataOf(group, BMM);
    // Both maps stand in the one form definition in a fixed order, 000 before 090, although the
    // pages used them the other way round.
    ASSERT_EQ(2u, mediumMaps.size());
    EXPECT_EQ("PGROT000", ascii(mediumMaps[0]).substr(0, 8));
    EXPECT_EQ("PGROT090", ascii(mediumMaps[1]).substr(0, 8));
    EXPECT_EQ("", vmrWalkWithFop({group}, dir)[0].error);
}

// The form definition of an input page's medium map is copied once, byte for
// byte, into the resource group under its own name; a medium map that is not
// known is not invoked, and mode "0" invokes without copying.
TEST_F(AFPVisitorTest, InputMediumMapsInvokeTheirFormDefinitionCopiedOnce)
{
    // A form definition file of two medium maps, registered as the reader does.
    vmrBytes file = vmrJoin({vmrField(0xA8CD, vmrEbcdic("F1INPUT")), vmrField(0xA8CC, vmrEbcdic("MAPA")),
                             vmrField(0xA9CC, vmrEbcdic("MAPA")), vmrField(0xA8CC, vmrEbcdic("MAPB")),
                             vmrField(0xA9CC, vmrEbcdic("MAPB")), vmrField(0xA9CD, vmrEbcdic("F1INPUT"))});
    // The copy in the resource group is later searched for these exact bytes, so the file must
    // hold what was joined above.
    vmrWriteFile(path("F1INPUT.fdf"), file);
    auto* form = new zorFORMDEF();
    form->setName("F1INPUT");
    form->setPhysicalName(path("F1INPUT.fdf").c_str());
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    ASSERT_NE(nullptr, pool);
    pool->add(form);
    for (const char* name : {"MAPA", "MAPB"}) {
        auto* map = new zorMediumMap(name);
        // The parent ties the map to its form definition, and so to the file that has to be
        // copied.
        map->setParent(form);
        pool->add(map);
    }
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    struct Case {
        const char* mode;
        const char* output;
        const char* invoked;
    } cases[] = {{"n", "fd.afp", "MAPA MAPB MAPA"}, {"0", "fd0.afp", "MAPA MAPB MAPA NOMAP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings()->setResourceGroup(c.mode);
        {
            zorAFPVisitor visitor;
            zorDocument doc("DOC1", 1);
            doc.setOutputFilename(c.output);
            ASSERT_EQ(0, visitor.initializeDoc(&doc));
            // Trailing blanks do not make another name: "MAPB  " must be found as MAPB. MAPA comes
            // back after MAPB and has to be invoked again, yet its form definition is not copied
            // again.
            for (const char* name : {"MAPA", "MAPB  ", "MAPA", "NOMAP"}) {
                std::unique_ptr<zorPtocaPage> page(makePage("P", nullptr, 2040, 2640, 240));
                page->setActiveMediumMapName(name);
                visitor.initializePage(page.get());
                visitor.finalizePage();
            }
            visitor.cleanup();
        }
        std::string invoked;
        // Each name is cut at its first blank; without one, find() gives npos and substr() keeps
        // it whole.
        for (const vmrBytes& m : dataOf(readBytes(path(c.output)), IMM))
            invoked += (invoked.empty() ? "" : " ") + ascii(m).substr(0, ascii(m).find(' '));
        EXPECT_EQ(c.invoked, invoked);
        // Cuts the four characters of ".afp" and puts the other ending on, so "fd.afp" becomes
        // "fd.rgp".
        std::string group = path(std::string(c.output).substr(0, std::strlen(c.output) - 4) + ".rgp");
        struct stat info;
        if (std::strcmp(c.mode, "0") == 0) {
            // stat() fails when the file does not exist, which is the point here: no resource
            // group is written in this mode. The checks after this need the file, so the case
            // ends.
            EXPECT_NE(0, stat(group.c_str(), &info));
            continue;
        }
        vmrBytes resources = readBytes(group);
        EXPECT_EQ("", vmrWalkWithReader(resources).error);
        // One resource named after the form definition, holding the file as it is.
        std::vector<vmrBytes> begins = dataOf(resources, 0xD3A8CE);
        ASSERT_EQ(1u, begins.size());
        EXPECT_EQ("F1INPUT", ascii(begins[0]).substr(0, 7));
        EXPECT_EQ(1u, dataOf(resources, BFM).size());
        // Looks for the whole input file as one unbroken stretch, so a copy rebuilt field by field
        // with any byte changed would fail.
        EXPECT_NE(resources.end(), std::search(resources.begin(), resources.end(), file.begin(), file.end()));
        EXPECT_EQ("", vmrWalkWithFop({resources}, dir)[0].error);
    }
}

TEST_F(AFPVisitorTest, InformationCommentsAndNOPRecords)
{
    // At level 0 nine information lines come before the record; level 32 leaves only the record.
    // Only the starts are given, since values such as the date differ from run to run.
    struct {
        unsigned short devTestLevel;
        std::vector<std::string> starts;
    } cases[] = {
        {0, {"Producer      : ", "Copyright     : ", "Creation Date : ", "Spool Name    : (null)",
             "Doc Id        : 1", "Creator       : ", "Title         : ", "Subject       : ", "Keywords      : ",
             "AS READ"}},
        {32, {"AS READ"}},
    };
    for (const auto& c : cases) {
        settings()->setDevTestLevel(c.devTestLevel);
        settings()->setMemoryOutputStream(true);
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 0);
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        std::unique_ptr<zorPtocaPage> page(makePage("P1", nullptr, 2040, 2640, 240));
        visitor.initializePage(page.get());
        // A record read from the input keeps its bytes.
        zorNOP nop;
        vmrBytes bytes = vmrEbcdic("AS READ");
        char* held = new char[bytes.size()];
        std::memcpy(held, bytes.data(), bytes.size());
        nop.setEBCDICValue(held, static_cast<long>(bytes.size()));
        // The bytes are EBCDIC already. They are read back through ascii() as "AS READ", so a
        // second conversion on the way out would show.
        visitor.writeNOP(&nop, false);
        visitor.finalizePage();
        visitor.cleanup();
        char* buffer = visitor.getOutputBuffer();
        vmrBytes out(reinterpret_cast<unsigned char*>(buffer),
                     reinterpret_cast<unsigned char*>(buffer) + visitor.getOutputBufferLength());
        delete[] buffer;
        std::vector<vmrBytes> nops = dataOf(out, NOP);
        // Guards the indexing below, both of the expected starts and of the first comment.
        ASSERT_EQ(c.starts.size(), nops.size()) << c.devTestLevel;
        for (size_t i = 0; i < nops.size(); i++)
            EXPECT_EQ(c.starts[i], ascii(nops[i]).substr(0, c.starts[i].size())) << i;
        std::string producer = ascii(nops[0]);
        // Only here is the first comment the producer line; at level 32 it is the record from the
        // input.
        if (c.devTestLevel == 0)
            EXPECT_NE(std::string::npos, producer.find(", ")) << producer;
    }
}

} // namespace

// The TrueType files AFP output carries texts in: a file qualifies by its
// outlines and Unicode character map, is named by its full name, and tells
// which letters it has no glyph for (the basic plane's map, or the full
// repertoire's where the font has one); a cut file qualifies for nothing.
TEST(AFPVisitorCarriedFontTest, TrueTypeFilesQualifyByTheirUnicodeMapAndGlyphs)
{
    auto font = [](const char* name) {
        const std::string text = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/" + name);
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    const std::vector<unsigned char> subset = font("DejaVuSans-subset.ttf");
    // The cut file further down is built from the first 200 bytes of this one, so there is no
    // going on without it.
    ASSERT_FALSE(subset.empty());
    EXPECT_TRUE(zorAFPVisitor::isUnicodeTrueType(subset));
    // The number is the name id of the TrueType name table: 4 is the full name, 6 the PostScript
    // name, which has no blanks.
    EXPECT_EQ("DejaVu Sans", zorAFPVisitor::trueTypeName(subset, 4));
    EXPECT_EQ("DejaVuSans", zorAFPVisitor::trueTypeName(subset, 6));
    const std::vector<unsigned char> cmaps = font("DejaVuSans-cmaps.ttf");
    struct Case {
        const std::vector<unsigned char>* font;
        std::vector<uint32_t> letters;
        // How many of the letters have no glyph. Control characters do not count: in the second
        // case the two quotes and the CJK letter make 3, and the tab is passed over.
        int missing;
    } cases[] = {
        {&subset, {'M', 0xFC, ' ', 0x20AC, 0xE9, '5'}, 1},     // u-umlaut is not in the subset
        {&subset, {'A', 0x201C, 0x201D, 0x4E2D, '\t'}, 3},     // quotes and a CJK letter
        {&cmaps, {'A', 'z', 0xE9, 0x10000, 0x10001}, 0},        // format 12 holds the supplementary plane
        {&cmaps, {'D', 0x10002}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.missing, zorAFPVisitor::lettersWithoutGlyph(*c.font, c.letters))
            << ::testing::PrintToString(c.letters);
    // A carried file keeps what it learnt of its characters for the run: the
    // same answers the second time, and for the letters asked once in
    // another run of letters.
    zorAFPVisitor::CarriedFontFile subsetFile, cmapsFile;
    subsetFile.data = subset;
    cmapsFile.data = cmaps;
    // The first round learns the letters and the second answers from what was kept; both must
    // equal the results taken straight from the font's bytes.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(c.missing, zorAFPVisitor::lettersWithoutGlyph(c.font == &subset ? subsetFile : cmapsFile,
                                                                    c.letters))
                << round << " " << ::testing::PrintToString(c.letters);
    // Letters from two different earlier cases in a new mix: 0xFC and 0x4E2D are missing and M is
    // there, which gives 2.
    EXPECT_EQ(2, zorAFPVisitor::lettersWithoutGlyph(subsetFile, {0xFC, 0x4E2D, 'M'}));
    EXPECT_EQ(1, zorAFPVisitor::lettersWithoutGlyph(cmapsFile, {0x10001, 0x10002, 'z'}));
    EXPECT_FALSE(zorAFPVisitor::isUnicodeTrueType(font("DejaVuSans-mac6.ttf"))) << "a Macintosh map only";
    const std::vector<unsigned char> cut(subset.begin(), subset.begin() + 200);
    EXPECT_FALSE(zorAFPVisitor::isUnicodeTrueType(cut));
    // Data that cannot be read as a font does not raise an error here: the letter simply counts as
    // missing.
    EXPECT_EQ(1, zorAFPVisitor::lettersWithoutGlyph(cut, {'A'}));
}
