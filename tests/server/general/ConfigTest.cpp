// Server options, the name:value reader, module files and the exception's
// message rows.
#include "Config.h"
#include "Exception.h"
#include "Request.h"
#include "ServiceSettings.h"
#include "svrPropertyList.h"
#include "svrTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every test gets a fresh folder of its own, so files written by one test cannot be found by
// another. The whole tree goes when the test ends.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the template has to sit in a writable array,
        // and dir holds the real folder name afterwards.
        snprintf(dir, sizeof dir, "/tmp/vmrServerConfig.XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
    }
    void TearDown() override { vmrRemoveTree(dir); }
    // Returns the full path, so the call can be passed straight to a loader. Writing the same name
    // again replaces the earlier text.
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = std::string(dir) + "/" + name;
        // Binary mode keeps the \r\n endings some cases depend on. The temporary stream is closed
        // at the end of this statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    char dir[64] = {0};
};

std::vector<std::pair<std::string, std::string>> pairs(const svrPropertyList& list)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.emplace_back(list.at(i).name ? list.at(i).name : "<none>", list.at(i).value ? list.at(i).value : "<none>");
    return out;
}

TEST(ConfigTest, SetsOptionsWithoutRegardToCase)
{
    // Return codes are 0 for a known option, -1 for a null name or an empty value, and -2 for an
    // unknown name. A level word that is not known still returns 0 but leaves the level at 20000.
    struct Case {
        const char* name;
        const char* value;
        int rc;
        bool log;
        long long level;
        bool dump;
    } cases[] = {
        {"SERVER_LOG", "ON", 0, true, 20000, false},
        {"server_log_level", "debug", 0, false, 10000, false},
        {"server_log_level", "verbose", 0, false, 20000, false}, // unknown level keeps the level
        {"server_log", "", -1, false, 20000, false},
        {nullptr, "on", -1, false, 20000, false},
        {"server_dump_request", "On", 0, false, 20000, true},
        {"quiet", "on", -2, false, 20000, false},
    };
    for (const Case& c : cases) {
        // A new Config for each row means the expected values are the defaults (log off, level
        // 20000, dump off) plus at most the one change of that row.
        Config config;
        EXPECT_EQ(c.rc, config.set(c.name, c.value)) << (c.name ? c.name : "null");
        EXPECT_EQ(c.log, config.getBool(Config::SERVER_LOG));
        EXPECT_EQ(c.level, config.getLong(Config::SERVER_LOG_LEVEL));
        EXPECT_EQ(c.dump, config.getBool(Config::SERVER_DUMP_REQUEST));
    }
    Config config;
    // Reading an option as the wrong type gives a neutral answer: the switch read as a number is
    // 0, and the level read as a switch is false although the level itself is 20000.
    EXPECT_EQ(0, config.getLong(Config::SERVER_LOG));
    EXPECT_FALSE(config.getBool(Config::SERVER_LOG_LEVEL));
    EXPECT_TRUE(Config::isOption("Server_Dump_Request"));
    EXPECT_FALSE(Config::isOption(""));
}

TEST_F(ConfigFiles, NameValueFileKeepsOrderAndQuotes)
{
    // The reader has no comment syntax. ":x" is dropped for lack of a name and "# note" for lack
    // of a colon, while "# note: x" becomes an entry named "# note". Blanks and \r at the end of a
    // line are cut, but the blank after the colon stays, so "b: 2  " gives " 2".
    std::string path = write("job", "a:1\n:x\n# note\nb: 2  \n# note: x\nJobID:\"000123\"\r\nJobID:again\n");
    ConfigUtils utils;
    // load hands over a list that the caller must delete, hence the unique_ptr.
    std::unique_ptr<svrPropertyList> list(utils.load(path.c_str()));
    ASSERT_TRUE(list);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "1"}, {"b", " 2"}, {"# note", " x"}, {"JobID", "\"000123\""}, {"JobID", "again"}};
    EXPECT_EQ(expected, pairs(*list));
    // Lookup ignores case and returns the first of the two JobID entries, with its quotes still
    // on.
    EXPECT_STREQ("\"000123\"", list->get("jobid"));

    // A null path is answered with a null list, whereas a path that cannot be opened throws, with
    // the path and the system's reason in the message.
    EXPECT_EQ(nullptr, utils.load(nullptr));
    std::string missing = std::string(dir) + "/missing";
    std::string message = svrThrownText([&] { utils.load(missing.c_str()); });
    EXPECT_EQ("Could not open configuration file " + missing + ". Reason: No such file or directory", message);
}

