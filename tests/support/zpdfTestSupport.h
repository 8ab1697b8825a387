#ifndef ZPDFTESTSUPPORT_H
#define ZPDFTESTSUPPORT_H

// Helpers of the PDF writing library's tests: reports caught as texts, small
// documents built in memory, and the checking tools run on a file.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "vmrJava.h"
#include "zpdflib.h"

// Every report of the process-wide handlers and of the documents that use
// zpdfCaughtDocReport, as "level module: message".
inline std::vector<std::string>& zpdfCaught()
{
    static std::vector<std::string> reports;
    return reports;
}

inline std::string zpdfFormatReport(int level, const char* module, const char* format, va_list args)
{
    char text[10000];
    std::vsnprintf(text, sizeof text, format, args);
    return std::to_string(level) + " " + (module != nullptr ? module : "") + ": " + text;
}

inline int zpdfCaughtGlobalReport(int level, const char* module, const char* format, va_list args)
{
    zpdfCaught().push_back(zpdfFormatReport(level, module, format, args));
    return 0;
}

inline int zpdfCaughtDocReport(_zpdf_doc*, int level, const char* module, const char* format,
                               va_list args)
{
    zpdfCaught().push_back(zpdfFormatReport(level, module, format, args));
    return 0;
}

// Installs the catching handlers for the lifetime of the object.
class zpdfReportCatcher
{
public:
    zpdfReportCatcher()
        : error(zpdf_setGlobalErrorHandler(zpdfCaughtGlobalReport)),
          warning(zpdf_setGlobalWarnHandler(zpdfCaughtGlobalReport))
    {
        zpdfCaught().clear();
    }
    ~zpdfReportCatcher()
    {
        zpdf_setGlobalErrorHandler(error);
        zpdf_setGlobalWarnHandler(warning);
    }
    zpdfReportCatcher(const zpdfReportCatcher&) = delete;
    zpdfReportCatcher& operator=(const zpdfReportCatcher&) = delete;
    const std::vector<std::string>& reports() const { return zpdfCaught(); }

private:
    zpdf_GlobalHandler error;
    zpdf_GlobalHandler warning;
};

// Whether a report holds a text.
inline bool zpdfHas(const std::vector<std::string>& reports, const std::string& text)
{
    for (const std::string& r : reports)
        if (r.find(text) != std::string::npos)
            return true;
    return false;
}

// How often a part occurs in a text.
inline int zpdfCount(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The bytes of a document written to memory.
inline std::string zpdfMemoryPDF(_zpdf_doc* doc)
{
    int length = 0;
    unsigned char* buffer = zpdf_getBufferForPDF(doc, &length);
    return buffer != nullptr ? std::string(reinterpret_cast<char*>(buffer), length) : std::string();
}

// Standard output and exit status of a shell command.
inline std::string zpdfRun(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status != nullptr)
        *status = rc;
    return out;
}

// A program run in a folder with its arguments: its exit status (-1 when
// it did not exit), its console output (standard output and error) in
// *console.
inline int zpdfRunIn(const std::string& folder, const std::string& program, const std::string& arguments,
                     std::string* console)
{
    int status = 0;
    *console = zpdfRun("cd '" + folder + "' && " + program + " " + arguments, &status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PDFBox Preflight's verdict on a PDF/A-1b file (its output and error
// lines); status takes its exit status: 0 valid, 255 invalid.
inline std::string zpdfPreflightA1b(const std::string& pdf, int* status)
{
    return zpdfRun(VMR_JAVA "-cp /usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar:"
                   "/usr/share/java/xmpbox.jar:/usr/share/java/commons-logging.jar:"
                   "/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar "
                   "org.apache.pdfbox.preflight.Validator_A1b '" + pdf + "'",
                   status);
}

// The blank-separated words of a text, sorted: a text's words whatever
// order a reader finds them in.
inline std::vector<std::string> zpdfSortedWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

#ifdef VMR_TEST_DATA_DIR
// PDFBox's reading of a tagged file's content against its structure tree
// (tests/support/StructureCheck.java): each "name value" line it prints,
// by name.
inline std::map<std::string, std::string> zpdfStructureCheck(const std::string& pdf)
{
    const std::string out = zpdfRun(VMR_JAVA "-cp /usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar:"
                                    "/usr/share/java/commons-logging.jar '" VMR_TEST_DATA_DIR
                                    "/../support/StructureCheck.java' '" + pdf + "' 2>/dev/null");
    std::map<std::string, std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            found[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return found;
}
#endif

// The text between "n 0 obj\n" and "endobj\n" of a written document.
inline std::string zpdfObjectBody(const std::string& pdf, int n)
{
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    size_t start = pdf.find(head);
    if (start == std::string::npos)
        return std::string();
    start += head.size();
    return pdf.substr(start, pdf.find("endobj\n", start) - start);
}

// A document written to memory with its reports caught; page(n) begins a
// letter-sized page, finish() writes the file and gives its bytes.
class zpdfTestDocument
{
public:
    explicit zpdfTestDocument(const _zpdf_limits* limits = nullptr) : doc(zpdf_open(0, limits))
    {
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        zpdf_init(doc);
    }
    ~zpdfTestDocument() { zpdf_close(doc); }
    zpdfTestDocument(const zpdfTestDocument&) = delete;
    zpdfTestDocument& operator=(const zpdfTestDocument&) = delete;
    int page(int number) { return zpdf_pageInit(doc, number, 0, "0 0 612 792", "0 0 612 792"); }
    std::string finish()
    {
        result = zpdf_finalizeAll(doc);
        return zpdfMemoryPDF(doc);
    }
    _zpdf_doc* doc;
    int result = 1;
};

// Writes the bytes to path and runs a tool on it: its output; *status its
// exit status.
inline std::string zpdfToolOn(const std::string& tool, const std::string& pdf, const std::string& path,
                              int* status = nullptr)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return std::string();
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
    return zpdfRun(tool + " " + path, status);
}

#endif
