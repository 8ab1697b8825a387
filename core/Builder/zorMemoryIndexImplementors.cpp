/*
 * Turns the index attributes of a document into results held in memory, either a linked chain of
 * fixed-size records or an RDF text made with libxml2, and keeps a similar chain for user data
 * items. Both index writers walk the inherited entryList, so entries have to be gathered first,
 * then writeIndex builds and getIndex hands over what was built. Ownership differs: the index
 * chain is shared by writer and result and freed by neither, the RDF bytes are copied into the
 * result, and the user data chain is freed by its holder.
 */
#include "zorMemoryIndexImplementors.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>
#include "zorLazyXml.h"

#include "zorUserData.h"
#include "zpdflib.h"

namespace {
// Changes the pointer type only; the bytes are not converted, so the text has to be UTF-8 or plain
// ASCII already.
const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Copies at most 255 characters, so the field stays zero-terminated.
void fill(char (&field)[256], const char* text)
{
    // An absent text leaves the field as it was, which is empty in a record fresh from calloc.
    if (text == nullptr)
        return;
    // A text of 300 characters gives n = 255 and the terminator lands in the last byte,
    // field[255]; one of 3 characters is copied whole.
    size_t n = strnlen(text, sizeof field - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// One element with the text converted from ISO-8859-1 to UTF-8 (the text as
// it stands when it cannot be converted).
int writeSimpleElement(xmlTextWriterPtr writer, const char* element, const char* text)
{
    if (writer == nullptr || element == nullptr)
        return -1;
    // An absent value still gives an element, an empty one, so names and values stay paired.
    if (text == nullptr)
        text = "";
    char* name = _zpdf_metadata_convertEncoding(element, "ISO-8859-1");
    char* content = _zpdf_metadata_convertEncoding(text, "ISO-8859-1");
    // The result is kept in rc because the converted strings have to be freed before returning,
    // whether the write worked or not.
    int rc = xmlTextWriterWriteElement(writer, X(name != nullptr ? name : element),
                                       X(content != nullptr ? content : text));
    if (name != nullptr)
        xmlFree(name);
    if (content != nullptr)
        xmlFree(content);
    return rc;
}

// A value read by its own code page is UTF-8 already (unicodeValue) and is
// written as it stands.
int buildIndex(const char* name, const char* value, const char* unicodeValue, xmlTextWriterPtr writer)
{
    // The chain of conditions writes the parts in order and stops at the first failure. The list
    // item then stays open, which does no harm because describe gives up the whole text.
    if (xmlTextWriterStartElement(writer, X("rdf:li")) < 0 ||
        xmlTextWriterWriteAttribute(writer, X("rdf:parseType"), X("Resource")) < 0 ||
        writeSimpleElement(writer, "vmr:Name", name) < 0 ||
        (unicodeValue != nullptr ? xmlTextWriterWriteElement(writer, X("vmr:Value"), X(unicodeValue))
                                 : writeSimpleElement(writer, "vmr:Value", value)) < 0)
        return -1;
    return xmlTextWriterEndElement(writer);
}

// The description text of all attributes; false on a libxml2 failure.
bool describe(zorLinkedList<zorPagePageGroupIndex>* entries, xmlTextWriterPtr writer)
{
    // writeIndex looks for the description behind exactly two blanks, which is one level of this
    // indentation. With another indent string it would find nothing and leave no data.
    if (xmlTextWriterSetIndent(writer, 1) < 0 || xmlTextWriterSetIndentString(writer, X("  ")) < 0)
        return false;
    // RDF only wraps the description so the text is well-formed; it is cut
    // off again.
    if (xmlTextWriterStartElement(writer, X("RDF")) < 0 ||
        xmlTextWriterStartElement(writer, X("rdf:Description")) < 0 ||
        xmlTextWriterWriteAttribute(writer, X("rdf:about"), X("")) < 0 ||
        xmlTextWriterWriteAttribute(writer, X("xmlns:vmr"), X(zorRDFDescriptionIndexImplementor::NAMESPACE_URI)) < 0 ||
        xmlTextWriterStartElement(writer, X("vmr:IndexList")) < 0 ||
        xmlTextWriterStartElement(writer, X("rdf:Seq")) < 0)
        return false;
    // The attributes of all entries go into one sequence, with no mark where one entry ends and
    // the next begins.
    for (zorNode<zorPagePageGroupIndex>* e = entries->getFirst(); e != nullptr; e = e->getNextNodePtr()) {
        zorLinkedList<zorAttributeElement>* attributes = e->getInfo()->getAttributeList();
        if (attributes == nullptr)
            continue;
        for (zorNode<zorAttributeElement>* a = attributes->getFirst(); a != nullptr; a = a->getNextNodePtr())
            if (buildIndex(a->getInfo()->getAttributeName(), a->getInfo()->getAttributeValue(),
                           a->getInfo()->getUnicodeValue(), writer) < 0)
                return false;
    }
    // Closes the four elements opened above from the inside out: Seq, IndexList, Description, RDF.
    // The list items were closed by buildIndex.
    for (int open = 0; open < 4; ++open)
        if (xmlTextWriterEndElement(writer) < 0)
            return false;
    return true;
}
} // namespace

// ================================================================ results

void zorCListIndex::releaseIndexList(_zorIndexList* list)
{
    while (list != nullptr) {
        // Read before the record is freed, as its link is gone afterwards.
        _zorIndexList* next = list->next;
        std::free(list);
        list = next;
    }
}

void zorRDFDescriptionIndex::setData(const unsigned char* bytes, long length)
{
    // Cleared before the check, so that unusable input leaves an empty result and not the previous
    // bytes.
    data.clear();
    if (bytes != nullptr && length > 0)
        data.assign(bytes, bytes + length);
}

// ================================================================ in memory

_zorIndexList* zorCListIndexImplementor::buildIndex(const char* name, const char* value)
{
    // The zero fill makes next null, so a new record is a proper chain end at once.
    _zorIndexList* record = static_cast<_zorIndexList*>(std::calloc(1, sizeof(_zorIndexList)));
    if (record == nullptr)
        return nullptr;
    fill(record->name, name);
    fill(record->value, value);
    // The first record becomes both head and tail; later ones are linked behind tail, which keeps
    // the order of the attributes without walking the chain.
    if (head == nullptr)
        head = record;
    else
        tail->next = record;
    tail = record;
    return record;
}

void zorCListIndexImplementor::writeAttrs(zorLinkedList<zorAttributeElement>* attributes)
{
    if (attributes == nullptr)
        return;
    for (zorNode<zorAttributeElement>* n = attributes->getFirst(); n != nullptr; n = n->getNextNodePtr())
        buildIndex(n->getInfo()->getAttributeName(), n->getInfo()->getAttributeValue());
}

void zorCListIndexImplementor::writeIndex(const char*)
{
    if (entryList == nullptr)
        return;
    // Records are appended to the chain as it stands. It is not reset here, so a second run would
    // add each attribute again.
    for (zorNode<zorPagePageGroupIndex>* n = entryList->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->getAttributeList() != nullptr)
            writeAttrs(n->getInfo()->getAttributeList());
}

zorDocumentIndex* zorCListIndexImplementor::getIndex()
{
    // Without entries the result still exists and holds a null chain; a null result means that no
    // memory was left.
    return new (std::nothrow) zorCListIndex(head);
}

// ================================================================ RDF

const char zorRDFDescriptionIndexImplementor::NAMESPACE_URI[] = "http://ns.velmora.invalid/vmr/1.0/";

void zorRDFDescriptionIndexImplementor::writeIndex(const char*)
{
    // Emptied first, so that every early return below leaves no data from a former run.
    data.clear();
    if (entryList == nullptr || entryList->isEmpty())
        return;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        return;
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    if (writer == nullptr) {
        // The writer does not own the buffer, so the buffer is freed separately on each path.
        xmlBufferFree(buffer);
        return;
    }
    const bool ok = describe(entryList, writer);
    // Freeing the writer flushes its text into the buffer.
    xmlFreeTextWriter(writer);
    if (ok) {
        std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                         static_cast<size_t>(xmlBufferLength(buffer)));
        // The cut starts at the indentation before the description and ends just before the
        // closing RDF tag. Attribute text cannot cause a false match, because the writer escapes
        // its angle brackets.
        size_t from = text.find("  <rdf:Description");
        size_t to = text.find("</RDF>");
        if (from != std::string::npos && to != std::string::npos && to > from)
            data.assign(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to));
    }
    // libxml2's global clean-up is left alone: it would reset the library for
    // the whole process, and the PDF library writes XMP with it too.
    xmlBufferFree(buffer);
}