TEST_F(ConfigFiles, ModuleFileStopsAtTheFirstUnknownSection)
{
    // In the first row "Foo" has no known section, so reading ends there and settings_Last is
    // lost, yet load still returns 0. Section names in the file are case sensitive:
    // "Settings_Quiet" ends the reading at once. Lines without a separator are merely skipped. A
    // colon wins over an equals sign, so "settings_A=b:c" gives the name "A=b" and the value "c".
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> settings;
        std::vector<std::pair<std::string, std::string>> pdfoutput;
    } cases[] = {
        {"settings_Quiet=on\npdfoutput_Compress:1\nFoo=bar\nsettings_Last=x\n", {{"Quiet", "on"}}, {{"Compress", "1"}}},
        {"settings_Quiet=on\r\npdfoutput_Compress:1\r\n", {{"Quiet", "on"}}, {{"Compress", "1"}}},
        {"Settings_Quiet=on\nsettings_Last=x\n", {}, {}},
        {"no separator\n\nsettings_A=b:c\nsettings_Key=\n", {{"A=b", "c"}, {"Key", "<none>"}}, {}},
    };
    for (const Case& c : cases) {
        ModuleConfig config("vmr", iVMRConfigSectionsCount, parrVMRConfigSections);
        ASSERT_EQ(0, config.load(write("mod_vmr.prop", c.text).c_str())) << c.text;
        // Unlike the prefixes in the file, the section name asked for here is matched without
        // regard to case.
        svrPropertyList* settings = config.getSection("SETTINGS");
        svrPropertyList* pdf = config.getSection("pdfoutput");
        // A section that got no lines may come back as null, which is compared as an empty list.
        EXPECT_EQ(c.settings, settings ? pairs(*settings) : decltype(c.settings){}) << c.text;
        EXPECT_EQ(c.pdfoutput, pdf ? pairs(*pdf) : decltype(c.pdfoutput){}) << c.text;
    }
    ModuleConfig config("vmr", iVMRConfigSectionsCount, parrVMRConfigSections);
    config.load(write("mod_vmr.prop", "settings_Quiet=on\nsettings_Key=\n").c_str());
    EXPECT_STREQ("on", config.getOption("Settings", "quiet"));
    // An option with an empty value reads as null, the same as one that was never set.
    EXPECT_EQ(nullptr, config.getOption("settings", "Key"));
    // The section "pages" is not one of this module's, so the option is refused with -2 instead of
    // creating the section.
    EXPECT_EQ(-2, config.setOption("pages", "a", "b"));

    ModuleConfig html("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    ASSERT_EQ(0, html.load(write("mod_h2x.prop", "global_dpi=300\nobject_in=x\n").c_str()));
    EXPECT_STREQ("300", html.getOption("global", "dpi"));
    // The file itself is readable and its prefix is a known one; the -2 comes from how this object
    // was constructed.
    ModuleConfig other("pdf", 1, parrVMRConfigSections);
    EXPECT_EQ(-2, other.load(write("x.prop", "settings_a=b\n").c_str()));
}

