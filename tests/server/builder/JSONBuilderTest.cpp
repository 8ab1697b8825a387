// The JSON text of a response: leading separators, re-quoted values, bare
// numbers, nulls and the statistics object.
#include "JSONBuilder.h"
#include "Response.h"
#include "svrPropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string built(Response& response)
{
    JSONBuilder builder;
    std::unique_ptr<char[]> text(builder.build(&response));
    return text ? std::string(text.get()) : std::string("<null>");
}

TEST(JSONBuilderTest, WritesPropertiesThenStatistics)
{
    Response response;
    response.addProperty("PID", "\"12\"");
    response.addProperty("RequestNumber", "\"1\"");
    response.addProperty("Empty", "");
    response.addProperty("Files", "[\"a.afp\"]");
    response.addProperty("ResponseTime", "5");
    response.addStatProperty("PageCount", "3");
    response.addStatProperty("Name", "\"x\"");
    EXPECT_EQ("{\n"
              "    \"PID\": \"12\"\n"
              "  , \"RequestNumber\": \"1\"\n"
              "  , \"Empty\": null\n"
              "  , \"Files\": [\"a.afp\"]\n"
              "  , \"ResponseTime\": 5\n"
              "  , \"Statistics\": {\n"
              "    \"PageCount\": 3\n"
              "  , \"Name\": \"x\"\n"
              "  }\n"
              "}\n",
              built(response));
}

TEST(JSONBuilderTest, EdgesOfTheLists)
{
    Response none;
    EXPECT_EQ("<null>", built(none));
    none.addStatProperty("PageCount", "1");
    EXPECT_EQ("<null>", built(none)) << "statistics alone give no text";

    Response empty;
    empty.setProperties(new svrPropertyList());
    EXPECT_EQ("{\n}\n", built(empty));
    empty.setStatProperties(new svrPropertyList());
    EXPECT_EQ("{\n    \"Statistics\": {\n  }\n}\n", built(empty));
}

TEST(JSONBuilderTest, EscapesQuotedValues)
{
    struct Case {
        const char* stored;
        const char* written;
    } cases[] = {
        {"\"a/b\\c\td\"e\"", "\"a\\/b\\\\c\\td\\\"e\""},
        {"\"line\nfeed\rcr\bbs\ffeed\"", "\"line\\nfeed\\rcr\\bbs\\ffeed\""},
        {"\"bell\x07 esc\x1b\"", "\"bell\\u0007 esc\\u001B\""},
        // A text without its closing quote, and a lone quote, are texts.
        {"\"unclosed", "\"\\\"unclosed\""},
        {"\"", "\"\\\"\""},
        // Bare values: numbers and words the service stores without quotes.
        {"-12.5e3", "-12.5e3"},
        {"0", "0"},
        {"html", "\"html\""},
        {"12abc", "\"12abc\""},
        {"true", "true"},
        {"\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},
        // Bytes that are no UTF-8, in quoted texts, bare texts and arrays:
        // each stands as U+FFFD, well-formed letters around them stay.
        {"\"bad\xff\xfeutf8\"", "\"bad\xef\xbf\xbd\xef\xbf\xbdutf8\""},
        {"\"zz\xe9\x80\"", "\"zz\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\"over\xc0\xaflong \xed\xa0\x80surrogate \xf4\x90\x80\x80high\"",
         "\"over\xef\xbf\xbd\xef\xbf\xbdlong \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdsurrogate "
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdhigh\""},
        {"\"\xe2\x82\xac\xe2\x82\"", "\"\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd\""},
        {"word\xff", "\"word\xef\xbf\xbd\""},
        {"[ \"a\xff.afp\" ]", "[ \"a\xef\xbf\xbd.afp\" ]"},
    };
    for (const Case& c : cases) {
        Response response;
        response.addProperty("V", c.stored);
        EXPECT_EQ(std::string("{\n    \"V\": ") + c.written + "\n}\n", built(response)) << c.stored;
    }
}

} // namespace
