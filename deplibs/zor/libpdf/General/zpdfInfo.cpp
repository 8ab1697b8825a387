// Document information, version and conformance settings, comments, and the
// output and processing settings: plain stores into the document record that
// the writers read when the file is written.
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

// Releases the old string and stores a copy, so the document owns what the field points to and the
// caller keeps its own buffer. A null text just clears the field, while an empty string is still
// passed on to be copied. Since the old value is freed first, text must not point into it.
void replaceText(char** field, const char* text)
{
    std::free(*field);
    *field = nullptr;
    if (text != nullptr)
        *field = zpdfCopy(text);
}

// Folds the letter to upper case 'A' or 'U'; everything else, 'b', 'x' or a zero byte included,
// becomes 'B', so callers get no error for an unknown level.
char normalisedConformance(char c)
{
    if (c == 'A' || c == 'a')
        return 'A';
    if (c == 'U' || c == 'u')
        return 'U';
    return 'B';
}

// Appends a copy of the text to a comment list; 0, -2 empty, -4 no memory.
int appendComment(_zpdf_comment** head, _zpdf_comment** tail, const char* text)
{
    if (text == nullptr || *text == '\0')
        return -2;
    // calloc leaves next null, which ends the list once this node becomes the tail.
    _zpdf_comment* node = static_cast<_zpdf_comment*>(std::calloc(1, sizeof(_zpdf_comment)));
    _zpdf_malloc_check(node);
    if (node == nullptr)
        return -4;
    node->text = zpdfCopy(text);
    // The node is not linked yet, so freeing it here leaves the list as it was before the call.
    if (node->text == nullptr) {
        std::free(node);
        return -4;
    }
    // The tail pointer makes appending constant time and keeps comments in call order. A null tail
    // means an empty list, so the first node becomes both head and tail.
    if (*tail != nullptr)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
    return 0;
}

} // namespace