// Passwords must be masked in the log on both routes, the module file and the server's name:value
// file, while the stored values stay usable.
TEST_F(ConfigFiles, LoggedLinesMaskPasswords)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // The root logger is shared by the whole process, so its level is kept here and put back once
    // the lines are captured. At a higher level the debug lines would be missing from the capture.
    const log4cplus::LogLevel level = root.getLogLevel();
    root.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    svrLogCapture log;
    ModuleConfig html("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    ASSERT_EQ(0, html.load(write("mod_h2x.prop", "object_load.password:Hidden1\nglobal_dpi:300\n").c_str()));
    // Only what is logged during loading matters here, so the list is deleted at once.
    delete ConfigUtils().load(write("server.conf", "ProxyPassword:Hidden2\n").c_str());
    html.log();
    root.setLogLevel(level);
    EXPECT_STREQ("Hidden1", html.getOption("object", "load.password"));
    // Shows that lines did reach the capture; without this check an empty log would pass the next
    // one.
    EXPECT_TRUE(log.has("global_dpi:300")) << log.text();
    // Both passwords begin with "Hidden", so this single search covers the module file and the
    // server file.
    EXPECT_FALSE(log.has("Hidden")) << log.text();
}

TEST(ExceptionTest, FormatsTheRowOfItsCode)
{
    // Row 3 uses the number and the text, while rows 1 and 50 ignore both. Code 150 has no row, so
    // the message becomes E004 and names 150, yet getErrorCode still returns 150.
    struct Case {
        int code;
        const char* expected;
    } cases[] = {
        {3, "E003: Invalid request 7. Reason: Missing or empty password parameter on EncryptPassword request"},
        {1, "E001: Unknown error."},
        {50, "E050 NOT USED"},
        {100, "E100: VMR Module Error: Missing or empty password parameter on EncryptPassword request"},
        {150, "E004: Message id 150 define into ErrorCode enum structure, but Error message missing within error "
              "message list. Check code."},
    };
    for (const Case& c : cases) {
        // The row for code 100 has room for a text only, so it is built without the number. The
        // arguments have to suit the row: a number passed first would land where that row expects
        // the text.
        Exception* e = c.code == 100 ? new Exception("", 1, c.code, false,
                                                     "Missing or empty password parameter on EncryptPassword request")
                                     : new Exception("x.cpp", 1, c.code, false, 7,
                                                     "Missing or empty password parameter on EncryptPassword request");
        EXPECT_STREQ(c.expected, e->getMessage());
        EXPECT_EQ(c.code, e->getErrorCode());
        delete e;
    }
    // A long module text is kept whole, not cut to a buffer's size.
    std::string text(3000, 'x');
    Exception* e = new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, false, text.c_str());
    EXPECT_EQ("E100: VMR Module Error: " + text, e->getMessage());
    delete e;
}

// The service's settings, read in a working folder of their own: which files
// and folders a request may name.
class ServiceSettingsTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since dir and path() are used in all the lines below.
        svrWorkFolderTest::SetUp();
        // Parents come before their children because mkdir creates one level only. "outside"
        // starts with the letters of "out" on purpose, to catch a comparison by plain text prefix.
        for (const char* folder : {"in", "in/sub", "out", "outside", "elsewhere", "services", "tmp", "tmp/vmrupload_x"})
            ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        for (const char* file : {"in/a.afp", "in/sub/b.afp", "elsewhere/c.afp", "mod_vmr.prop", "velmora.ini",
                                 "tmp/vmrupload_x/u.afp", "tmp/v.afp"})
            std::ofstream(path(file)) << "x";
        // Two links lead out of the working folder altogether. The third, out/link, leads to
        // elsewhere/, which is inside the working folder but not below out/.
        ASSERT_EQ(0, symlink("/etc", path("in/link").c_str()));
        ASSERT_EQ(0, symlink("/etc/passwd", path("in/c.afp").c_str()));
        ASSERT_EQ(0, symlink(path("elsewhere").c_str(), path("out/link").c_str()));
        // These are globals which the settings and the cache file check rely on. Both end in a
        // slash and are emptied again in TearDown.
        snprintf(sServiceDir, sizeof sServiceDir, "%s/services/", dir);
        snprintf(sTempDir, sizeof sTempDir, "%s/tmp/", dir);
    }
    void TearDown() override
    {
        // srvSettings outlives the test, so folders and hosts left in it would count in the next
        // one.
        srvSettings.clear();
        sServiceDir[0] = sTempDir[0] = '\0';
        svrWorkFolderTest::TearDown();
    }
    // Each call replaces the file and reads it anew, so nothing from an earlier call remains in
    // force. The stream is closed before load runs.
    void settings(const std::string& text)
    {
        std::ofstream(path("vmrserver.prop")) << text;
        srvSettings.load(nullptr);
    }
};

