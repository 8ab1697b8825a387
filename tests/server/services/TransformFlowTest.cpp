// Transform requests answered in memory: uploads and server files through
// the parser, validation, the scenario, the library action and module, and
// the writers; the library runs for real with a velmora.ini of the test's
// folder named by ./mod_vmr.prop.
#include "Config.h"
#include "H2XTransformAction.h"
#include "Request.h"
#include "RequestHandler.h"
#include "RequestParser.h"
#include "ServiceSettings.h"
#include "VMRTransformAction.h"
#include "mod_vmr.h"
#include "svrTestSupport.h"
#include "vmrApiTest.h"
#include "zorUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Used twice: multipart() writes it between the parts and upload() names it in the CONTENT_TYPE
// variable. The two must agree or the parser finds no part, and the text must not occur inside an
// uploaded document, where it would end the part early.
const char* const kBoundary = "------------------------vmrTransformTest01";

// Both strings go into the body byte for byte. A file name may therefore hold line breaks, commas
// or folders, which the tests on hostile names rely on, and the bytes may hold NULs because
// std::string carries its length.
struct Upload {
    std::string fileName;
    std::string bytes;
};

// A multipart/form-data body of plain fields and at most one upload named
// inputbuffer.
typedef std::vector<std::pair<std::string, std::string>> Fields;

// Puts the fields first and the upload last, each part opened by "--" and the boundary and ended
// by CRLF. Nothing is escaped, so a quote or CRLF in a name changes the part's header as a raw
// client could. With no fields and a null upload the body is just the closing delimiter.
std::string multipart(const std::vector<std::pair<std::string, std::string>>& fields, const Upload* upload)
{
    std::string body;
    for (const auto& f : fields)
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + f.first + "\"\r\n\r\n" +
                f.second + "\r\n";
    if (upload != nullptr)
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"inputbuffer\"; filename=\"" + upload->fileName +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + upload->bytes + "\r\n";
    // The closing delimiter differs from the ones between parts by its trailing "--"; it marks the
    // end of the body for the parser.
    return body + "--" + kBoundary + "--\r\n";
}

// Builds the CGI variables of a POST. CONTENT_LENGTH is taken from the body given here, so the
// body must be final: changing it afterwards without calling this again would make the service
// read too little or wait for more. The asynchronous tests replace SCRIPT_NAME in the returned
// map.
std::map<std::string, std::string> post(const std::string& body, const char* contentType)
{
    return {{"REQUEST_METHOD", "POST"},
            {"SCRIPT_NAME", "/services/transform"},
            {"CONTENT_TYPE", contentType},
            {"CONTENT_LENGTH", std::to_string(body.size())}};
}

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that
// compare contents therefore first assert that a name or a text is not empty.
std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path as a JSON text writes it.
std::string jsonPath(std::string path)
{
    // The search goes on two characters after the match, past the backslash and the slash just
    // written; from the same place it would find the same slash again and never end. "/a/b"
    // becomes "\/a/b", the next slash is found at index 3, and the result is "\/a\/b".
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 2))
        path.replace(at, 1, "\\/");
    return path;
}

// Gives the names without their folder, hidden files and subfolders included, in the order readdir
// returns them, which is not sorted. A folder that cannot be opened yields an empty list too, so
// an expectation of emptiness also holds for a folder that does not exist.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// An answer split into its header and body.
struct Answer {
    std::string header;
    std::string body;
    explicit Answer(const std::string& whole)
    {
        size_t end = whole.find("\n\n");
        header = whole.substr(0, end + 1);
        body = end == std::string::npos ? std::string() : whole.substr(end + 2);
    }
    std::string line(const std::string& name) const
    {
        // A name counts only at the start of a line. The first line has no newline before it and
        // is compared at offset 0; the others are searched with a leading newline, so "Type" does
        // not match inside "Content-Type: ".
        size_t at = header.compare(0, name.size() + 2, name + ": ") == 0 ? 0 : header.find("\n" + name + ": ");
        if (at == std::string::npos)
            return "<none>";
        // Steps from the newline found to the name itself. In "Status: 200 OK\nContent-Type:
        // text/plain\n" the search for Content-Type matches at 14 and moves to 15; the value
        // starts at 15 + 12 + 2 = 29 and runs to the newline at 39.
        at += at == 0 ? 0 : 1;
        size_t from = at + name.size() + 2;
        return header.substr(from, header.find('\n', from) - from);
    }
};

// Gives each test its own working folder with settings, library configuration and sample input,
// then sends whole requests through svrAnswer. The temporary folder name, the settings and the
// library's handlers are globals of the process, so what SetUp puts there TearDown has to take
// back, or the next test would start with it.
class TransformFlowTest : public svrWorkFolderTest {
protected:
    // The base class runs first because the paths below lie in the folder it prepares. A failed
    // ASSERT leaves just this function: a derived SetUp that called it carries on, but the test
    // body is then skipped.
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        // The trailing slash is part of the value: tests build file paths by plain joining, as in
        // out + file.
        temp = path("tmp") + "/";
        out = path("out") + "/";
        ASSERT_EQ(0, mkdir(temp.c_str(), 0700));
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        ASSERT_EQ(0, mkdir(path("in").c_str(), 0700));
        snprintf(sTempDir, sizeof(sTempDir), "%s", temp.c_str());
        // Requests may name the test's folders below the working folder;
        // file output without a folder goes to out/, and the loopback
        // listeners of the tests may be reached.
        std::ofstream(path("vmrserver.prop"), std::ios::binary)
            << "OutputFolder: " << out << "\nInputFolder: " << dir << "\nOutputFolder: " << dir
            << "\nClientLogOptions: on\nAllowedHost: 127.0.0.1\n";
        {
            // The inner block closes the stream, so the complete INI is on disk before the
            // settings are loaded below. OutputFormat=ASCII is the library's own default here;
            // requests that need another format name it.
            std::ofstream ini(path("velmora.ini"), std::ios::binary);
            ini << "[Settings]\nOutputFilePath=" << out << "\nLogPath=" << dir << "\nCpPath=" << dir
                << "\nTempPath=" << temp << "\nQuietMode=on\nOutputFormat=ASCII\n";
        }
        // Comes after the two configuration files because it ends by loading the service's
        // settings. An empty argument leaves a module file whose sole line names the INI folder.
        writeModuleFile("");
        // A five-page document, which upload() and copySample() send under whatever name they are
        // given. The assertion stops a missing sample from turning up later as a puzzling failure
        // of the service.
        statement = readAll(vmrApiTest::sample("fop-statement5.afp"));
        ASSERT_FALSE(statement.empty());
    }
    // Resets the process-wide state while the test's folder still exists, and leaves the folder to
    // the base class at the end. A derived fixture that sets more globals must clear them before
    // calling this.
    void TearDown() override
    {
        sTempDir[0] = '\0';
        srvSettings.clear();
        velmora_setErrorHandler(nullptr);
        velmora_setStatisticsHandler(nullptr);
        setNoConsoleMessage(false);
        svrWorkFolderTest::TearDown();
    }
    // ./mod_vmr.prop: the library's INI folder is the test's, then the lines given.
    void writeModuleFile(const std::string& extra)
    {
        std::ofstream prop(path("mod_vmr.prop"), std::ios::binary);
        prop << "settings_IniFilePath=" << dir << "\n" << extra;
        // Closed by hand because the load that follows reads the file from disk; text still in the
        // stream's buffer would be missed.
        prop.close();
        // The service reads its files when it starts.
        srvSettings.load(nullptr);
    }
    // Sends the current content of statement, whatever the extension of fileName says. Tests
    // replace statement to upload another document. The number is the request number, which goes
    // into the names of output files, so two uploads in one test that write files should use
    // different ones.
    std::string upload(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& fileName,
                       int number = 1)
    {
        Upload file{fileName, statement};
        std::string body = multipart(fields, &file);
        return svrAnswer(post(body, (std::string("multipart/form-data; boundary=") + kBoundary).c_str()), body,
                         number);
    }
    // The query is the request body as it stands; nothing is percent-encoded here, so a caller
    // that wants a control character or NUL in a value writes it as %0A or %00. The request runs
    // under svrAnswer's default number, which tests look up as 1.
    std::string form(const std::string& query)
    {
        return svrAnswer(post(query, "application/x-www-form-urlencoded"), query);
    }
    std::string copySample(const char* name)
    {
        // The argument names just the copy below in/; its content is the current statement. The
        // temporary stream is destroyed at the end of its statement, so the copy is complete
        // before the path is returned.
        std::string target = path(std::string("in/") + name);
        std::ofstream(target, std::ios::binary) << statement;
        return target;
    }

    // The file of the folder whose name is the request's output name (the
    // request-and-process name of the number, "_" and eight hexadecimal
    // digits no client can foresee) between head and tail; empty when none.
    std::string outputFile(const std::string& folder, const std::string& head, int number, const std::string& tail)
    {
        // head and tail are regular expression text, which is why callers write "\\.txt" for a
        // literal dot. The whole name must match, so a file with something before or after the
        // expected shape is not taken. The result is the bare name, to be joined to the folder by
        // the caller.
        const std::regex shape(head + svrRequestName(number) + "_[0-9a-f]{8}" + tail);
        for (const std::string& file : entries(folder)) {
            if (std::regex_match(file, shape))
                return file;
        }
        return std::string();
    }

    // Both folder names end with a slash.
    std::string temp;
    std::string out;
    std::string statement;
};