extern "C" {

// Like the title, subject, author and keywords setters below, this takes null text to mean "remove
// the value" and ignores a null document.
void zpdf_setCreator(_zpdf_doc* doc, const char* text)
{
    if (doc != nullptr)
        replaceText(&doc->creator, text);
}

void zpdf_setTitle(_zpdf_doc* doc, const char* text)
{
    if (doc != nullptr)
        replaceText(&doc->title, text);
}

void zpdf_setSubject(_zpdf_doc* doc, const char* text)
{
    if (doc != nullptr)
        replaceText(&doc->subject, text);
}

void zpdf_setAuthor(_zpdf_doc* doc, const char* text)
{
    if (doc != nullptr)
        replaceText(&doc->author, text);
}

void zpdf_setKeywords(_zpdf_doc* doc, const char* text)
{
    if (doc != nullptr)
        replaceText(&doc->keywords, text);
}

void zpdf_setCreationTimeStamp(_zpdf_doc* doc, time_t time)
{
    if (doc != nullptr)
        doc->creationTime = time;
}

// Raises the document's version and never lowers it. Returns -1 for a null document or a level
// that the PDF/A part forbids, otherwise 0.
int zpdf_setPDFLevel(_zpdf_doc* doc, int major, int minor)
{
    if (doc == nullptr)
        return -1;
    if (doc->pdfaEnabled) {
        // Part 1 allows up to 1.4, parts 2 and 3 up to 1.7. For part 1, a request for 1.5 is
        // refused because 5 > 4, and 2.0 because 2 > 1. With another part number the limit is -1,
        // which refuses minor 0 and up.
        const int allowedMinor = doc->pdfaPart == 1 ? 4 : (doc->pdfaPart == 2 || doc->pdfaPart == 3) ? 7 : -1;
        if (major > 1 || minor > allowedMinor) {
            zpdf_GlobalError(-1, "zpdf_setPDFLevel", "Error! Invalid pdf level (%d.%d) for PDF/A output",
                             major, minor);
            zpdfFail(doc);
            return -1;
        }
    }
    // Versions compare as (major, minor) pairs: 1.5 on a 2.0 document stays 2.0.
    if (major > doc->pdfMajorVersion ||
        (major == doc->pdfMajorVersion && minor > doc->pdfMinorVersion)) {
        doc->pdfMajorVersion = major;
        doc->pdfMinorVersion = minor;
    }
    // Also reached when the request is not above the stored version, so 0 means accepted, not
    // changed.
    return 0;
}

void zpdf_generatePDFA(_zpdf_doc* doc, uint8_t enable, int part, int amendmentMajor,
                       int amendmentMinor, int corrigendumMajor, int corrigendumMinor,
                       char conformance)
{
    if (doc == nullptr)
        return;
    doc->pdfaEnabled = enable;
    doc->pdfaAmendmentMajor = amendmentMajor;
    doc->pdfaAmendmentMinor = amendmentMinor;
    doc->pdfaCorrigendumMajor = corrigendumMajor;
    doc->pdfaCorrigendumMinor = corrigendumMinor;
    // Must follow the store to pdfaEnabled, because the level check it leads to applies the PDF/A
    // limits only when that flag is set.
    zpdf_updatePDFAPartNumber(doc, part);
    doc->pdfaConformance = normalisedConformance(conformance);
}

int zpdf_updatePDFAPartNumber(_zpdf_doc* doc, int part)
{
    if (doc == nullptr)
        return 0;
    // The part is stored before the level is requested because zpdf_setPDFLevel reads it: going
    // from part 1 to 2, the request for 1.7 would otherwise be measured against 1.4 and refused.
    // Part numbers other than 2 and 3 become 1.
    doc->pdfaPart = (part == 2 || part == 3) ? part : 1;
    zpdf_setPDFLevel(doc, 1, doc->pdfaPart == 1 ? 4 : 7);
    return 1;
}

int zpdf_updatePDFAAmendment(_zpdf_doc* doc, int major, int minor)
{
    if (doc == nullptr)
        return 0;
    doc->pdfaAmendmentMajor = major;
    doc->pdfaAmendmentMinor = minor;
    return 1;
}

int zpdf_updatePDFACorrigendum(_zpdf_doc* doc, int major, int minor)
{
    if (doc == nullptr)
        return 0;
    doc->pdfaCorrigendumMajor = major;
    doc->pdfaCorrigendumMinor = minor;
    return 1;
}

int zpdf_updatePDFAConformance(_zpdf_doc* doc, char conformance)
{
    if (doc == nullptr)
        return 0;
    doc->pdfaConformance = normalisedConformance(conformance);
    return 1;
}

void zpdf_generatePDFUA(_zpdf_doc* doc, uint8_t enable, int part, int amendmentMajor,
                        int amendmentMinor, int corrigendumMajor, int corrigendumMinor)
{
    if (doc == nullptr)
        return;
    doc->pdfuaEnabled = enable;
    doc->pdfuaAmendmentMajor = amendmentMajor;
    doc->pdfuaAmendmentMinor = amendmentMinor;
    doc->pdfuaCorrigendumMajor = corrigendumMajor;
    doc->pdfuaCorrigendumMinor = corrigendumMinor;
    zpdf_updatePDFUAPartNumber(doc, part);
}

int zpdf_updatePDFUAPartNumber(_zpdf_doc* doc, int)
{
    if (doc == nullptr)
        return 0;
    doc->pdfuaPart = 1; // only PDF/UA-1 is produced
    // The request obeys the PDF/A limits too: with PDF/A part 1 enabled, 1.7 exceeds 1.4, so the
    // error is reported and zpdfFail is called, though this function still returns 1.
    zpdf_setPDFLevel(doc, 1, 7);
    return 1;
}

int zpdf_updatePDFUAAmendment(_zpdf_doc* doc, int major, int minor)
{
    if (doc == nullptr)
        return 0;
    doc->pdfuaAmendmentMajor = major;
    doc->pdfuaAmendmentMinor = minor;
    return 1;
}

int zpdf_updatePDFUACorrigendum(_zpdf_doc* doc, int major, int minor)
{
    if (doc == nullptr)
        return 0;
    doc->pdfuaCorrigendumMajor = major;
    doc->pdfuaCorrigendumMinor = minor;
    return 1;
}

int zpdf_setLanguage(_zpdf_doc* doc, const char* language)
{
    if (doc == nullptr)
        return 0;
    // The old language goes before the new one is checked, so null (result 0), an empty string
    // (-1) and a failed copy (-2) all leave the document without a language.
    std::free(doc->language);
    doc->language = nullptr;
    if (language == nullptr)
        return 0;
    if (*language == '\0')
        return -1;
    doc->language = zpdfCopy(language);
    return doc->language != nullptr ? 0 : -2;
}

int zpdf_addDocumentComment(_zpdf_doc* doc, const char* text)
{
    if (doc == nullptr)
        return -1;
    return appendComment(&doc->documentCommentsHead, &doc->documentCommentsTail, text);
}

int zpdf_addPageComment(_zpdf_doc* doc, const char* text, int pageNumber)
{
    if (doc == nullptr)
        return -1;
    // Tested here as well as in appendComment, so that empty text returns before the page lookup,
    // which may grow the page table.
    if (text == nullptr || *text == '\0')
        return -2;
    if (pageNumber < 0 || pageNumber > doc->maxPages)
        return -3;
    // Page number 0 stands for the current page.
    _zpdf_page_info* page = zpdfPage(doc, pageNumber == 0 ? doc->currentPage : pageNumber);
    if (page == nullptr)
        return -4; // the page table could not grow to the slot
    return appendComment(&page->pageCommentsHead, &page->pageCommentsTail, text);
}

int zpdf_comments(_zpdf_doc* doc, const char* text)
{
    if (doc == nullptr || text == nullptr)
        return 0;
    zpdfContentWrite(doc, text, std::strlen(text));
    return 0;
}

// ------------------------------------------------------ output and settings

_zpdf_doc* zpdf_setOutputFilename(_zpdf_doc* doc, const char* name)
{
    if (doc == nullptr)
        return nullptr;
    zpdfCopyField(doc->outputFileName, sizeof doc->outputFileName, name);
    doc->outputNameSet = 1;
    // Choosing a file name switches memory output off.
    doc->outputToMemory = 0;
    return doc;
}

const char* zpdf_getOutputFilename(_zpdf_doc* doc)
{
    // The pointer leads into the document record, so the caller must not free it.
    return doc != nullptr ? doc->outputFileName : nullptr;
}

int zpdf_useStdout(_zpdf_doc* doc, int flag)
{
    if (doc != nullptr)
        doc->useStdout = flag;
    return flag;
}

int zpdf_useContentMemStream(_zpdf_doc* doc, int flag)
{
    if (doc != nullptr)
        doc->contentInMemory = flag;
    return flag;
}

int zpdf_hexStringMode(_zpdf_doc* doc, int flag)
{
    if (doc != nullptr)
        doc->hexStringMode = flag;
    return flag;
}

void zpdf_setTemporaryPath(_zpdf_doc* doc, const char* path)
{
    if (doc != nullptr && path != nullptr)
        zpdfCopyField(doc->temporaryPath, sizeof doc->temporaryPath, path);
}

void zpdf_setDefaultDomainUnit(_zpdf_doc* doc, float unit)
{
    if (doc != nullptr)
        doc->defaultDomainUnit = unit;
}

void zpdf_setJPEGQuality(_zpdf_doc* doc, int quality)
{
    // Values outside 0 to 100 are ignored rather than clamped: after 80, a call with 101 leaves
    // 80.
    if (doc != nullptr && quality >= 0 && quality <= 100)
        doc->jpegQuality = quality;
}

void zpdf_setDevTest(_zpdf_doc* doc, int flag)
{
    if (doc != nullptr)
        doc->devTest = flag;
}

void zpdf_setMonthNames(_zpdf_doc* doc, const char* const names[12])
{
    if (doc == nullptr || doc->monthNames == nullptr || names == nullptr)
        return;
    // The old names are freed before the new ones are read, so names must not hold the document's
    // own strings.
    _zpdf_freeMonthNames(doc);
    // A null entry is stored as a copy of the empty string.
    for (int i = 0; i < 12; ++i)
        doc->monthNames[i] = zpdfCopy(names[i] != nullptr ? names[i] : "");
}

// Frees the twelve strings but keeps the array that holds them, so zpdf_setMonthNames can fill it
// again. The nulled slots make a repeated call harmless.
void _zpdf_freeMonthNames(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->monthNames == nullptr)
        return;
    for (int i = 0; i < 12; ++i) {
        std::free(doc->monthNames[i]);
        doc->monthNames[i] = nullptr;
    }
}

} // extern "C"