TEST_F(ServiceSettingsTest, RequestsNameOnlyFilesOfTheListedFolders)
{
    // The working folder itself is listed: the folders below it count, the
    // working folder and its own files never do.
    settings("InputFolder: " + path("in") + "\nInputFolder: " + std::string(dir) + "\nOutputFolder: " +
             path("out") + "\nOutputFolder: relative\nOutputFolder: " + path("missing") + "\n");
    // Both input folders exist and count. Of the three output folders the relative one and the
    // missing one are dropped, which leaves one.
    EXPECT_EQ(2u, srvSettings.inputFolders().size());
    EXPECT_EQ(1u, srvSettings.outputFolders().size());
    EXPECT_FALSE(srvSettings.allowsClientLogOptions());
    // Paths are judged by where they lead: in/sub/../a.afp is in/a.afp and readable, while
    // in/link/passwd ends up in /etc and is refused. An output folder need not exist yet, so
    // out/new/deeper/ is writable, but ".." after a missing step, as in out/new/../x, is refused.
    struct Case {
        std::string path;
        bool readable;
        bool writable;
    } cases[] = {
        {path("in/a.afp"), true, false},
        {path("in/sub/../a.afp"), true, false},
        {path("in/none.afp"), true, false}, // missing: the run reports it
        {path("in/c.afp"), false, false},   // a link pointing out
        {path("in/link/passwd"), false, false},
        {path("elsewhere/c.afp"), true, false}, // below the working folder, as listed
        {path("mod_vmr.prop"), false, false},
        {path("in/../velmora.ini"), false, false},
        {path("services/J1_done"), false, false},
        {"/etc/passwd", false, false},
        {"in/a.afp", false, false},
        {path("out"), false, true},
        {path("out/new/deeper/"), false, true},
        {path("out/new/../x"), false, false},
        {path("out/link"), false, false},
        {path("out/link/new"), true, false}, // a missing file of elsewhere/, which is below dir
        {path("out/.."), false, false},
        // Folders are compared step by step: out/ lists no outside/.
        {path("outside"), false, false},
        {path("out") + "side/new", true, false}, // readable: the working folder is listed for reading
        {std::string(dir), false, false},
        {"/", false, false},
        {"out", false, false},
    };
    // Each path goes through both checks, which shows that being listed for reading gives no right
    // to write, nor the reverse.
    for (const Case& c : cases) {
        EXPECT_EQ(c.readable, srvSettings.isReadableFile(c.path.c_str())) << c.path;
        EXPECT_EQ(c.writable, srvSettings.isWritableFolder(c.path.c_str())) << c.path;
    }
    EXPECT_TRUE(srvSettings.isReadableFolder(path("in/sub").c_str()));
    EXPECT_FALSE(srvSettings.isReadableFolder(path("in/link").c_str()));
    // The working folder is refused even though it is listed, because listing it opens only the
    // folders below it.
    EXPECT_FALSE(srvSettings.isReadableFolder(dir));

    // Without settings a request names nothing.
    unlink(path("vmrserver.prop").c_str());
    // Loading without a file has to empty the lists of the previous load. The same two paths were
    // allowed a moment ago.
    srvSettings.load(nullptr);
    EXPECT_FALSE(srvSettings.isReadableFile(path("in/a.afp").c_str()));
    EXPECT_FALSE(srvSettings.isWritableFolder(path("out").c_str()));
}