zorDocumentIndex* zorRDFDescriptionIndexImplementor::getIndex()
{
    zorRDFDescriptionIndex* result = new (std::nothrow) zorRDFDescriptionIndex();
    // With no data built, getData is null and the result stays empty; the caller has to test for
    // that.
    if (result != nullptr)
        result->setData(getData(), getDataLength());
    return result;
}

// ================================================================ user data

void zorCListUserData::cleanUp()
{
    while (head != nullptr) {
        _zorUserDataList* next = head->next;
        std::free(head);
        head = next;
    }
    // Leaves an empty but usable chain, so add can follow and a repeated call does nothing.
    tail = nullptr;
}

void zorCListUserData::add(zorUserData* item)
{
    if (item == nullptr)
        return;
    _zorUserDataList* record = static_cast<_zorUserDataList*>(std::calloc(1, sizeof(_zorUserDataList)));
    if (record == nullptr)
        return;
    // Only the pointers are stored, so what they point at has to live as long as the record is
    // read.
    record->identifier = item->getId();
    record->data = item->getData();
    record->length = static_cast<int64_t>(item->getDataLength());
    if (head == nullptr)
        head = record;
    else
        tail->next = record;
    tail = record;
}

void zorCListUserData::setUserDataList(_zorUserDataList* list)
{
    // Frees the chain held so far, so the list passed in must not be that same chain. Its records
    // have to come from the malloc family, as cleanUp releases them with free.
    cleanUp();
    head = list;
    tail = list;
    // Finds the last record, so that add can append behind a chain taken over; a null list leaves
    // head and tail null.
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
}
