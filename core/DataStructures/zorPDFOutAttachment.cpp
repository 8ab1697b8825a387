#include "zorPDFOutAttachment.h"

#include <cstring>

namespace {

// A new[] copy of text without one double quote at its start and one at its
// end; null for null.
char* unquotedCopy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = strlen(text);
    if (n > 0 && text[0] == '"') {
        ++text;
        --n;
    }
    if (n > 0 && text[n - 1] == '"')
        --n;
    char* copy = new char[n + 1];
    memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

} // namespace

_conf_pdfout_attachment::~_conf_pdfout_attachment()
{
    delete[] filename;
    delete[] description;
    delete[] relationship;
    delete[] mimeType;
}

void _conf_pdfout_attachment::setFilename(const char* name)
{
    char* copy = nullptr;
    if (name != nullptr) {
        size_t n = strlen(name);
        copy = new char[n + 1];
        memcpy(copy, name, n + 1);
    }
    delete[] filename;
    filename = copy;
}

_conf_pdfout_attachment_list::~_conf_pdfout_attachment_list()
{
    _conf_pdfout_attachment* a = first;
    while (a != nullptr) {
        _conf_pdfout_attachment* next = a->next;
        delete a;
        a = next;
    }
    first = last = nullptr;
    count = 0;
}

int _conf_pdfout_attachment_list::addAttachment(const char* fileName, const char* description,
                                                const char* relationship, const char* mimeType)
{
    if (fileName == nullptr)
        return -1;
    _conf_pdfout_attachment* a = new _conf_pdfout_attachment;
    a->filename = unquotedCopy(fileName);
    a->description = unquotedCopy(description);
    a->relationship = unquotedCopy(relationship);
    a->mimeType = unquotedCopy(mimeType);
    if (last == nullptr)
        first = a;
    else
        last->next = a;
    last = a;
    ++count;
    return 0;
}