TEST_F(ServiceSettingsTest, LibraryOptionsOfRequestsAreChecked)
{
    // Only in/ and out/ are listed here, so elsewhere/ and the working folder are refused, unlike
    // in the test before.
    settings("InputFolder: " + path("in") + "\nOutputFolder: " + path("out") + "\nClientLogOptions: ON\n");
    EXPECT_TRUE(srvSettings.allowsClientLogOptions());
    const char* const kLimit = "a limit of the server, which only its own settings set";
    // Key names are matched without regard to case. A bare resource name such as F1A10110 is
    // taken, but a path must lie in a listed folder. Every entry of a comma list is checked, so
    // one bad entry refuses the whole list. TIMESTAMP:%D is refused because %D prints a date with
    // slashes, whereas %Y%m%d has none. The limits are refused whatever the value, even a lower
    // one.
    struct Case {
        const char* key;
        std::string value;
        const char* refusal; // null when taken
    } cases[] = {
        {"scriptprocedure", path("in/a.afp"), "names code or configuration of the service"},
        {"IniFilePath", path("in"), "names code or configuration of the service"},
        {"Attachments", "[]", "names code or configuration of the service"},
        {"FormdefFilename", "F1A10110", nullptr},
        {"FormdefFilename", path("in/a.afp"), nullptr},
        {"ResourceGroupFilename", "/etc/passwd", "not in a folder the service allows"},
        {"ResPath", path("in/sub"), nullptr},
        {"CpPath", path("elsewhere"), "not in a folder the service allows"},
        {"OverlayPath", path("in") + "," + path("in/sub"), nullptr},
        {"OverlayPath", path("in") + ",/etc", "not in a folder the service allows"},
        {"OutputFilePath", path("out/x"), nullptr},
        {"LogPath", dir, "not in a folder the service allows"},
        {"FilenamePattern", "\"%s.%d\",SPOOLNAME,DOCID", nullptr},
        {"FilenamePattern", "\"../x\"", "a file name may not name a folder"},
        {"CustomFileExtension", "txt", nullptr},
        {"CustomFileExtension", "\"PM\"", "the extension of a script or configuration file"},
        {"CustomFileExtension", "a/b", "not a file name extension"},
        {"OutputFormat", "pdfa", nullptr},
        {"OutputFormat", "text", "unknown output format"},
        {"PDFCompression", "/etc/passwd", nullptr},
        // Values are judged as the library takes them, blanks trimmed.
        {"OutputFilePath", path("out/.. "), "not in a folder the service allows"},
        {"OutputFilePath", " " + path("out/x") + " ", nullptr},
        {"CustomFileExtension", " pm ", "the extension of a script or configuration file"},
        {"ResourceGroupFilename", path("in/c.afp") + " ", "not in a folder the service allows"},
        // Patterns the library would refuse or that name no plain file.
        {"FilenamePattern", "\"%s%n\",SPOOLNAME,PAGEID", "the conversion %n"},
        {"FilenamePattern", "\"x%*d\",PAGEID", "a width taken from the arguments (%*d)"},
        {"FilenamePattern", "\"%s\",TIMESTAMP:%D", "a file name may not name a folder"},
        {"FilenamePattern", "\"\"", "the pattern gives no file name"},
        {"FilenamePattern", "\"x\",", "the pattern gives no file name"},
        {"FilenamePattern", "\"%s\",TIMESTAMP:%Y%m%d", nullptr},
        // The limits of time and memory, switched off, lifted or lowered.
        {"PDFInputPageOperations", "0", kLimit},
        {"pdfinputpageseconds", "100000", kLimit},
        {"PDFInputDocumentOperations", "2000000000", kLimit},
        {"PDFInputDocumentSeconds", "1", kLimit},
        {"ConversionMemoryMB", "0", kLimit},
        {"ImageMaxCacheSize", "99999999999", kLimit},
    };
    for (const Case& c : cases) {
        const char* refusal = TransformRequest::refusedClientOption(c.key, c.value.c_str());
        // EXPECT_STREQ treats null as equal only to null, so an accepted option and an unexpected
        // refusal are both told apart from the wanted reason.
        EXPECT_STREQ(c.refusal, refusal) << c.key << "=" << c.value;
    }
    // A control character anywhere in a value that names a file, a folder,
    // a name or a format is refused: the library would trim those at the
    // ends after the service judged the value.
    const std::string values[] = {path("out/.."), path("out/link"), "pm", "ini", "PM", "\"velmora\"",
                                  path("in/c.afp"), path("in"), "pdf"};
    // Ten keys, nine values, six characters and three positions make 1620 combinations. Some
    // values would be acceptable without the control character and others refused for a different
    // reason, so getting one reason throughout shows that this check comes before the others.
    for (const char* key : {"OutputFilePath", "LogPath", "TempPath", "IndexPath", "CustomFileExtension",
                            "FilenamePattern", "ResourceGroupFilename", "ResPath", "OutputFormat", "ScriptWriter"}) {
        for (const std::string& value : values) {
            for (const char* control : {"\n", "\r", "\t", "\v", "\f", "\x7f"}) {
                // The character is placed at the end, at the start and inside the value, since
                // trimming the ends would remove only the first two.
                for (const std::string& given : {value + control, control + value, value + control + "x"}) {
                    EXPECT_STREQ("the value holds a control character",
                                 TransformRequest::refusedClientOption(key, given.c_str()))
                        << key << "=" << given;
                }
            }
        }
    }
}

