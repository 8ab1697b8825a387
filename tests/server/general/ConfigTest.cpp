// Server options, the name:value reader, module files and the exception's
// message rows.
#include "Config.h"
#include "Exception.h"
#include "svrPropertyList.h"
#include "svrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        snprintf(dir, sizeof dir, "/tmp/vmrServerConfig.XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
    }
    void TearDown() override { vmrRemoveTree(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = std::string(dir) + "/" + name;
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
        Config config;
        EXPECT_EQ(c.rc, config.set(c.name, c.value)) << (c.name ? c.name : "null");
        EXPECT_EQ(c.log, config.getBool(Config::SERVER_LOG));
        EXPECT_EQ(c.level, config.getLong(Config::SERVER_LOG_LEVEL));
        EXPECT_EQ(c.dump, config.getBool(Config::SERVER_DUMP_REQUEST));
    }
    Config config;
    EXPECT_EQ(0, config.getLong(Config::SERVER_LOG));
    EXPECT_FALSE(config.getBool(Config::SERVER_LOG_LEVEL));
    EXPECT_TRUE(Config::isOption("Server_Dump_Request"));
    EXPECT_FALSE(Config::isOption(""));
}

TEST_F(ConfigFiles, NameValueFileKeepsOrderAndQuotes)
{
    std::string path = write("job", "a:1\n:x\n# note\nb: 2  \n# note: x\nJobID:\"000123\"\r\nJobID:again\n");
    ConfigUtils utils;
    std::unique_ptr<svrPropertyList> list(utils.load(path.c_str()));
    ASSERT_TRUE(list);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "1"}, {"b", " 2"}, {"# note", " x"}, {"JobID", "\"000123\""}, {"JobID", "again"}};
    EXPECT_EQ(expected, pairs(*list));
    EXPECT_STREQ("\"000123\"", list->get("jobid"));

    EXPECT_EQ(nullptr, utils.load(nullptr));
    std::string missing = std::string(dir) + "/missing";
    std::string message = svrThrownText([&] { utils.load(missing.c_str()); });
    EXPECT_EQ("Could not open configuration file " + missing + ". Reason: No such file or directory", message);
}

TEST_F(ConfigFiles, ModuleFileStopsAtTheFirstUnknownSection)
{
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
        svrPropertyList* settings = config.getSection("SETTINGS");
        svrPropertyList* pdf = config.getSection("pdfoutput");
        EXPECT_EQ(c.settings, settings ? pairs(*settings) : decltype(c.settings){}) << c.text;
        EXPECT_EQ(c.pdfoutput, pdf ? pairs(*pdf) : decltype(c.pdfoutput){}) << c.text;
    }
    ModuleConfig config("vmr", iVMRConfigSectionsCount, parrVMRConfigSections);
    config.load(write("mod_vmr.prop", "settings_Quiet=on\nsettings_Key=\n").c_str());
    EXPECT_STREQ("on", config.getOption("Settings", "quiet"));
    EXPECT_EQ(nullptr, config.getOption("settings", "Key"));
    EXPECT_EQ(-2, config.setOption("pages", "a", "b"));

    ModuleConfig html("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    ASSERT_EQ(0, html.load(write("mod_h2x.prop", "global_dpi=300\nobject_in=x\n").c_str()));
    EXPECT_STREQ("300", html.getOption("global", "dpi"));
    ModuleConfig other("pdf", 1, parrVMRConfigSections);
    EXPECT_EQ(-2, other.load(write("x.prop", "settings_a=b\n").c_str()));
}

TEST_F(ConfigFiles, LoggedLinesMaskPasswords)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    const log4cplus::LogLevel level = root.getLogLevel();
    root.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    svrLogCapture log;
    ModuleConfig html("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    ASSERT_EQ(0, html.load(write("mod_h2x.prop", "object_load.password:Hidden1\nglobal_dpi:300\n").c_str()));
    delete ConfigUtils().load(write("server.conf", "ProxyPassword:Hidden2\n").c_str());
    html.log();
    root.setLogLevel(level);
    EXPECT_STREQ("Hidden1", html.getOption("object", "load.password"));
    EXPECT_TRUE(log.has("global_dpi:300")) << log.text();
    EXPECT_FALSE(log.has("Hidden")) << log.text();
}

TEST(ExceptionTest, FormatsTheRowOfItsCode)
{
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

} // namespace