TEST_F(TransformFlowTest, UploadToTextAnswersTheDocumentNamedAfterTheUpload)
{
    // Without an output mode the document comes back in the response body rather than as a file.
    Answer answer(upload({{"outputformat", "ascii"}}, "stmt5.afp"));
    ASSERT_EQ("200 OK", answer.line("Status")) << answer.body;
    EXPECT_EQ("text/plain", answer.line("Content-Type"));
    // The format is appended to the upload's name instead of replacing its extension: "stmt5.afp"
    // and "ascii" give "stmt5.afp.ascii".
    EXPECT_EQ("inline; filename=stmt5.afp.ascii", answer.line("Content-Disposition"));
    EXPECT_EQ(std::to_string(answer.body.size()), answer.line("Content-Length"));
    for (const char* words : {"Statement", "Second page.", "Third page.", "Fourth page.", "Fifth page."})
        EXPECT_NE(std::string::npos, answer.body.find(words)) << words;
    // A memory run leaves nothing behind in the temporary folder.
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(TransformFlowTest, UploadToPdfAnswersAPdfOfEveryPage)
{
    // The JSON response format applies to a refusal; on success the body is still the PDF itself,
    // as the content type below shows.
    Answer answer(upload({{"outputformat", "pdf"}, {"responseformat", "json"}}, "stmt5.afp"));
    if (answer.body.find("E012") != std::string::npos)
        GTEST_SKIP() << "the library does not write PDF yet";
    ASSERT_EQ("200 OK", answer.line("Status")) << answer.body;
    EXPECT_EQ("application/pdf", answer.line("Content-Type"));
    EXPECT_EQ("inline; filename=stmt5.afp.pdf", answer.line("Content-Disposition"));
    EXPECT_EQ(std::to_string(answer.body.size()), answer.line("Content-Length"));
    // The signature has to stand at offset 0. Any header text left in the body would shift it, and
    // the external tools further down would then be judging a damaged file.
    ASSERT_EQ(0u, answer.body.find("%PDF-"));
    std::string pdf = path("answer.pdf");
    // The stream is a temporary that closes at the semicolon, so the tools started next find the
    // complete file.
    std::ofstream(pdf, std::ios::binary) << answer.body;
    if (system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "qpdf and poppler-utils check the PDF";
    EXPECT_EQ(0, system(("qpdf --check " + pdf + " >/dev/null").c_str()));
    // The exit status of a pipeline is that of its last command, here grep, so 0 means that
    // pdfinfo reported exactly five pages.
    EXPECT_EQ(0, system(("pdfinfo " + pdf + " | grep -q '^Pages: *5$'").c_str()));
    ASSERT_EQ(0, system(("pdftotext -layout " + pdf + " " + path("answer.txt")).c_str()));
    std::string text = readAll(path("answer.txt"));
    for (const char* words : {"Statement", "Second page.", "Third page.", "Fourth page.", "Fifth page."})
        EXPECT_NE(std::string::npos, text.find(words)) << words;
}

TEST_F(TransformFlowTest, RequestsThatCannotBeServedAreRefusedWithTheirReason)
{
    std::string files = copySample("a.afp");
    // One row is one request. The query is written in form syntax even for rows with an upload,
    // where the loop turns it into multipart fields, so both kinds share a table.
    struct Case {
        std::string query;
        bool withUpload;
        const char* reason;
    } cases[] = {
        {"outputformat=ascii", false, "None of the inputs (Buffer, URL) were specified on transform request"},
        {"inputurls=" + files, true, "Not both inputs (Buffer, URL) can be specified on transform request"},
        {"outputmode=url", true, "Unsupported Output mode (URL) parameter on transform request"},
        {"inputurls=" + files + "&outputmode=buffer", false, "File input to Buffer output transformation is not supported"},
    };
    for (const Case& c : cases) {
        std::string answer;
        if (c.withUpload) {
            std::vector<std::pair<std::string, std::string>> fields;
            std::stringstream query(c.query);
            std::string pair;
            // Splits at '&' and then at the first '=': "outputmode=url" becomes the field
            // outputmode with the value url. The values are not percent-decoded, so a row with an
            // upload must spell them plainly.
            while (std::getline(query, pair, '&'))
                fields.emplace_back(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
            fields.emplace_back("responseformat", "json");
            answer = upload(fields, "stmt5.afp");
        } else {
            answer = form(c.query + "&responseformat=json");
        }
        EXPECT_NE(std::string::npos, answer.find("Status: 422 ERROR")) << c.query << "\n" << answer;
        EXPECT_NE(std::string::npos, answer.find(c.reason)) << c.query << "\n" << answer;
    }
}

TEST_F(TransformFlowTest, ServerFilesToFilesAnswerNamesAndStatistics)
{
    std::string a = copySample("a.afp");
    std::string b = copySample("b.afp");
    // The capture has to exist before the request runs, and the request asks for level info
    // because the line about the completed request is looked up in it.
    svrLogCapture log;
    // The two inputs are one value separated by a comma. The expected page count of 10 is two
    // copies of the five-page statement.
    std::string answer = form("inputurls=" + a + "," + b + "&outputmode=file&outputfilepath=" + out +
                              "&outputformat=ascii&responseformat=json&server_log_level=info");
    EXPECT_NE(std::string::npos, answer.find("\"Status\": \"Success\"")) << answer;
    EXPECT_NE(std::string::npos, answer.find("\"InputFilenames\": [ \"" + a + "\",\"" + b + "\" ]")) << answer;
    EXPECT_NE(std::string::npos, answer.find("\"FileCount\": 2")) << answer;
    EXPECT_NE(std::string::npos, answer.find("\"PageCount\": 10")) << answer;
    EXPECT_TRUE(log.has("Processing request completed. Processed 2 input file(s), ")) << log.text();
    EXPECT_FALSE(entries(out).empty());
    // The user's input files stay.
    EXPECT_FALSE(readAll(a).empty());
    EXPECT_FALSE(readAll(b).empty());
}

TEST_F(TransformFlowTest, ServerFilesOfEveryRequestKeepTheirOwnOutputFiles)
{
    // The same input converted by two requests of one process into one
    // folder: each request's file stays, named after input, request and process.
    std::string a = copySample("a.afp");
    std::string query = "inputurls=" + a + "&outputmode=file&outputfilepath=" + out +
                        "&outputformat=ascii&responseformat=json";
    // The explicit request numbers stand for two successive requests. The process is the same for
    // both, so request number and random digits are what keep the names apart.
    for (int number : {1, 2}) {
        std::string answer = svrAnswer(post(query, "application/x-www-form-urlencoded"), query, number);
        std::string name = outputFile(out, "a_", number, "\\.1\\.txt");
        ASSERT_NE("", name) << answer;
        EXPECT_NE(std::string::npos, answer.find("\"Filename\": \"" + name)) << answer;
        // The server's folder is not named.
        EXPECT_EQ(std::string::npos, answer.find(jsonPath(out))) << answer;
    }
    std::vector<std::string> files = entries(out);
    // The check below takes the last 14 characters of each name: eight hexadecimal digits and the
    // six of ".1.txt". The request number stands before them, so a difference there must come from
    // the digits.
    ASSERT_EQ(2u, files.size());
    // The names differ in more than the request's number.
    EXPECT_NE(files[0].substr(files[0].size() - 14), files[1].substr(files[1].size() - 14));
    for (const std::string& file : files)
        EXPECT_NE(std::string::npos, readAll(out + file).find("Fifth page.")) << file;
}

TEST_F(TransformFlowTest, ARequestsOwnNameNeverReplacesAFileItDidNotWrite)
{
    // Files of earlier requests: a server file's output and a name a
    // request's own pattern gave.
    std::string a = copySample("a.afp");
    // Runs as request 1 and leaves a file with a generated name. That name is then offered as a
    // pattern by later requests, as if a client had learned it from an answer.
    std::string first = form("inputurls=" + a + "&outputmode=file&outputfilepath=" + out +
                             "&outputformat=ascii&responseformat=json");
    const std::string earlier = outputFile(out, "a_", 1, "\\.1\\.txt");
    ASSERT_NE("", earlier) << first;
    const Fields named = {{"outputmode", "file"}, {"outputfilepath", out}, {"outputformat", "ascii"},
                          {"responseformat", "json"}};
    // Copies the common fields for each pattern, so that the requests differ in nothing but the
    // file name they ask for.
    auto withPattern = [&](const std::string& pattern) {
        Fields fields = named;
        fields.emplace_back("vmr_FilenamePattern", pattern);
        return fields;
    };
    // Request 2 creates shared.txt through its own pattern. It has to succeed, since the refusals
    // below need an existing file to run into.
    std::string second = upload(withPattern("shared"), "s.afp", 2);
    ASSERT_NE(std::string::npos, second.find("\"Status\": \"Success\"")) << second;
    // Records inode and content of both files. The inode shows a file that was replaced by a
    // rename even if its content were the same; the content shows one that was overwritten in
    // place.
    struct stat before[2];
    const std::string files[2] = {out + earlier, out + "shared.txt"};
    const std::string texts[2] = {readAll(files[0]), readAll(files[1])};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(0, stat(files[i].c_str(), &before[i]));
    // Another client's request naming either file, as its pattern gives it
    // (the library's quoted form too): refused, and the file stays as it was.
    statement = readAll(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-letter.pdf");
    // Numbers 1 and 2 are used up, so the refused requests run as 3, 4 and 5. They upload a
    // different document, so writing over an earlier file would change its text.
    int number = 3;
    // The library adds the extension itself, so the last four characters, ".txt", are cut from the
    // generated name. The pattern then leads to exactly the earlier file.
    for (const std::string& pattern : {earlier.substr(0, earlier.size() - 4), std::string("shared"),
                                       std::string("\"shared\"")}) {
        SCOPED_TRACE(pattern);
        std::string answer = upload(withPattern(pattern), "letter.pdf", number++);
        EXPECT_NE(std::string::npos, answer.find("E100: VMR Module Error: ")) << answer;
        EXPECT_NE(std::string::npos, answer.find("File exists")) << answer;
        // The refusal names the file, not the server's folder.
        EXPECT_EQ(std::string::npos, answer.find(jsonPath(out))) << answer;
        for (int i = 0; i < 2; ++i) {
            struct stat after;
            ASSERT_EQ(0, stat(files[i].c_str(), &after));
            EXPECT_EQ(before[i].st_ino, after.st_ino);
            EXPECT_TRUE(texts[i] == readAll(files[i]));
        }
    }
    // Nothing else was written, and no hidden file was left behind.
    EXPECT_EQ(2u, entries(out).size());
}

TEST_F(TransformFlowTest, UploadsToFilesAreNamedAfterRequestAndProcess)
{
    // Two uploads of the same form field into one folder: each keeps its file.
    std::vector<std::string> answers;
    // Both uploads carry the same file name, which has no part in the output names: the lookup
    // below uses an empty head, so the names start with the request's own.
    for (int number : {1, 2})
        answers.push_back(upload({{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out},
                                  {"responseformat", "json"}},
                                 "stmt5.afp", number));
    // Exactly two files means that neither upload replaced the other and that no cached copy ended
    // up in the output folder.
    std::vector<std::string> files = entries(out);
    ASSERT_EQ(2u, files.size());
    for (int number : {1, 2}) {
        // Requests are numbered from 1 and the vector from 0.
        const std::string& answer = answers[number - 1];
        EXPECT_NE(std::string::npos, answer.find("\"Status\": \"Success\"")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\"PageCount\": 5")) << answer;
        EXPECT_EQ(std::string::npos, answer.find("InputFilenames")) << answer;
        std::string file = outputFile(out, "", number, "\\.txt");
        ASSERT_NE("", file) << files[0] << " " << files[1];
        EXPECT_NE(std::string::npos, readAll(out + file).find("Fifth page.")) << file;
        // The answer names the file the library wrote.
        EXPECT_NE(std::string::npos, answer.find("\"Filename\": \"" + file + "\"")) << answer;
    }
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(TransformFlowTest, LibraryFailuresAnswerE100WithTheLibrarysMessage)
{
    svrLogCapture log;
    // The path lies in the allowed input folder, so the request passes the service's validation
    // and it is the library that finds the file missing.
    std::string missing = path("in/nofile.afp");
    std::string answer = form("inputurls=" + missing + "&outputmode=file&outputformat=ascii&responseformat=json" +
                              "&vmr_page_size=A4&server_log_level=info");
    EXPECT_NE(std::string::npos, answer.find("Status: 422 ERROR")) << answer;
    // The service's own code, -100, goes with the E100 prefix. The library's code, -23 for E023,
    // is found at the end of the message text.
    EXPECT_NE(std::string::npos, answer.find("\"ReturnCode\": -100")) << answer;
    // The library's own message: the transform ran despite the refused option.
    // The file by its name: an answer names no folder of the server.
    EXPECT_NE(std::string::npos,
              answer.find("E100: VMR Module Error: vmrsdk_transform(FileIn-FileOut): Transformation failed. "
                          "Reason: E023: Input file (nofile.afp) not found., rc=-23"))
        << answer;
    EXPECT_EQ(std::string::npos, answer.find(jsonPath(path("in")))) << answer;
    EXPECT_TRUE(log.has("Invalid Option: vmr_page_size=A4")) << log.text();

    // A corrupt upload is the library's failure too, never a crash.
    Upload junk{"junk.afp", std::string(64, '\x5a')};
    // Built by hand instead of with upload(), because the bytes sent are not those of statement.
    std::string body = multipart({{"outputformat", "ascii"}, {"responseformat", "json"}}, &junk);
    std::string corrupt = svrAnswer(post(body, (std::string("multipart/form-data; boundary=") + kBoundary).c_str()), body);
    // The wording after "Reason: E" is left open: the test asks for an orderly library error from
    // the in-memory call, not for a particular one.
    EXPECT_NE(std::string::npos, corrupt.find("\"ReturnCode\": -100")) << corrupt;
    EXPECT_NE(std::string::npos, corrupt.find("vmrsdk_transform(BufIn-BufOut): Transformation failed. Reason: E"))
        << corrupt;
}

TEST_F(TransformFlowTest, ModuleFileAndRequestOptionsReachTheLibraryAsAttributes)
{
    // The service reads its module file when it starts.
    svrLogCapture log;
    writeModuleFile("settings_Quiet=on\npdfoutput_Compress:1\nFoo=bar\nsettings_Last=x\n");
    // The level debug makes the service log the attributes it hands over, as "name=>value<". The
    // password is sent to show that this listing masks it.
    Answer answer(upload({{"outputformat", "ascii"}, {"VMR_Settings_PDFCompress", "1"}, {"vmr_OwnerPassword", "s3cret"},
                          {"server_log_level", "debug"}},
                         "stmt5.afp"));
    ASSERT_EQ("200 OK", answer.line("Status")) << answer.body;
    std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("Quiet=>on<")) << text;
    EXPECT_NE(std::string::npos, text.find("Compress=>1<")) << text;
    EXPECT_NE(std::string::npos, text.find("PDFCompress=>1<")) << text;
    EXPECT_EQ(std::string::npos, text.find("Last=>")) << text;
    EXPECT_NE(std::string::npos, text.find("mod_vmr.prop: line 4 (Foo)")) << text;
    // Passwords show masked wherever options are logged.
    EXPECT_NE(std::string::npos, text.find("OwnerPassword=>********<")) << text;
    EXPECT_EQ(std::string::npos, text.find("s3cret")) << text;
}

TEST_F(TransformFlowTest, OptionsNamingCodeOrConfigurationAreRefusedFromRequests)
{
    // A script that would leave a marker if the library ran it.
    std::string marker = path("ran");
    // The script creates the marker as soon as Perl runs it, so the absence of that file at the
    // end is the evidence. The path is written into the script's text, since the script receives
    // no arguments.
    std::ofstream(path("t.pm"), std::ios::binary) << "open(my $f, '>', '" << marker << "'); close($f); 1;\n";
    svrLogCapture log;
    // Each option sent here would name a script, a configuration file, or a file to read or write.
    // The names are in mixed case on purpose: the log shows them in lower case, so the refusal
    // cannot depend on how a client spells them.
    std::string answer = upload({{"outputformat", "ascii"},
                                 {"vmr_ScriptProcedure", path("t.pm")},
                                 {"vmr_FileCreationMode", "DOC_COLD"},
                                 {"IniPath", "/etc"},
                                 {"vmr_settings_PDFParserConfFile", "/etc/passwd"},
                                 {"h2x_global_out", path("x.pdf")},
                                 {"h2x_object_page", "/etc/passwd"},
                                 {"h2x_global_In", "/etc/passwd"},
                                 {"h2x_object_load.cookieJar", path("jar")},
                                 {"server_log_level", "info"}},
                                "stmt5.afp");
    for (const char* option : {"Invalid Option: vmr_scriptprocedure=", "Invalid Option: inipath=/etc",
                               "Invalid Option: vmr_settings_pdfparserconffile=/etc/passwd",
                               "Invalid Option: h2x_global_out=", "Invalid Option: h2x_object_page=/etc/passwd",
                               "Invalid Option: h2x_global_in=/etc/passwd", "Invalid Option: h2x_object_load.cookiejar="})
        EXPECT_TRUE(log.has(option)) << option << "\n" << log.text();
    // The answer itself is not judged. What counts is that the options were logged as refused and
    // that stat finds no marker.
    struct stat info;
    EXPECT_NE(0, stat(marker.c_str(), &info)) << "the uploaded script ran";
    (void)answer;
}

TEST_F(TransformFlowTest, TheWorkingFolderIsNeverWrittenEvenWhenAnOutputFolderHoldsIt)
{
    // The settings list the working folder itself as an output folder.
    ASSERT_EQ(0, mkdir(path("services").c_str(), 0700));
    // Tells the service where its own directory is. That folder lies below the working folder,
    // which the settings list as an output folder, and it must be refused as a target all the
    // same.
    snprintf(sServiceDir, sizeof(sServiceDir), "%s/services/", dir);
    const std::string refused = "parameter on transform request: not in a folder the service allows";
    // Different spellings of the same places: the working folder plainly, with "/." added, and as
    // out/.., then the service directory, and a folder below it that does not exist yet. Comparing
    // the text of the paths alone would miss the middle spellings.
    for (const std::string& folder : {std::string(dir), std::string(dir) + "/.", out + "..", path("services"),
                                      path("services/new")}) {
        // Not just the output path but also the library's own folder options can make it write
        // somewhere, so the three are tried against each folder, fifteen requests in all.
        for (const char* parameter : {"outputfilepath", "vmr_LogPath", "vmr_OutputFilePath"}) {
            std::string answer = upload({{"outputformat", "ascii"}, {"outputmode", "file"}, {"responseformat", "json"},
                                         {parameter, folder}},
                                        "s.afp");
            EXPECT_NE(std::string::npos, answer.find(std::string("Invalid ") + parameter + " " + refused))
                << parameter << "=" << folder << "\n" << answer;
        }
    }
    // Cleared here as well, because this fixture's TearDown does not reset it.
    sServiceDir[0] = '\0';
    EXPECT_TRUE(entries(out).empty());
}

TEST_F(TransformFlowTest, UploadNamesNeverPlaceTheCacheOutsideItsOwnFolder)
{
    // Cached for the library under its name, an upload must bear a plain
    // file name; a comma would make two inputs of one path.
    writeModuleFile("settings_FileCreationMode=DOC_MERGE\n");
    // Lies in the working folder under the name that follows the comma in the last case. If
    // "a,victim.txt" were taken as a list, this file would become the second input.
    std::ofstream(path("victim.txt")) << "victim";
    for (const char* name : {"../../x.afp", "..", "/etc/x.afp", "..\\..\\y.afp", "a,victim.txt"}) {
        std::string answer =
            upload({{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out}, {"responseformat", "json"}},
                   name);
        EXPECT_NE(std::string::npos, answer.find("E003: Invalid request 1. Reason: Invalid inputbuffer parameter on "
                                                 "transform request: the file name may hold no folder, comma, quote "
                                                 "or control character"))
            << name << "\n" << answer;
        // Checked inside the loop so that a file left behind is reported with the name that caused
        // it. The refusal has to come before anything is cached.
        EXPECT_TRUE(entries(temp).empty()) << name;
    }
    EXPECT_EQ("victim", readAll(path("victim.txt")));
    EXPECT_TRUE(entries(out).empty());
    // A plain name with blanks is cached and converted.
    std::string answer = upload({{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out},
                                 {"responseformat", "json"}, {"server_log_level", "debug"}},
                                "my stmt.afp");
    EXPECT_NE(std::string::npos, answer.find("\"Status\": \"Success\"")) << answer;
    // Even at debug level the cached copy goes.
    EXPECT_TRUE(entries(temp).empty());
    struct stat info;
    // The places the refused names could have led to, in the working folder and one level above
    // it. A stat result other than 0 means that no such file exists.
    EXPECT_NE(0, stat(path("x.afp").c_str(), &info));
    EXPECT_NE(0, stat((std::string(dir) + "/../x.afp").c_str(), &info));
    EXPECT_NE(0, stat(path("y.afp").c_str(), &info));
}

TEST_F(TransformFlowTest, DocumentNamesAreQuotedUnlessPlain)
{
    // A name of letters, digits, '_', '-' and '.' stays bare; a blank puts the value in quotes,
    // and inside the quotes a backslash is doubled. After the C++ escapes, the last row sends
    // a\b.afp and expects "a\\b.afp.ascii" with two backslashes.
    struct Case {
        const char* fileName;
        const char* disposition;
    } cases[] = {
        {"stmt_5-a.afp", "inline; filename=stmt_5-a.afp.ascii"},
        {"my stmt.afp", "inline; filename=\"my stmt.afp.ascii\""},
        {"a\\b.afp", "inline; filename=\"a\\\\b.afp.ascii\""},
    };
    for (const Case& c : cases) {
        Answer answer(upload({{"outputformat", "ascii"}}, c.fileName));
        EXPECT_EQ(c.disposition, answer.line("Content-Disposition")) << c.fileName;
    }
    // A file name sent with a line break cannot add a header line.
    Answer injected(upload({{"outputformat", "ascii"}}, "a.afp\r\nX-Injected: 1"));
    // If the line break in the name reached the answer, X-Injected would begin a line of its own
    // and line() would find it.
    EXPECT_EQ("<none>", injected.line("X-Injected")) << injected.header;
}

TEST(TransformCacheName, KeepsTheLastComponentWithoutLeadingDots)
{
    // Both '/' and '\' separate folders, and leading dots go after the split: "a\..\.y" has the
    // last component ".y" and gives "y". A name of dots alone, one ending in a separator, and null
    // come out empty.
    struct Case {
        const char* upload;
        const char* cached;
    } cases[] = {{"stmt.afp", "stmt.afp"}, {"../../x.afp", "x.afp"}, {"..", ""},      {"a\\..\\.y", "y"},
                 {"/etc/passwd", "passwd"}, {".hidden", "hidden"},   {"dir/", ""}, {nullptr, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.cached, VMRTransformAction::cacheFileName(c.upload)) << (c.upload ? c.upload : "null");
}


TEST(LibraryModule, RefusesMissingArgumentsBeforeCallingTheLibrary)
{
    // Real output variables are passed, so that the input arguments are what the calls must object
    // to.
    unsigned char byte = 0x5a;
    unsigned char* output = nullptr;
    long length = 0;
    // The calls run while the table is being filled, and the loop then compares texts. The
    // argument list picks the overload: five arguments mean buffers, three mean files or, with
    // true as the last one, addresses. Each message names the variant that was called.
    struct Case {
        std::string thrown;
        const char* text;
    } cases[] = {
        {svrThrownText([&] { vmrsdk_transform(nullptr, nullptr, 0, &output, &length); }),
         "E002: Invalid parameter passed to function: vmrsdk_transform(BufIn-BufOut): Null input buffer"},
        {svrThrownText([&] { vmrsdk_transform(nullptr, &byte, 0, &output, &length); }),
         "E002: Invalid parameter passed to function: vmrsdk_transform(BufIn-BufOut): Invalid input buffer length (0)"},
        {svrThrownText([&] { vmrsdk_transform(nullptr, nullptr, false); }),
         "E002: Invalid parameter passed to function: vmrsdk_transform(FileIn-FileOut): Null input file name list"},
        {svrThrownText([&] { vmrsdk_transform(nullptr, nullptr, true); }),
         "E002: Invalid parameter passed to function: vmrsdk_transform(StreamIn-FileOut): Null input URL list"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.thrown);
}

TEST(LibraryModule, ReaderServesTheContextsDocumentWhateverTheLetterCase)
{
    char id[] = "stmt_000012";
    unsigned char bytes[] = {1, 2, 3};
    // A local object that the library module is given by address. It has to live until
    // vmrsdk_clearContext, which is why the context is cleared before the test returns.
    svrReaderContext context;
    context.id = id;
    context.data = bytes;
    context.length = 3;
    vmrsdk_setContext(&context, nullptr);
    // Same identifier in upper case. The other one differs in its last digit, so a match on the
    // beginning alone would wrongly be accepted.
    char asked[] = "STMT_000012";
    char other[] = "stmt_000013";
    // The caller owns the document. Its buffer is a copy, as the comparison of the two addresses
    // shows, so it is released first and the structure after it; the context's own bytes stay
    // untouched.
    vmrDocument* document = _vmrsdk_documentReader(asked);
    ASSERT_NE(nullptr, document);
    EXPECT_EQ(3, document->length);
    EXPECT_EQ(0, memcmp(bytes, document->buffer, 3));
    EXPECT_NE(bytes, document->buffer);
    free(document->buffer);
    free(document);
    EXPECT_EQ(nullptr, _vmrsdk_documentReader(other));
    EXPECT_EQ(nullptr, _vmrsdk_documentReader(nullptr));
    // The same question that was answered above now gets null, which shows that no pointer to the
    // local context is kept for the reader.
    vmrsdk_clearContext();
    EXPECT_EQ(nullptr, _vmrsdk_documentReader(asked));
}

} // namespace

// Input addresses: the library reads them through URL streams, one request per
// 12,288-byte window, and writes what it writes for the same file on disk.
class AddressFlowTest : public TransformFlowTest {
protected:
    // The base SetUp already allows the loopback host, which the test server needs. The document
    // goes into a folder of its own, so that the server hands out nothing but that.
    void SetUp() override
    {
        TransformFlowTest::SetUp();
        served = path("served");
        ASSERT_EQ(0, mkdir(served.c_str(), 0700));
        longStatement = readAll(vmrApiTest::sample("fop-statement40.afp"));
        // At least 30,000 bytes take the document past 24,576, where the third window of 12,288
        // begins. The request list expected later also needs it to end inside that window, so a
        // sample longer than 36,864 bytes would change that list.
        ASSERT_GE(longStatement.size(), 30000u);
        std::ofstream(served + "/a.afp", std::ios::binary) << longStatement;
    }
    // The text output of one input, alone in a fresh output folder.
    std::string textOf(const std::string& input, std::string* answer)
    {
        // Counts the runs up so that each conversion gets an empty folder, run1/, run2/ and so on.
        // Whatever is found there afterwards was written by that request.
        std::string folder = path("run" + std::to_string(++runs)) + "/";
        EXPECT_EQ(0, mkdir(folder.c_str(), 0700));
        *answer = form("inputurls=" + input + "&outputmode=file&outputfilepath=" + folder +
                       "&outputformat=ascii&responseformat=json");
        std::vector<std::string> files = entries(folder);
        // Returns empty text unless there is exactly one file. Tests of refused addresses use this
        // as proof that nothing was written, while the answer is handed back through the pointer,
        // which must not be null.
        return files.size() == 1 ? readAll(folder + files[0]) : std::string();
    }
    std::string served;
    std::string longStatement;
    int runs = 0;
};

TEST_F(AddressFlowTest, AnAddressConvertsAsTheSameFileOnDisk)
{
    // The second argument says whether the server honours range requests. The library reads an
    // address window by window, so a successful conversion needs it.
    svrHttpFolder server(served, true);
    ASSERT_TRUE(server.running());
    std::string local, remote;
    // The same bytes go once through the disk and once through the server. Comparing the two texts
    // finds a window read twice, skipped or cut short, which the page count alone might not show.
    std::string expected = textOf(served + "/a.afp", &local);
    std::string got = textOf(server.url("a.afp"), &remote);
    EXPECT_NE(std::string::npos, remote.find("\"Status\": \"Success\"")) << remote;
    EXPECT_NE(std::string::npos, remote.find("\"PageCount\": 40")) << remote;
    EXPECT_NE(std::string::npos, got.find("Account page 40 of the long statement.")) << got;
    EXPECT_EQ(expected, got);
    // One header-only request, then one request per window; the local run made none.
    EXPECT_EQ("HEAD /a.afp -\nGET /a.afp -\nGET /a.afp bytes=12288-\nGET /a.afp bytes=24576-\n", server.requests());
}

TEST_F(AddressFlowTest, AddressesOfTheServicesOwnNetworkAreRefusedUnlessAllowed)
{
    svrHttpFolder server(served, true);
    ASSERT_TRUE(server.running());
    // Replaces the fixture's settings with ones that have no AllowedHost line. The output folder
    // has to stay listed, or the requests would be refused for that instead.
    svrUseSettings("OutputFolder: " + out + "\nOutputFolder: " + std::string(dir) + "\n");
    const std::string port = server.url("").substr(17, server.url("").size() - 18);
    // An open port, a closed one, a name: the same refusal, nothing asked.
    std::string first;
    for (const std::string& url :
         {server.url("a.afp"), std::string("http://127.0.0.1:9/a.afp"), "http://localhost:" + port + "/a.afp"}) {
        std::string answer;
        EXPECT_EQ("", textOf(url, &answer));
        // The part from ", ErrorMsg: " to the next quote leaves out the address, which differs
        // from case to case. What remains can be compared word for word.
        size_t at = answer.find(", ErrorMsg: ");
        ASSERT_NE(std::string::npos, at) << answer;
        std::string reason = answer.substr(at, answer.find('"', at) - at);
        EXPECT_NE(std::string::npos, reason.find("the address lies in the service's own network")) << reason;
        // The first refusal becomes the model for the others. A difference between the open and
        // the closed port would tell a client what is listening inside the network.
        if (first.empty())
            first = reason;
        EXPECT_EQ(first, reason);
    }
    // The listener is running and reachable, so an empty list means the refusal came before a
    // connection was used for a request.
    EXPECT_EQ("", server.requests());
}

TEST_F(AddressFlowTest, AddressesThatCannotBeReadAnswerE073AndWriteNothing)
{
    // A missing document, and a server that ignores ranges (it would hand out
    // the document's start at every offset).
    for (bool ranges : {true, false}) {
        // A new server for each pass, because the range support is fixed when it is created. With
        // ranges the missing document is asked for, without them the existing one.
        svrHttpFolder server(served, ranges);
        ASSERT_TRUE(server.running());
        std::string url = server.url(ranges ? "none.afp" : "a.afp");
        std::string answer;
        EXPECT_EQ("", textOf(url, &answer));
        EXPECT_NE(std::string::npos, answer.find("Status: 422 ERROR")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\"ReturnCode\": -100")) << answer;
        // The address is echoed in a JSON string, so its slashes appear escaped and the expected
        // text has to be converted the same way.
        EXPECT_NE(std::string::npos,
                  answer.find("E073: Unable to read data from the stream: File Name: " + jsonPath(url)))
            << answer;
    }
}

// HTML inputs: the HTML action turns pages into PDF (each or merged) or, with
// the library after it, into any library format through PDF.
class HtmlFlowTest : public TransformFlowTest {
protected:
    void SetUp() override
    {
        TransformFlowTest::SetUp();
        int status = -1;
        // Asks for the external programs before a page is converted. When the check reports a
        // failure, GTEST_SKIP in SetUp keeps the test body from running at all, so the paths a and
        // b left empty do no harm.
        svrShell("command -v wkhtmltopdf qpdf pdftotext pdfinfo tiffinfo anytopnm pamfile >/dev/null", &status);
        if (status != 0)
            GTEST_SKIP() << "wkhtmltopdf, qpdf, poppler-utils, libtiff-tools and netpbm make and check the pages";
        a = page("a.html", "Alpha page text");
        b = page("b.html", "Beta page text");
    }
    // Writing a name again replaces the page and leaves the path as it was. Tests use this to
    // change what a later request converts. The text goes into the HTML unescaped, so it should be
    // plain words.
    std::string page(const std::string& name, const std::string& text)
    {
        std::ofstream(path("in/" + name)) << "<html><body><p>" << text << "</p></body></html>\n";
        return path("in/" + name);
    }
    // Extracts the text to standard output and drops the tool's messages. A file that is missing
    // or no PDF gives empty text, which fails the searches made on it.
    std::string textOf(const std::string& pdf) { return svrShell("pdftotext -q '" + pdf + "' - 2>/dev/null"); }
    std::string a;
    std::string b;
};

TEST_F(HtmlFlowTest, PagesBecomeAPdfEachOrOneMergedPdf)
{
    // Outputs of the HTML action are named after the page alone, a.pdf and b.pdf, without a
    // request name or random digits. That is why a second request for the same page can collide
    // with the first.
    std::string answer = form("vmr_InputFormat=html&inputurls=" + a + "," + b +
                              "&outputformat=pdf&outputmode=file&outputfilepath=" + out + "&responseformat=json");
    EXPECT_NE(std::string::npos, answer.find("\"Filename\": \"a.pdf,b.pdf\""))
        << answer;
    // The library does not take part in a plain HTML to PDF conversion, so its statistics have no
    // place in the answer.
    EXPECT_EQ(std::string::npos, answer.find("Statistic")) << answer;
    EXPECT_NE(std::string::npos, textOf(out + "a.pdf").find("Alpha page text"));
    EXPECT_NE(std::string::npos, textOf(out + "b.pdf").find("Beta page text"));

    // A page of the same name from another request keeps the first one's
    // file: refused by name, nothing half-written left behind.
    const std::string first = readAll(out + "a.pdf");
    // The new text under the old name makes an overwrite visible: a.pdf would then no longer equal
    // the copy read before.
    page("a.html", "Another client's page");
    answer = form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=pdf&outputmode=file&outputfilepath=" + out +
                  "&responseformat=json");
    EXPECT_NE(std::string::npos, answer.find("E101: H2X Module Error: Unable to name the output file ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("File exists")) << answer;
    // The folder is looked for twice, escaped as in a JSON string and plain, since an error text
    // could carry either form.
    EXPECT_EQ(std::string::npos, answer.find(jsonPath(out))) << answer;
    EXPECT_EQ(std::string::npos, answer.find(out)) << answer;
    EXPECT_TRUE(first == readAll(out + "a.pdf"));
    EXPECT_EQ(2u, entries(out).size());
    // Puts the first text back, because the merge that follows searches for it.
    page("a.html", "Alpha page text");

    std::string merged = path("merged") + "/";
    ASSERT_EQ(0, mkdir(merged.c_str(), 0700));
    answer = form("vmr_InputFormat=HTML&vmr_FileCreationMode=doc_merge&inputurls=" + a + "," + b +
                  "&outputformat=PDF&outputmode=file&outputfilepath=" + merged + "&responseformat=json");
    // A merged file belongs to no single page, so its name is "merge_" with the request's
    // generated name and cannot collide as the single pages do.
    std::string name = outputFile(merged, "merge_", 1, "\\.pdf");
    ASSERT_NE("", name) << answer;
    EXPECT_NE(std::string::npos, answer.find("\"Filename\": \"" + name + "\"")) << answer;
    EXPECT_EQ(std::vector<std::string>{name}, entries(merged));
    EXPECT_NE(std::string::npos, svrShell("pdfinfo '" + merged + name + "'").find("Pages:           2"));
    std::string text = textOf(merged + name);
    // Compares positions in the extracted text: the pages must come in the order in which the
    // inputs were listed.
    EXPECT_LT(text.find("Alpha page text"), text.find("Beta page text")) << text;
    // The intermediate files of the converter are gone.
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(HtmlFlowTest, OtherFormatsAreMadeByTheLibraryFromTheIntermediatePdf)
{
    // The library renders the PDF's whole page: an A4 page in the asked
    // format.
    for (const char* format : {"tiff", "jpeg", "png"}) {
        SCOPED_TRACE(format);
        // A folder for each format, so the single file found in it must come from this request.
        std::string folder = path(format) + "/";
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        std::string answer = form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=" + format +
                                  "&outputmode=file&outputfilepath=" + folder + "&responseformat=json");
        EXPECT_NE(std::string::npos, answer.find("\"Status\": \"Success\"")) << answer;
        std::vector<std::string> files = entries(folder);
        ASSERT_EQ(1u, files.size()) << answer;
        EXPECT_NE(std::string::npos, answer.find("\"Filename\": \"" + files[0] + "\"")) << answer;
        std::string image = "'" + folder + files[0] + "'";
        int width = 0, height = 0;
        // anytopnm reads the three formats alike and pamfile prints width and height. If the
        // pipeline yields nothing, both stay 0 and the assertion below stops before the division.
        std::istringstream(svrShell("anytopnm " + image + " 2>/dev/null | pamfile -size")) >> width >> height;
        ASSERT_GT(width, 0) << files[0];
        // An A4 page is about 595 by 842 points, a ratio of 1.415. Comparing the ratio instead of
        // the size leaves the resolution free, and the tolerance absorbs the rounding to whole
        // pels.
        EXPECT_NEAR(842.0 / 595.0, static_cast<double>(height) / width, 0.01) << width << " x " << height;
        // The page's text is drawn: its darkest pel is well below white.
        double darkest = 1;
        // The picture is turned to grey and its minimum scaled to the range 0 to 1. Empty output
        // leaves the starting value 1 in place, so a failing pipeline cannot pass for drawn text.
        std::istringstream(svrShell("anytopnm " + image + " 2>/dev/null | ppmtopgm | pamsumm -min -brief -normalize")) >>
            darkest;
        EXPECT_LT(darkest, 0.5) << files[0];
        // Neither the intermediate PDF nor the request's folder is left.
        EXPECT_TRUE(entries(temp).empty());
    }

    // Merged pages become the pages of one TIFF.
    std::string merged = path("merged") + "/";
    ASSERT_EQ(0, mkdir(merged.c_str(), 0700));
    std::string answer = form("vmr_InputFormat=html&vmr_FileCreationMode=doc_merge&inputurls=" + a + "," + b +
                              "&outputformat=tiff&outputmode=file&outputfilepath=" + merged + "&responseformat=json");
    std::vector<std::string> files = entries(merged);
    ASSERT_EQ(1u, files.size()) << answer;
    // tiffinfo prints one heading for each page of the file and grep counts them. The expected
    // text includes the newline that ends grep's output.
    EXPECT_EQ("2\n", svrShell("tiffinfo '" + merged + files[0] + "' 2>/dev/null | grep -c '^TIFF Directory'"));
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(HtmlFlowTest, APageAnsweredInMemory)
{
    // The converter's output file is set by ./mod_h2x.prop only.
    svrLogCapture log;
    // The refused option does not stop the request: it is logged and dropped, and the PDF still
    // comes back in the answer.
    std::string answer = form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=pdf&outputmode=buffer" +
                              "&h2x_global_out=" + path("x.pdf"));
    Answer parts(answer);
    EXPECT_EQ(0u, parts.body.find("%PDF-")) << answer.substr(0, 400);
    EXPECT_TRUE(log.has("Invalid Option: h2x_global_out=")) << log.text();
    struct stat info;
    EXPECT_NE(0, stat(path("x.pdf").c_str(), &info));
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(HtmlFlowTest, OtherFormatsAreAnsweredInMemoryFromTheIntermediatePdf)
{
    for (const char* format : {"png", "tiff"}) {
        SCOPED_TRACE(format);
        // No output mode is given, so the result is a buffer, although the way there leads through
        // an intermediate PDF in the temporary folder.
        Answer answer(form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=" + format));
        ASSERT_EQ("200 OK", answer.line("Status")) << answer.header << answer.body.substr(0, 600);
        std::ofstream(path("answer.bin"), std::ios::binary) << answer.body;
        int rc = 0;
        // The first letter of the format picks the checking tool; its exit status comes back
        // through rc and its output is thrown away.
        svrShell(std::string(format[0] == 'p' ? "pngcheck -q " : "tiffinfo ") + path("answer.bin") + " >/dev/null 2>&1",
                 &rc);
        EXPECT_EQ(0, rc);
        EXPECT_TRUE(entries(temp).empty());
        EXPECT_TRUE(entries(out).empty());
    }
    // Two pages merged: one TIFF holds both, one PNG cannot.
    std::string merged = "vmr_InputFormat=html&vmr_FileCreationMode=doc_merge&inputurls=" + a + "," + b;
    Answer tiff(form(merged + "&outputformat=tiff"));
    ASSERT_EQ("200 OK", tiff.line("Status")) << tiff.body.substr(0, 600);
    std::ofstream(path("answer.tif"), std::ios::binary) << tiff.body;
    EXPECT_EQ("2\n", svrShell("tiffinfo " + path("answer.tif") + " 2>/dev/null | grep -c '^TIFF Directory'"));
    std::string png = form(merged + "&outputformat=png&responseformat=json");
    // TIFF can hold both pages, while PNG would need one file for each. A single response body
    // cannot carry two, so the request fails instead of dropping a page.
    EXPECT_NE(std::string::npos, png.find("Status: 422 ERROR")) << png;
    EXPECT_NE(std::string::npos, png.find("output format png writes one file per page and the input has 2 pages"))
        << png;
    // Pages of several files are one answer only when merged.
    std::string several = form("vmr_InputFormat=html&inputurls=" + a + "," + b + "&outputformat=png");
    EXPECT_NE(std::string::npos, several.find("Several HTML inputs to buffer output need")) << several;
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(HtmlFlowTest, AnUploadedPageIsCachedInTheRequestsFolderAndRemoved)
{
    // upload() sends whatever statement holds, so replacing it is enough to upload a page instead
    // of the AFP document.
    statement = "<html><body><p>Uploaded page text</p></body></html>\n";
    Answer answer(upload({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"}}, "up.html"));
    ASSERT_EQ(0u, answer.body.find("%PDF-")) << answer.header;
    std::string pdf = path("up.pdf");
    std::ofstream(pdf, std::ios::binary) << answer.body;
    EXPECT_NE(std::string::npos, textOf(pdf).find("Uploaded page text"));
    EXPECT_TRUE(entries(temp).empty());
}

TEST_F(HtmlFlowTest, RequestsThatCannotBeServedAnswerTheirReason)
{
    svrHttpFolder server(dir, false);
    ASSERT_TRUE(server.running());
    // The listed texts must all occur in the answer, which lets a row leave out the changing part
    // between them. A null code means that the return code is not checked for that row.
    struct Case {
        std::string query;
        std::vector<std::string> texts;
        const char* code;
    };
    const Case cases[] = {
        {"inputurls=" + server.url("none.html") + "&outputmode=file&outputfilepath=" + out,
         {"E101: H2X Module Error: HTML to PDF transformation failed. Reason: ", " rc: 0, HttpErrorCode: 404"},
         "-101"},
        // One document answers a memory request: the second page would be lost.
        {"inputurls=" + a + "," + b + "&outputmode=buffer",
         {"Several HTML inputs to buffer output need vmr_FileCreationMode=doc_merge and PDF output"}, nullptr},
    };
    for (const Case& c : cases) {
        std::string answer = form("vmr_InputFormat=html&outputformat=pdf&responseformat=json&" + c.query);
        EXPECT_NE(std::string::npos, answer.find("Status: 422 ERROR")) << c.query << "\n" << answer;
        for (const std::string& text : c.texts)
            EXPECT_NE(std::string::npos, answer.find(text)) << c.query << "\n" << answer;
        if (c.code != nullptr)
            EXPECT_NE(std::string::npos, answer.find(std::string("\"ReturnCode\": ") + c.code)) << answer;
    }
    // Neither request may leave a file, not even the one that got as far as the converter before
    // it failed.
    EXPECT_TRUE(entries(out).empty());
}

TEST_F(HtmlFlowTest, PagesReachNoAddressOfTheServicesOwnNetwork)
{
    ASSERT_EQ(0, mkdir(path("inside").c_str(), 0700));
    std::ofstream(path("inside/secret.txt")) << "Inside secret\n";
    svrHttpFolder inside(path("inside"), false);
    ASSERT_TRUE(inside.running());
    // The same cut as for the other listener: 17 characters of scheme, host and colon in front,
    // one slash at the end.
    const std::string port = inside.url("").substr(17, inside.url("").size() - 18);
    std::string frames = page("frames.html", "Framing page") + "";
    // Overwrites the page just made, using its path. The frame reaches the listener by its numeric
    // address and the image by the name localhost, so a check of one spelling alone would let the
    // other through.
    std::ofstream(frames) << "<html><body><p>Framing page</p><iframe src=\"" << inside.url("secret.txt")
                          << "\"></iframe><img src=\"http://localhost:" << port << "/i.png\"></body></html>\n";
    // Without an AllowedHost line: the page fails whatever listens there,
    // and the listener hears nothing.
    svrUseSettings("OutputFolder: " + out + "\nInputFolder: " + std::string(dir) + "\n");
    std::string answer = form("vmr_InputFormat=html&outputformat=pdf&responseformat=json&inputurls=" + frames);
    EXPECT_NE(std::string::npos, answer.find("E101: H2X Module Error: ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("HttpErrorCode: 403")) << answer;
    // Here the address is the input itself, not something a page refers to. Both ways have to end
    // with the same 403.
    std::string address = form("vmr_InputFormat=html&outputformat=pdf&responseformat=json&inputurls=" +
                               inside.url("secret.txt"));
    EXPECT_NE(std::string::npos, address.find("HttpErrorCode: 403")) << address;
    EXPECT_EQ("", inside.requests());
    // Allowed, the same page shows the frame.
    svrUseSettings("OutputFolder: " + out + "\nInputFolder: " + std::string(dir) + "\nAllowedHost: 127.0.0.1\n");
    // The same page as before, now with the host allowed. It shows that the earlier refusal came
    // from the settings and not from a fault in the page, and the frame's text must appear in the
    // PDF.
    Answer allowed(form("vmr_InputFormat=html&outputformat=pdf&inputurls=" + frames));
    ASSERT_EQ("200 OK", allowed.line("Status")) << allowed.body.substr(0, 400);
    std::ofstream(path("framed.pdf"), std::ios::binary) << allowed.body;
    EXPECT_NE(std::string::npos, textOf(path("framed.pdf")).find("Inside secret"));
}

TEST_F(HtmlFlowTest, PagesWithoutAnOutputFolderGoToTheConfiguredOneAndAMissingFolderIsCreated)
{
    // Without an output file path the pages go to the first OutputFolder,
    // never into the working folder.
    std::string answer = form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=pdf&outputmode=file");
    // Without a JSON response format the answer is plain text, so the label stands without quotes.
    EXPECT_NE(std::string::npos, answer.find("Filename: \"a.pdf\"")) << answer;
    EXPECT_NE(std::string::npos, textOf(out + "a.pdf").find("Alpha page text"));
    struct stat info;
    // A relative path, resolved against the working folder: no folder named after the format may
    // appear there.
    EXPECT_NE(0, stat("pdf", &info));
    // A folder below an output folder is made when it is missing.
    answer = form("vmr_InputFormat=html&inputurls=" + a + "&outputformat=pdf&outputmode=file&outputfilepath=" + out +
                  "new/deeper");
    // The requested path had no slash at its end, and both of its last folders were missing. The
    // file still has to land inside deeper. The name a.pdf is free there, so it does not collide
    // with the first request's file.
    EXPECT_NE(std::string::npos, answer.find("Filename: \"a.pdf\"")) << answer;
    EXPECT_NE(std::string::npos, textOf(out + "new/deeper/a.pdf").find("Alpha page text"));
}

TEST(TransformScenarioChain, HtmlInputsGoThroughPdf)
{
    // A null entry leaves the request's default in place. The names are built from input format,
    // "2" and output format in the spelling given, and two names mean that the HTML action makes a
    // PDF which the library then converts.
    struct Case {
        const char* input;
        const char* output;
        const char* mode;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {"any2pdf"}},
        {"HTML", "PDF", nullptr, {"HTML2PDF"}},
        {"html", "svg", nullptr, {"html2svg"}},
        {"html", "tiff", "doc_merge", {"html2pdf", "pdf2tiff"}},
    };
    for (const Case& c : cases) {
        TransformRequest request;
        if (c.input != nullptr)
            request.setModuleOption("vmr", "settings", "InputFormat", c.input);
        if (c.output != nullptr)
            request.setOutputFormat(c.output);
        if (c.mode != nullptr)
            request.setModuleOption("vmr", "settings", "FileCreationMode", c.mode);
        // The pointer owns the list, so its nodes and actions may be used only inside this pass of
        // the loop.
        std::unique_ptr<svrActionList> list(TransformScenario::buildActionsList(&request));
        std::vector<std::string> names;
        for (svrActionNode* node = list->getHead(); node != nullptr; node = node->next) {
            names.push_back(node->action->getName());
            EXPECT_EQ(TransformRequest::OUTPUT_FILE, node->action->getOutputMode());
            // Merging is expected on each action of the chain, not just the first, and solely in
            // the row that sets a file creation mode.
            EXPECT_EQ(c.mode != nullptr && c.input != nullptr, node->action->isMerge()) << names.back();
        }
        EXPECT_EQ(c.names, names);
        // The row without an HTML input has a library action at its head; the cast below would be
        // wrong for it.
        if (c.input == nullptr)
            continue;
        // A result at an address is refused whatever the input.
        svrActionParam param;
        param.request = &request;
        H2XTransformAction* html = static_cast<H2XTransformAction*>(list->getHead()->action);
        // Set on the action after the chain was built, because the scenario gives its actions file
        // output, as checked above.
        html->setOutputMode(TransformRequest::OUTPUT_URL);
        for (const char* input : {"http://127.0.0.1/a.html", "/w/a.html"}) {
            param.setInputURLs(input, false);
            // The action reports a refusal by throwing a C string. Returning without an exception
            // counts as a failure, and the first character of the input tells a file from an
            // address and picks the expected text.
            try {
                html->transform(&param);
                ADD_FAILURE() << input;
            } catch (const char* text) {
                EXPECT_STREQ(input[0] == '/' ? "File input to URL output transformation is not supported"
                                             : "URL input to URL output transformation is not supported",
                             text);
            }
        }
        if (names.size() == 2)
            EXPECT_NE(nullptr, dynamic_cast<H2XTransformAction*>(list->getHead()->action));
    }
}

// Asynchronous jobs as the process that takes the re-posted request runs
// them: the job file's final name and lines, and the status posted to the
// callback listener.
class AsyncJobTest : public TransformFlowTest {
protected:
    // Creates the service directory, where job files are kept, and the folder in which the
    // callback listener stores what is posted to it. The base SetUp leaves sServiceDir unset.
    void SetUp() override
    {
        TransformFlowTest::SetUp();
        ASSERT_EQ(0, mkdir(path("services").c_str(), 0700));
        snprintf(sServiceDir, sizeof(sServiceDir), "%s/services/", dir);
        ASSERT_EQ(0, mkdir(path("cb").c_str(), 0700));
    }
    // Clears the service directory first, while the folder it names still exists; the base class
    // does the rest.
    void TearDown() override
    {
        sServiceDir[0] = '\0';
        TransformFlowTest::TearDown();
    }
    // The script name is what makes the request asynchronous. The answer is still returned to the
    // caller, so the job has ended by the time this function returns.
    std::string job(const std::string& query)
    {
        std::map<std::string, std::string> variables = post(query, "application/x-www-form-urlencoded");
        variables["SCRIPT_NAME"] = "/services/vmrtransformation.async";
        return svrAnswer(variables, query);
    }
    // Posts are counted from 1 over the life of the listener, whichever job sent them. A post that
    // did not happen gives empty text.
    std::string posted(int n) { return readAll(path("cb/post-" + std::to_string(n) + ".body")); }
};

TEST_F(AsyncJobTest, JobsEndDoneOrErrorAndPostTheirStatus)
{
    std::string a = copySample("a.afp");
    svrHttpFolder listener(path("cb"), false);
    ASSERT_TRUE(listener.running());
    svrLogCapture log;
    std::string common = "&outputformat=ascii&outputfilepath=" + out + "&responseformat=json";
    // The listener answers with the status named in the path, so status/200 accepts the callback
    // and status/404 rejects it.
    std::string done = job("jobid=J42&inputurls=" + a + "&statuscallback=" + listener.url("status/200") + common);
    EXPECT_NE(std::string::npos, done.find("\"Status\": \"Success\"")) << done;
    // Any client that knows a job id reads its status: the input stands by
    // its name, without the server's folders.
    EXPECT_EQ("JobID:\"J42\"\nJobPID:\"" + std::to_string(iPID) + "\"\nFilename:\"a.afp\"\nStatus:\"Done\"\n",
              readAll(path("services/J42_done")));
    std::string status = posted(1);
    EXPECT_NE(std::string::npos, status.find("\"JobID\": \"J42\"")) << status;
    EXPECT_NE(std::string::npos, status.find("\"Filename\": \"a.afp\"")) << status;
    EXPECT_NE(std::string::npos, status.find("\"ResponseTime\": ")) << status;
    EXPECT_NE(std::string::npos, listener.requests().find("POST /status/200 application/json|Velmora Server v1.5.17"));

    // An input that passes validation but does not exist, so the job starts and ends in an error
    // file instead of being refused beforehand.
    std::string missing = path("in/nofile.afp");
    job("jobid=J43&inputurls=" + missing + common);
    std::string failed = readAll(path("services/J43_error"));
    EXPECT_NE(std::string::npos, failed.find("\nStatus:\"Error: Pid=")) << failed;
    EXPECT_NE(std::string::npos, failed.find("E100: VMR Module Error: ")) << failed;
    // No status answer, callback or job file names a folder of the server.
    for (const std::string& shown :
         {readAll(path("services/J42_done")), failed, posted(1),
          svrAnswer(svrGet("/services/getStatus", "jobid=J42&responseformat=json")),
          svrAnswer(svrGet("/services/getStatus", "jobid=J43&responseformat=json")),
          svrAnswer(svrGet("/services/getStatus", "jobid=J43")),
          svrAnswer(svrGet("/services/getStatus", "jobid=J99&responseformat=json"))}) {
        // Looks for the working folder as it is on disk and as JSON would escape it. The list
        // above covers files, callback and status answers, in JSON and in plain text, down to a
        // job id that does not exist.
        EXPECT_EQ(std::string::npos, shown.find(dir)) << shown;
        EXPECT_EQ(std::string::npos, shown.find(jsonPath(dir))) << shown;
    }

    // The conversion succeeds and just the callback fails: the job must still be recorded as done,
    // while the answer and the log report the rejected callback.
    std::string refused = job("jobid=J44&inputurls=" + a + "&statuscallback=" + listener.url("status/404") + common);
    EXPECT_NE(std::string::npos, readAll(path("services/J44_done")).find("Status:\"Done\"\n"));
    EXPECT_NE(std::string::npos, refused.find("Exception while executing status callback for request ")) << refused;
    EXPECT_TRUE(log.has("Sending JSON request failed with http status code (404)")) << log.text();

    // An upload's job has no file name to tell.
    Upload file{"stmt5.afp", statement};
    std::string body = multipart({{"jobid", "J46"}, {"outputformat", "ascii"}, {"outputfilepath", out},
                                  {"statuscallback", listener.url("status/200")}},
                                 &file);
    std::map<std::string, std::string> variables =
        post(body, (std::string("multipart/form-data; boundary=") + kBoundary).c_str());
    variables["SCRIPT_NAME"] = "/services/vmrtransformation.async";
    svrAnswer(variables, body);
    EXPECT_EQ(std::string::npos, readAll(path("services/J46_done")).find("Filename")) << readAll(path("services/J46_done"));
    // The third post: J42 sent the first, J44 the second although it was rejected, and J43 had no
    // callback.
    std::string uploadStatus = posted(3);
    EXPECT_NE(std::string::npos, uploadStatus.find("\"JobID\": \"J46\"")) << uploadStatus;
    // The answer names its output file; the job adds no input file name after its id.
    EXPECT_EQ(std::string::npos, uploadStatus.find("\"Filename\"", uploadStatus.find("\"JobID\""))) << uploadStatus;
}

TEST_F(AsyncJobTest, AJobIdNamesOneJob)
{
    std::string a = copySample("a.afp");
    std::string common = "&inputurls=" + a + "&outputformat=ascii&outputfilepath=" + out + "&responseformat=json";
    std::string done = job("jobid=J60" + common);
    EXPECT_NE(std::string::npos, done.find("\"Status\": \"Success\"")) << done;
    // A second job of a finished id is refused: its status stays the first one's.
    std::string again = job("jobid=J60" + common);
    EXPECT_NE(std::string::npos, again.find("E003: Invalid request 1. Reason: Invalid JobId parameter on asynchronous "
                                            "transform request: the job id is in use"))
        << again;
    // A finished job that did not run in this test, written by hand. It shows that an error file
    // blocks its id just as a done file does.
    std::ofstream(path("services/J61_error")) << "JobID:\"J61\"\nStatus:\"Error\"\n";
    EXPECT_NE(std::string::npos, job("jobid=J61" + common).find("the job id is in use"));
    std::vector<std::string> files = entries(path("services"));
    // readdir gives no fixed order, so the names are sorted before the comparison. The exact list
    // also shows that the refused jobs left no working file behind.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"J60_done", "J61_error", "log"}), files);
    // The job that meets a finished file (another process ended it since
    // the request was checked) leaves the file alone.
    TransformRequest request;
    // Calls the creation of the job file directly, past the check a request goes through first.
    // J60 has already ended, so it must throw.
    AsyncRequestHandler handler;
    EXPECT_NE("", svrThrownText([&] { handler.createJobFile(&request, "J60"); }));
    EXPECT_EQ("JobID:\"J61\"\nStatus:\"Error\"\n", readAll(path("services/J61_error")));
}

TEST_F(AsyncJobTest, AJobIdIsClaimedOnce)
{
    // The claim is the exclusive creation of the job's file: a second claim
    // of the id, however soon, is refused, and the first claim's file stays.
    std::string token = AsyncRequestHandler::claimJobId(1, "C1");
    // The token is handed to whoever made the claim. Together with the id it lets a later step
    // prove that the claim is its own, as isJobIdClaimedBy does below.
    EXPECT_EQ(32u, token.size());
    std::string working = readAll(path("services/C1_working"));
    std::string second = svrThrownText([] { AsyncRequestHandler::claimJobId(2, "C1"); });
    EXPECT_NE(std::string::npos, second.find("the job id is in use")) << second;
    // Comparing the content, not just the existence, shows that the refused claim did not rewrite
    // the file.
    EXPECT_EQ(working, readAll(path("services/C1_working")));
    EXPECT_TRUE(TransformRequest::isJobIdClaimedBy("C1", token.c_str()));
    AsyncRequestHandler::releaseJobId("C1");
}

TEST_F(AsyncJobTest, EndedJobsKeepTheNewestHundredRecords)
{
    // 150 failed jobs: the service directory keeps the records of the
    // newest 100 (VMRSERVER_MAX_JOB_FILES), the last one's among them.
    const std::string common = "&inputurls=" + path("in/none.afp") + "&outputformat=ascii&outputfilepath=" + out;
    // The input does not exist, so each job fails quickly and leaves one error file, F1_error to
    // F150_error.
    for (int i = 1; i <= 150; ++i)
        job("jobid=F" + std::to_string(i) + common);
    std::vector<std::string> records;
    // The length test has to come first: for a short name such as "log", size() - 6 would wrap
    // around to a huge position and compare would throw.
    for (const std::string& name : entries(path("services")))
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_error") == 0)
            records.push_back(name);
    EXPECT_EQ(100u, records.size());
    EXPECT_NE(std::string::npos, readAll(path("services/F150_error")).find("E100: VMR Module Error: "));
    EXPECT_NE(std::string::npos,
              svrAnswer(svrGet("/services/getStatus", "jobid=F150&responseformat=json")).find("\"JobID\": \"F150\""));
    // The setting lowers the number.
    setenv("VMRSERVER_MAX_JOB_FILES", "3", 1);
    // The lower limit takes effect with the next job that ends. The variable is removed right
    // after it, so later tests in this process get the default again.
    job("jobid=F151" + common);
    unsetenv("VMRSERVER_MAX_JOB_FILES");
    EXPECT_EQ(4u, entries(path("services")).size()); // three records and log/
    // The twelve characters are JobID:"F151", which shows that the newest record is among the
    // three kept.
    EXPECT_EQ("JobID:\"F151\"", readAll(path("services/F151_error")).substr(0, 12));
}

TEST_F(AsyncJobTest, UnsafeJobIdsAndLineBreaksAreRefusedWithoutAFile)
{
    std::string a = copySample("a.afp");
    // Stands for a job still running, so that J45 is refused because it is in use while its
    // spelling is fine.
    std::ofstream(path("services/J45_working")) << "JobID:\"J45\"\n";
    // The fields are percent-encoded as a client would send them, so the rows can carry a line
    // feed, a NUL or another control character inside a value.
    struct Case {
        const char* fields;
        const char* reason;
    } cases[] = {
        {"jobid=../x", "Invalid JobId parameter on asynchronous transform request"},
        {"jobid=a%0Ab", "Invalid JobId parameter on asynchronous transform request"},
        // Not cut at the NUL and taken as "nul".
        {"jobid=nul%00x", "Invalid jobid parameter on asynchronous transform request: the value holds a NUL byte"},
        {"jobid=J49&outputformat=ascii%00..%2Fx", "Invalid outputformat parameter on asynchronous transform request: "
                                                   "the value holds a NUL byte"},
        {"jobid=J4%01", "Invalid JobId parameter on asynchronous transform request"},
        {"jobid=.hidden", "Invalid JobId parameter on asynchronous transform request"},
        {"jobid=J45", "Invalid JobId parameter on asynchronous transform request"},
        {"jobid=J47&inputurls=x%0AStatus:%22Done%22", "Invalid InputURLs parameter on asynchronous transform request"},
        {"outputformat=ascii", "Missing or empty JobId parameter on asynchronous transform request"},
        {"jobid=J48&statuscallback=https://127.0.0.1/cb",
         "Unsupported protocol in status callback URL (https:\\/\\/127.0.0.1\\/cb). Only http protocol is supported."},
    };
    std::vector<std::string> before = entries(path("services"));
    for (const Case& c : cases) {
        std::string fields = c.fields;
        // Rows without an input of their own get a valid one. The field under test is then the one
        // thing wrong with the request.
        if (fields.find("inputurls") == std::string::npos)
            fields += "&inputurls=" + a;
        std::string answer = job(fields + "&responseformat=json");
        EXPECT_NE(std::string::npos, answer.find(std::string("E003: Invalid request 1. Reason: ") + c.reason))
            << c.fields << "\n" << answer;
    }
    // The count is the same before and after, so none of the refused requests left a job file, and
    // the running job's file keeps its line.
    EXPECT_EQ(before.size(), entries(path("services")).size());
    EXPECT_EQ("JobID:\"J45\"\n", readAll(path("services/J45_working")));
}

// Requests of a hostile client against the service set up as the README
// says: the installed velmora.ini in the working folder (OutputFilePath=.,
// LogPath=.), an output folder out/ beside a folder outside/, and scripts of
// a folder of their own. Nothing a request sends is written into the working
// folder or outside out/, and no script but the script folder's runs.
class InstalledIniTest : public TransformFlowTest {
protected:
    // Replaces the fixture's INI with the installed one and narrows the settings: the working
    // folder is no longer an output folder, just out/ is. The order matters at the end, as the
    // snapshot must be taken after the last file has been put in place.
    void SetUp() override
    {
        TransformFlowTest::SetUp();
        for (const char* folder : {"outside", "scripts"})
            ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        std::string config = std::string(VMRSERVER_SCRIPTS) + "/../../config/";
        ASSERT_EQ(0, system(("cp " + config + "velmora.ini " + path("velmora.ini")).c_str()));
        ASSERT_EQ(0, system(("cp " + config + "html.pm " + path("scripts/html.pm")).c_str()));
        // A script of the script folder's, and scripts in the working folder
        // as a request would have put them there: each leaves its mark.
        std::ofstream(path("scripts/velmora.pm"))
            << "sub initialize { open(my $f, '>', '" << path("ran-script-folder") << "'); close($f); return 0; }\n"
            << "sub initializeDoc { 0 } sub initializePage { 0 } sub velmora { 0 }\n"
            << "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n1;\n";
        // Code in a BEGIN block runs while Perl is still compiling the file, so even loading one
        // of these scripts without calling it leaves the mark.
        for (const char* script : {"velmora.pm", "html.pm"})
            std::ofstream(path(script)) << "BEGIN { open(my $f, '>', '" << path("ran-working-folder") << "'); close($f); }\n1;\n";
        settings = "OutputFolder: " + out + "\nInputFolder: " + path("in") + "\nScriptFolder: " + path("scripts") + "\n";
        svrUseSettings(settings);
        before = workingFolder();
    }
    // Names and contents of the working folder but out/ and the temporary
    // folder (where the requests' own folders come and go).
    std::string workingFolder()
    {
        // One line of checksum and name for each regular file, sorted so that two snapshots can be
        // compared as text. The names are separated by NULs, so odd file names do not break the
        // list. Symbolic links and empty folders do not appear in it.
        return svrShell("cd " + std::string(dir) + " && find . -path ./out -prune -o -path ./tmp -prune -o -type f -print0 "
                        "| sort -z | xargs -0 md5sum");
    }
    // Shortens a failure message to the status line of a JSON answer, or gives the whole answer
    // when there is none.
    std::string status(const std::string& answer)
    {
        size_t at = answer.find("\"Status\": ");
        return at == std::string::npos ? answer : answer.substr(at, answer.find('\n', at) - at);
    }
    std::string settings;
    std::string before;
};

TEST_F(InstalledIniTest, TheTwoRequestChainWritesNothingAndRunsNothing)
{
    // The first request would write ./velmora.pm: the extension with a
    // trailing line feed is refused, without one it is refused by name, and
    // an accepted one writes into the output folder.
    const std::vector<std::pair<std::string, std::string>> fileOut = {
        {"outputmode", "file"}, {"outputformat", "ascii"}, {"vmr_FileCreationMode", "DOC"},
        {"vmr_FilenamePattern", "\"velmora\""}, {"responseformat", "json"}};
    // The trailing control characters test whether the extension is judged as a whole: a
    // comparison with "pm" alone would let "pm\n" through, and the capitals one that minds the
    // letter case.
    for (const char* extension : {"pm\n", "pm", "PM\v", "ini\f"}) {
        auto fields = fileOut;
        fields.emplace_back("vmr_CustomFileExtension", extension);
        std::string answer = upload(fields, "package.pdf");
        EXPECT_NE(std::string::npos, answer.find("E003: Invalid request 1. Reason: Invalid vmr_CustomFileExtension "
                                                 "parameter on transform request: "))
            << status(answer);
    }
    auto fields = fileOut;
    fields.emplace_back("vmr_CustomFileExtension", "txt");
    std::string written = upload(fields, "package.pdf");
    EXPECT_NE(std::string::npos, written.find("\"Status\": \"Success\"")) << written;
    // The pattern supplies the name and the accepted option the extension, which makes
    // velmora.txt. The upload's own name, package.pdf, has no part in it, and its content is the
    // AFP statement.
    EXPECT_NE(std::string::npos, readAll(out + "velmora.txt").find("Fifth page."));
    // The second request's mode and format select scripts: those of the
    // script folder, never those of the working folder.
    std::string cold = upload({{"outputmode", "file"}, {"outputformat", "ascii"}, {"vmr_FileCreationMode", "DOC_COLD"},
                               {"responseformat", "json"}},
                              "s.afp");
    EXPECT_NE(std::string::npos, cold.find("\"Status\": \"Success\"")) << status(cold);
    struct stat info;
    // The positive half of the check: the mode really did run a script, namely the one of the
    // configured folder. Without it, the absence of the other mark would prove little.
    EXPECT_EQ(0, stat(path("ran-script-folder").c_str(), &info));
    std::string html = upload({{"outputmode", "file"}, {"outputformat", "html"}, {"responseformat", "json"}}, "s.afp");
    EXPECT_NE(std::string::npos, html.find("\"Status\": \"Success\"")) << status(html);
    EXPECT_NE(std::string::npos, svrShell("cat " + out + "*.html").find("Fifth page."));
    EXPECT_NE(0, stat(path("ran-working-folder").c_str(), &info));
    // This mark was written by the test's own script but lies in the working folder, so it has to
    // go before the folder is compared with the snapshot.
    unlink(path("ran-script-folder").c_str());
    EXPECT_EQ(before, workingFolder());
    EXPECT_TRUE(entries(path("outside")).empty());
}

TEST_F(InstalledIniTest, ValuesWithTrailingControlCharactersAreRefusedByName)
{
    // A link inside the output folder that leads out of it, and one below in the input folder that
    // leads to a system file, give the naming parameters targets outside their folders.
    ASSERT_EQ(0, symlink(path("outside").c_str(), (out + "link").c_str()));
    std::ofstream(path("in/a.afp"), std::ios::binary) << statement;
    ASSERT_EQ(0, symlink("/etc/passwd", path("in/passwd").c_str()));
    // The snapshot from SetUp is out of date, because a.afp has been added since.
    before = workingFolder();
    // Each pair holds a parameter and a value for it; the control character is put at the end of
    // that value. The expected reason is the control character, so this check has to come before
    // other complaints about the value.
    for (const auto& p : svrNamingParameters(out, path("in/"))) {
        for (const char* control : {"\n", "\r", "\t", "\v", "\f"}) {
            std::string answer = upload({{"outputmode", "file"}, {"outputformat", "ascii"}, {"responseformat", "json"},
                                         {p.first, p.second + control}},
                                        "s.afp");
            EXPECT_NE(std::string::npos, answer.find("E003: Invalid request 1. Reason: Invalid " + p.first +
                                                     " parameter on transform request: the value holds a control "
                                                     "character"))
                << p.first << " " << int(control[0]) << " " << status(answer);
        }
    }
    // Bytes that are no UTF-8 (a stray byte, an overlong slash, a
    // surrogate): a name an answer could not give as it stands on disk.
    for (const auto& p : svrNamingParameters(out, path("in/"))) {
        for (const char* bytes : {"\xff", "\xc0\xaf", "\xed\xa0\x80"}) {
            std::string answer = upload({{"outputmode", "file"}, {"outputformat", "ascii"}, {"responseformat", "json"},
                                         {p.first, p.second + bytes}},
                                        "s.afp");
            EXPECT_NE(std::string::npos, answer.find("E003: Invalid request 1. Reason: Invalid " + p.first +
                                                     " parameter on transform request: the value holds bytes that "
                                                     "are not UTF-8"))
                << p.first << " " << status(answer);
        }
    }
    // Server files and addresses alike.
    for (const char* control : {"\n", "\r", "\t", "\v", "\f"}) {
        // In a form body the character has to be percent-encoded: a line feed becomes "%0A".
        std::string answer = form("inputurls=" + path("in/a.afp") + "%" + svrFormat("%02X", control[0]) +
                                  "&outputmode=file&outputformat=ascii&responseformat=json");
        EXPECT_NE(std::string::npos, answer.find("Invalid inputurls parameter on transform request: the value holds a "
                                                 "control character"))
            << status(answer);
    }
    // Trailing blanks are the library's to trim: judged without them.
    std::string blank = upload({{"outputmode", "file"}, {"outputfilepath", out + ".. "}, {"responseformat", "json"}},
                               "s.afp");
    // Without the blank the value is out/.., which is the working folder. Judged with it, it would
    // look like an ordinary folder named ".. " below out/.
    EXPECT_NE(std::string::npos, blank.find("Invalid outputfilepath parameter on transform request: not in a folder "
                                            "the service allows"))
        << status(blank);
    // The one entry is the symbolic link made at the start, so no request wrote a file through it
    // or beside it.
    EXPECT_TRUE(entries(out).size() == 1 && entries(path("outside")).empty()) << entries(out).size();
    EXPECT_EQ(before, workingFolder());
}

TEST_F(InstalledIniTest, FileOutputWithoutAFolderGoesToTheFirstOutputFolder)
{
    // An AFP upload, and a PDF one without a file creation mode.
    std::string afp = upload({{"outputmode", "file"}, {"outputformat", "ascii"}, {"responseformat", "json"}}, "s.afp");
    // The answer names the file, not the server's folder.
    EXPECT_NE(std::string::npos, afp.find("\"Filename\": \"" + outputFile(out, "", 1, "\\.txt") + "\""))
        << status(afp);
    // Switches the upload to a PDF; request number 2 keeps its output apart from the first one's.
    statement = readAll(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-letter.pdf");
    std::string pdf =
        upload({{"outputmode", "file"}, {"outputformat", "ascii"}, {"responseformat", "json"}}, "letter.pdf", 2);
    EXPECT_NE(std::string::npos, pdf.find("\"Status\": \"Success\"")) << status(pdf);
    EXPECT_NE(std::string::npos, readAll(out + outputFile(out, "", 2, "\\.txt")).find("Quarterly statement"));
    // Output folders are compared by whole steps: out/ does not list outside/.
    std::string outside = upload({{"outputmode", "file"}, {"outputfilepath", path("outside")}, {"responseformat", "json"}},
                                 "s.afp");
    // The text "outside" starts with "out", so a comparison by characters alone could take the one
    // folder for part of the other.
    EXPECT_NE(std::string::npos, outside.find("Invalid outputfilepath parameter")) << status(outside);
    // A library failure leaves its error file in the service's log folder.
    ASSERT_EQ(0, mkdir(path("services").c_str(), 0700));
    // Set late, because the service directory lies in the working folder and just the failing
    // request below needs it.
    snprintf(sServiceDir, sizeof(sServiceDir), "%s/services/", dir);
    statement = std::string(64, '\x5a');
    std::string failed = upload({{"outputmode", "file"}, {"responseformat", "json"}}, "junk.afp", 3);
    EXPECT_NE(std::string::npos, failed.find("\"ReturnCode\": -100")) << status(failed);
    EXPECT_NE("", svrShell("ls " + path("services/log/") + " | grep '^error_'"));
    // The directory is given up and deleted before the comparison; the error file in it would
    // otherwise show up as a change to the working folder.
    sServiceDir[0] = '\0';
    system(("rm -rf " + path("services")).c_str());
    EXPECT_EQ(before, workingFolder());
    EXPECT_TRUE(entries(path("outside")).empty());

    // Without an output folder, file output needs a folder of the request's.
    svrUseSettings("InputFolder: " + path("in") + "\n");
    // The refusal names both remedies. The slash in the settings file's path appears escaped
    // because the answer is JSON.
    std::string refused = upload({{"outputmode", "file"}, {"responseformat", "json"}}, "s.afp");
    EXPECT_NE(std::string::npos, refused.find("Invalid outputfilepath parameter on transform request: file output "
                                              "needs outputfilepath, or an OutputFolder in .\\/vmrserver.prop"))
        << status(refused);
}

TEST_F(InstalledIniTest, PatternsTheLibraryRefusesAndOutputFormatsAreJudgedAsTheLibraryTakesThem)
{
    // Conversions a file name pattern has no use for, an empty quoted name, and a comma with
    // nothing after it. They must be turned down by the service, before a file is created.
    for (const char* pattern : {"\"%n\"", "\"x%*d\",PAGEID", "\"%s\",TIMESTAMP:%D", "\"\"", "\"x\","}) {
        std::string answer = upload({{"outputmode", "file"}, {"vmr_FilenamePattern", pattern}, {"responseformat", "json"}},
                                    "s.afp");
        EXPECT_NE(std::string::npos, answer.find("Invalid vmr_FilenamePattern parameter on transform request: "))
            << pattern << " " << status(answer);
    }
    EXPECT_TRUE(entries(out).empty());
    // A format in quotes or among blanks is the format: its answer has its type.
    for (const char* format : {"\"ascii\"", " ascii "}) {
        // The answer goes to memory, so type and document name show how the format was understood:
        // neither the quotes nor the blanks may appear in the extension.
        Answer answer(upload({{"outputformat", format}}, "s.afp"));
        EXPECT_EQ("text/plain", answer.line("Content-Type")) << format;
        EXPECT_EQ("inline; filename=s.afp.ascii", answer.line("Content-Disposition")) << format;
    }
    EXPECT_EQ(before, workingFolder());
}