TEST_F(ServiceSettingsTest, ScriptsComeFromTheProgramsOrAFolderNoRequestWrites)
{
    ASSERT_EQ(0, mkdir(path("scripts").c_str(), 0700));
    ASSERT_EQ(0, mkdir(path("out/scripts").c_str(), 0700));
    char program[4096] = {0};
    // readlink adds no terminating zero. The buffer starts out zeroed and one byte is held back,
    // so the result is always a proper string.
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
    // The final slash is kept, because scriptFolder also returns its folder with one: "/usr/bin/t"
    // becomes "/usr/bin/".
    std::string programFolder = std::string(program).substr(0, std::string(program).rfind('/') + 1);
    // A script folder that is turned down causes no error; the program's own folder is used
    // instead.
    struct Case {
        std::string setting;
        std::string folder;
    } cases[] = {
        {"", programFolder},
        {"ScriptFolder: " + path("scripts") + "\n", path("scripts") + "/"},
        // Below an output folder, above one, the working and service
        // folders, or not an absolute folder: the program's.
        {"ScriptFolder: " + path("out/scripts") + "\n", programFolder},
        {"ScriptFolder: " + std::string(dir) + "\n", programFolder},
        {"ScriptFolder: " + path("services") + "\n", programFolder},
        {"ScriptFolder: scripts\n", programFolder},
        {"ScriptFolder: " + path("missing") + "\n", programFolder},
    };
    for (const Case& c : cases) {
        settings("InputFolder: " + path("in") + "\nOutputFolder: " + path("out") + "\n" + c.setting);
        EXPECT_EQ(c.folder, srvSettings.scriptFolder()) << c.setting;
        // A null name falls back to the default script, a bare name is looked for in the script
        // folder, and an absolute path is returned unchanged.
        EXPECT_EQ(c.folder + "velmora.pm", srvSettings.scriptPath(nullptr, "velmora.pm"));
        EXPECT_EQ(c.folder + "my.pm", srvSettings.scriptPath("my.pm", "velmora.pm"));
        EXPECT_EQ("/opt/x.pm", srvSettings.scriptPath("/opt/x.pm", "velmora.pm"));
    }
    // "scripts/.." is the working folder, so the output folder contains the script folder once the
    // path is resolved, and the program's folder is used.
    settings("OutputFolder: " + path("scripts") + "/..\nScriptFolder: " + path("scripts") + "\n");
    EXPECT_EQ(programFolder, srvSettings.scriptFolder());
    // The default output folder is given in resolved form, without the "/.." it was written with.
    EXPECT_EQ(std::string(dir), srvSettings.defaultOutputFolder());
}

