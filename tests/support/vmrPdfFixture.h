#ifndef VMRPDFFIXTURE_H
#define VMRPDFFIXTURE_H

// Small PDF files made in memory for the tests: any list of objects with
// a correct cross-reference table, or for the PDF input's tests a
// catalogue with extra entries, pages (Letter unless told) with a content
// stream each, extra objects and an information dictionary.

#include <cstdio>
#include <string>
#include <vector>

struct vmrPdfSpec {
    // Entries added to the catalogue dictionary (e.g. "/OpenAction 9 0 R").
    std::string catalog;
    // Entries added to every page dictionary (e.g. "/Rotate 90").
    std::string page;
    // Entries of each page's own (by its index), after those of page.
    std::vector<std::string> pageEntries;
    // Every page's media box.
    std::string mediaBox = "0 0 612 792";
    // One content stream per page.
    std::vector<std::string> pages{"0 0 1 rg 72 72 144 144 re f"};
    // Further objects, numbered after the pages' (see vmrPdfFirstExtra).
    std::vector<std::string> extra;
    // The information dictionary's entries; none when empty.
    std::string info;
};

// The number of the first extra object of a spec with n pages: catalogue 1,
// page tree 2, then a page and its content for each page.
inline int vmrPdfFirstExtra(size_t pages) { return 3 + 2 * static_cast<int>(pages); }

// A PDF file of the given object bodies, numbered 1, 2, ... in order (the
// catalogue first), with a correct cross-reference table; trailer holds
// entries of the trailer dictionary after /Root.
inline std::string vmrPdfFile(const std::vector<std::string>& objects, const std::string& trailer = "")
{
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t offset : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A stream object's body: its dictionary with the length, then the data.
inline std::string vmrPdfStream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string vmrPdf(const vmrPdfSpec& spec)
{
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R " + spec.catalog + " >>");
    std::string kids;
    for (size_t i = 0; i < spec.pages.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(spec.pages.size()) + " >>");
    for (size_t i = 0; i < spec.pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + spec.mediaBox + "] /Contents " +
                          std::to_string(4 + 2 * i) + " 0 R " + spec.page +
                          (i < spec.pageEntries.size() ? " " + spec.pageEntries[i] : "") + " >>");
        objects.push_back(vmrPdfStream(spec.pages[i]));
    }
    for (const std::string& o : spec.extra)
        objects.push_back(o);
    int infoNumber = 0;
    if (!spec.info.empty()) {
        objects.push_back("<< " + spec.info + " >>");
        infoNumber = static_cast<int>(objects.size());
    }
    return vmrPdfFile(objects, infoNumber != 0 ? " /Info " + std::to_string(infoNumber) + " 0 R" : "");
}

// A PDF file of one page: its media box (e.g. "0 0 200 200"), entries
// added to its dictionary (its resources), its content (object 4), then
// the further objects, numbered from 5.
inline std::string vmrPdfOnePage(const std::string& mediaBox, const std::string& entries, const std::string& content,
                                 const std::vector<std::string>& extra = {})
{
    vmrPdfSpec spec;
    spec.mediaBox = mediaBox;
    spec.page = entries;
    spec.pages = {content};
    spec.extra = extra;
    return vmrPdf(spec);
}

// What pdftotext reads of a PDF file (empty when it reads nothing).
inline std::string vmrPdftotext(const std::string& pdf)
{
    std::string words;
    if (FILE* reader = popen(("pdftotext -q '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, reader)) > 0)
            words.append(buffer, n);
        pclose(reader);
    }
    return words;
}

#endif
