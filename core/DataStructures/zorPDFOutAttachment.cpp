/*
 * Keeps attachments in a singly linked list that owns its nodes; each node frees its own four
 * texts but not its successor, so the list's destructor walks the chain.
 */
#include "zorPDFOutAttachment.h"

#include <cstring>

#include "zorUtils.h"

_conf_pdfout_attachment::~_conf_pdfout_attachment()
{
    delete[] filename;
    delete[] description;
    delete[] relationship;
    delete[] mimeType;
}

void _conf_pdfout_attachment::setFilename(const char* name)
{
    filename = zorUtils::copyText(filename, name);
}

_conf_pdfout_attachment_list::~_conf_pdfout_attachment_list()
{
    _conf_pdfout_attachment* a = first;
    while (a != nullptr) {
        // Read before the delete, which takes the link away with the node.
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
    // Refused before allocating, so list and count stay unchanged.
    if (fileName == nullptr)
        return -1;
    _conf_pdfout_attachment* a = new _conf_pdfout_attachment;
    // Copies without one pair of enclosing double quotes (null stays null).
    a->filename = zorUtils::setMutator(nullptr, fileName, 1);
    a->description = zorUtils::setMutator(nullptr, description, 1);
    a->relationship = zorUtils::setMutator(nullptr, relationship, 1);
    a->mimeType = zorUtils::setMutator(nullptr, mimeType, 1);
    // An empty list has no last node, so the first one added becomes both ends; later ones go
    // behind last, keeping call order.
    if (last == nullptr)
        first = a;
    else
        last->next = a;
    last = a;
    ++count;
    return 0;
}