TEST_F(ServiceSettingsTest, ConnectionsStayOutOfTheServicesOwnNetworkUnlessAHostIsAllowed)
{
    // A colon in the text selects IPv6. The storage is zeroed first, so port and scope are zero.
    // EXPECT is used here because a failing ASSERT returns without a value, which this lambda
    // cannot do.
    auto address = [](const char* text) {
        sockaddr_storage storage{};
        if (strchr(text, ':') != nullptr) {
            sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            EXPECT_EQ(1, inet_pton(AF_INET6, text, &a->sin6_addr)) << text;
        } else {
            sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            EXPECT_EQ(1, inet_pton(AF_INET, text, &a->sin_addr)) << text;
        }
        return storage;
    };
    for (const char* inside : {"127.0.0.1", "127.1.2.3", "0.0.0.0", "10.1.2.3", "172.16.0.1", "172.31.255.255",
                               "192.168.1.1", "169.254.169.254", "100.64.0.1", "224.0.0.1", "255.255.255.255", "::1",
                               "::", "fe80::1", "fd00::1", "fc00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1",
                               "64:ff9b::a9fe:a9fe", "ff02::1"}) {
        sockaddr_storage a = address(inside);
        EXPECT_TRUE(svrIsInternalAddress(reinterpret_cast<sockaddr*>(&a))) << inside;
    }
    for (const char* outside : {"8.8.8.8", "172.32.0.1", "192.169.0.1", "100.128.0.1", "2001:4860::8888",
                                "::ffff:8.8.8.8"}) {
        sockaddr_storage a = address(outside);
        EXPECT_FALSE(svrIsInternalAddress(reinterpret_cast<sockaddr*>(&a))) << outside;
        // With no AllowedHost line, public addresses may still be reached; the list is needed only
        // for internal ones.
        settings("");
        EXPECT_TRUE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&a), nullptr)) << outside;
    }

    sockaddr_storage loopback = address("127.0.0.1");
    sockaddr_storage v6 = address("::1");
    sockaddr_storage meta = address("169.254.169.254");
    // This points into loopback, which therefore has to outlive every use of l below.
    const sockaddr* l = reinterpret_cast<sockaddr*>(&loopback);
    settings("");
    EXPECT_FALSE(srvSettings.mayConnect(l, nullptr));
    // The name a request used changes nothing while no line lists it.
    EXPECT_FALSE(srvSettings.mayConnect(l, "localhost"));
    // A listed host, by its address or its name; a host with a port or a
    // scheme lists nothing.
    settings("AllowedHost: 127.0.0.1\nAllowedHost: http://169.254.169.254\nAllowedHost: 169.254.169.254:80\n");
    EXPECT_TRUE(srvSettings.mayConnect(l, nullptr));
    EXPECT_FALSE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&v6), nullptr));
    EXPECT_FALSE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&meta), nullptr));
    // A listed name is compared without regard to case, and an IPv6 address may be written in
    // brackets.
    settings("AllowedHost: LocalHost\nAllowedHost: [::1]\n");
    EXPECT_TRUE(srvSettings.mayConnect(l, "localhost"));
    EXPECT_TRUE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&v6), "[::1]"));
    // The address is internal and neither it nor the name "metadata" is listed, so the connection
    // stays refused.
    EXPECT_FALSE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&meta), "metadata"));

    // Every address of the machine's interfaces, in public ranges too, is
    // refused like the loopback until a line names it.
    ifaddrs* all = nullptr;
    // The list belongs to the caller and is released after the loop, which is why each address is
    // copied before use.
    ASSERT_EQ(0, getifaddrs(&all));
    int seen = 0;
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        // An interface may have no address at all, and some entries carry link-level addresses.
        // Neither kind can be checked here.
        if (i->ifa_addr == nullptr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6))
            continue;
        sockaddr_storage own{};
        // Only as many bytes as the family's structure has are copied, since reading a full
        // sockaddr_storage could run past the source.
        memcpy(&own, i->ifa_addr, i->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        const sockaddr* a = reinterpret_cast<sockaddr*>(&own);
        const std::string text = svrAddressText(a);
        EXPECT_TRUE(svrIsOwnAddress(a)) << text;
        settings("");
        // Refused with no line and allowed with one naming this very address, so the line alone
        // makes the difference.
        EXPECT_FALSE(srvSettings.mayConnect(a, nullptr)) << text;
        settings("AllowedHost: " + text + "\n");
        EXPECT_TRUE(srvSettings.mayConnect(a, nullptr)) << text;
        if (i->ifa_addr->sa_family == AF_INET) {
            // The same address carried in IPv6.
            sockaddr_storage mapped = address(("::ffff:" + text).c_str());
            // The AllowedHost line of the step before must be gone, or it could decide the result
            // for the mapped form.
            settings("");
            EXPECT_FALSE(srvSettings.mayConnect(reinterpret_cast<sockaddr*>(&mapped), nullptr)) << text;
        }
        ++seen;
    }
    freeifaddrs(all);
    // A loop that skipped every entry would otherwise pass without having checked anything.
    EXPECT_GT(seen, 0);
    // The counter-check: a function that called every address its own would pass the loop above.
    sockaddr_storage stranger = address("8.8.8.8");
    EXPECT_FALSE(svrIsOwnAddress(reinterpret_cast<sockaddr*>(&stranger)));
}

TEST_F(ServiceSettingsTest, OnlyFilesOfRequestCacheFoldersAreTheRequestsOwn)
{
    // Accepted because it lies in a vmrupload_ folder below sTempDir, which SetUp points at tmp/.
    EXPECT_TRUE(svrIsRequestCacheFile(path("tmp/vmrupload_x/u.afp").c_str()));
    // Refused are a file directly in tmp/, the cache folder itself, a file elsewhere, a relative
    // path, and a path that enters the cache folder but leaves it again through "..".
    for (const std::string& other : {path("tmp/v.afp"), path("tmp/vmrupload_x"), path("in/a.afp"),
                                     std::string("tmp/vmrupload_x/u.afp"), path("tmp/vmrupload_x/../v.afp")})
        EXPECT_FALSE(svrIsRequestCacheFile(other.c_str())) << other;
}

TEST_F(ServiceSettingsTest, ModuleFilesAreReadOnceAtStart)
{
    // Replaces the placeholder text from SetUp, so the load below has a real option to keep.
    std::ofstream(path("mod_vmr.prop")) << "settings_Quiet=on\n";
    srvSettings.load(nullptr);
    // A later change of the file, as a request writing it would make, counts
    // for nothing until the service starts again.
    std::ofstream(path("mod_vmr.prop")) << "settings_ScriptProcedure=" << path("in/a.afp") << "\n";
    // The copy belongs to the caller. It is made from what load kept, so it shows "Quiet" and
    // knows nothing of the ScriptProcedure line written since.
    std::unique_ptr<ModuleConfig> config(srvSettings.copyVMRConfig());
    ASSERT_NE(nullptr, config);
    EXPECT_STREQ("on", config->getOption("settings", "Quiet"));
    EXPECT_EQ(nullptr, config->getOption("settings", "ScriptProcedure"));
    // SetUp creates no mod_h2x.prop, and a module without a file has no settings to copy.
    EXPECT_EQ(nullptr, srvSettings.copyH2XConfig());
}

TEST(JobIdTest, OnlyPlainFileNamesAreJobIds)
{
    // Letters, digits, dots, dashes and underscores are accepted, and a single character is long
    // enough.
    for (const char* id : {"J42", "job-1.a_b", "x"})
        EXPECT_TRUE(GetStatusRequest::isSafeJobId(id)) << id;
    // 65 characters are too many. The string is a named variable because the list below holds only
    // a pointer into it.
    const std::string tooLong(65, 'a');
    // Both kinds of slash, a leading dot, the empty text, blanks and line breaks are refused. So
    // is the percent sign, which means an encoded slash such as %2F does not get through either.
    for (const char* id : {"a/b", "/etc/passwd", "a\\b", "..", ".hidden", "", "a b", "a\nb", "a%2Fb", tooLong.c_str()})
        EXPECT_FALSE(GetStatusRequest::isSafeJobId(id)) << id;
    // A null id is simply refused, so callers may pass on a missing parameter unchecked.
    EXPECT_FALSE(GetStatusRequest::isSafeJobId(nullptr));
}

} // namespace
