/*
 * Groups a page's graphic objects into a tagged structure and replays it to a visitor as nested
 * begin and end calls. Adding an object records the tag ids it carries at that moment. Writing
 * puts those ids back, turns the records of objects still present into flat entries, and passes
 * them to the writer for the block's type. That writer cuts the entries into runs by their mark
 * bits and hands each run to the visitor as an object array with its ids. The type and the objects
 * must therefore be set before writing.
 */
#include "zorContentBlock.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "zorGraphicObject.h"
#include "zorLiveObjects.h"
#include "zorUtils.h"
#include "zorVisitor.h"

// The null first argument stands where setId passes its old text: a new pair has none to replace.
zorContentBlock::Pair::Pair(const char* n, const char* v)
    : name(zorUtils::copyText(static_cast<char*>(nullptr), n)), value(zorUtils::copyText(static_cast<char*>(nullptr), v))
{
}

zorContentBlock::Pair::~Pair()
{
    delete[] name;
    delete[] value;
}

// The three lists start out null, so code that reads them tests for null first.
zorContentBlock::zorContentBlock()
    : type(CB_NONE), id(nullptr), objects(nullptr), properties(nullptr), propertyCount(0),
      abbreviations(nullptr), abbreviationCount(0)
{
    zorLiveAdd(ZOR_LIVE_CONTENTBLOCK, this);
}

zorContentBlock::~zorContentBlock()
{
    // Leaves the registry before the members are freed, so that a lookup does not find a
    // half-destroyed block.
    zorLiveRemove(ZOR_LIVE_CONTENTBLOCK, this);
    delete[] id;
    delete objects;
    delete properties;
    delete abbreviations;
}

void zorContentBlock::setId(const char* text)
{
    id = zorUtils::copyText(id, text);
}

void zorContentBlock::addObject(zorGraphicObject* object, uint64_t uniqueObjectId)
{
    if (object == nullptr)
        return;
    if (objects == nullptr)
        objects = new zorLinkedList<TaggedObject>(true);
    // Registered so that writing can tell whether the object still lives.
    object->showToScripts();
    // The ids are copied, not referred to: later changes on the object leave the record alone, and
    // restoreTagIds can undo them.
    TaggedObject* record = new TaggedObject();
    record->tagId = object->getTagId();
    record->tagClassificationId = object->getTagClassificationId();
    record->uniqueObjectId = uniqueObjectId;
    record->object = object;
    objects->add(record);
}

void zorContentBlock::addProperty(const char* name, const char* value)
{
    if (name == nullptr)
        return;
    // A name added twice is stored and counted twice, though a lookup reaches only one of them.
    zorAppendOwned(properties, new Pair(name, value));
    ++propertyCount;
}

void zorContentBlock::addAbbreviation(const char* abbreviation, const char* expansion)
{
    if (abbreviation == nullptr)
        return;
    zorAppendOwned(abbreviations, new Pair(abbreviation, expansion));
    ++abbreviationCount;
}

// The result points into the pair, so it lives no longer than the block. A pair stored without a
// value looks the same as a missing name.
const char* zorContentBlock::find(zorLinkedList<Pair>* list, const char* name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    for (zorNode<Pair>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->name != nullptr && strcasecmp(n->getInfo()->name, name) == 0)
            return n->getInfo()->value;
    return nullptr;
}

const char* zorContentBlock::getProperty(const char* name) const
{
    return find(properties, name);
}

const char* zorContentBlock::getExpansion(const char* abbreviation) const
{
    return find(abbreviations, abbreviation);
}

// The order of the tests matters: the registry is asked by address alone, and only a live object
// may be dereferenced for isRemoved.
bool zorContentBlock::isPresent(const TaggedObject* record)
{
    // The block refers to its objects without owning them: one deleted since
    // it was added has left the live registry, and one a script removed is
    // no longer part of its page.
    return record != nullptr && record->object != nullptr && zorLiveHas(ZOR_LIVE_GRAPHIC, record->object) &&
           !record->object->isRemoved();
}

// Absent objects are skipped, as their pointers may be stale. If one object has several records,
// the one visited last decides its ids.
void zorContentBlock::restoreTagIds()
{
    if (objects == nullptr)
        return;
    for (zorNode<TaggedObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        TaggedObject* r = n->getInfo();
        if (isPresent(r)) {
            r->object->setTagId(static_cast<long>(r->tagId));
            r->object->setTagClassificationId(r->tagClassificationId);
        }
    }
}

namespace {

struct Entry {
    zorGraphicObject* object;
    int64_t tagId;
    unsigned mark;
    unsigned element;
};
typedef std::vector<Entry>::const_iterator EntryIt;

bool hasMark(const Entry& e, unsigned bit) { return (e.mark & bit) != 0; }

// Serves the end bits as well as the begin bits: a label, header or footer mark counts only when
// the element has ELEMENT_MARKED too.
bool opens(const Entry& e, unsigned bit)
{
    return hasMark(e, bit) && (e.element & zorContentBlock::ELEMENT_MARKED) != 0;
}

// The objects of a run with their ascending distinct tag ids (negative ones
// left out), handed to one tagging operation.
struct Group {
    std::vector<zorGraphicObject*> objects;
    std::vector<int> ids;

    Group(EntryIt from, EntryIt to)
    {
        for (EntryIt e = from; e != to; ++e) {
            objects.push_back(e->object);
            // Only the id is left out, not the object, so the two counts can differ: tag ids 7, 3,
            // 7, -1 give four objects and the ids 3, 7.
            if (e->tagId >= 0)
                ids.push_back(static_cast<int>(e->tagId));
        }
        // Sorting has to come first, because unique drops only equal neighbours.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    // Points into the group's own vector, so it is valid only while the group lives.
    zorGraphicObject** objectArray() { return objects.empty() ? nullptr : objects.data(); }
    int* idArray() { return ids.empty() ? nullptr : ids.data(); }
    int count() const { return static_cast<int>(objects.size()); }
    int idCount() const { return static_cast<int>(ids.size()); }
};

// Splits the entries into groups at MARK_BEGIN and after MARK_END; with
// byElement also where the element changes.
std::vector<std::pair<EntryIt, EntryIt>> groups(const std::vector<Entry>& entries, bool byElement)
{
    // The ranges are half-open and refer into entries, which must outlive them unchanged. Marks
    // BEGIN, none, END, none, BEGIN give the ranges [0,3), [3,4) and [4,5).
    std::vector<std::pair<EntryIt, EntryIt>> result;
    EntryIt start = entries.begin();
    for (EntryIt e = entries.begin(); e != entries.end(); ++e) {
        // Testing against start avoids an empty group when MARK_BEGIN stands on the first entry or
        // right after a MARK_END.
        bool newGroup = e != start && (hasMark(*e, zorContentBlock::MARK_BEGIN) ||
                                       (byElement && e->element != start->element));
        if (newGroup) {
            result.push_back(std::make_pair(start, e));
            start = e;
        }
        // Tested after the begin mark, so an entry carrying both marks becomes a group of its own.
        if (hasMark(*e, zorContentBlock::MARK_END)) {
            result.push_back(std::make_pair(start, e + 1));
            start = e + 1;
        }
    }
    // A last run without MARK_END still counts as a group.
    if (start != entries.end())
        result.push_back(std::make_pair(start, entries.end()));
    return result;
}

// Only an exact single bit picks a level: 0x08 is bit 3 and gives "H2", while 0 or a mix such as
// 0x06 falls back to "P".
const char* paragraphTag(unsigned element)
{
    static const char* const levels[] = {"P", "H", "H1", "H2", "H3", "H4", "H5", "H6"};
    for (int bit = 0; bit < 8; ++bit)
        if (element == (1u << bit))
            return levels[bit];
    return "P";
}

void writeParagraphs(const std::vector<Entry>& entries, zorVisitor* v)
{
    // Splitting by element too means that a run's first entry speaks for the whole run's tag.
    for (const auto& g : groups(entries, true)) {
        Group group(g.first, g.second);
        v->tagBeginParagraph();
        v->tagParagraphObjects(paragraphTag(g.first->element), group.objectArray(), group.count(),
                               group.idArray(), group.idCount());
        v->tagEndParagraph();
    }
}

void writeIllustration(const std::vector<Entry>& entries, zorVisitor* v)
{
    v->tagBeginIllustration();
    for (const auto& g : groups(entries, false)) {
        Group group(g.first, g.second);
        v->tagIllustrationObjects("Figure", group.objectArray(), group.count(), group.idArray(),
                                  group.idCount());
    }
    v->tagEndIllustration();
}

void writeList(const std::vector<Entry>& entries, zorVisitor* v)
{
    v->tagBeginList();
    // Kept across items: a label not closed in one item carries on into the next.
    bool label = false;
    for (const auto& item : groups(entries, false)) {
        v->tagBeginListItem();
        // The item's label and body runs.
        EntryIt run = item.first;
        bool runIsLabel = false;
        // A label opens before the run test and closes after it, so both its first and last object
        // belong to it. If A has both label marks and B none, A goes out as "Lbl" and B as
        // "LBody".
        for (EntryIt e = item.first; e != item.second; ++e) {
            if (opens(*e, zorContentBlock::MARK_LABEL_BEGIN))
                label = true;
            if (e == item.first)
                runIsLabel = label;
            else if (label != runIsLabel) {
                Group group(run, e);
                v->tagListItemObjects(runIsLabel ? "Lbl" : "LBody", group.objectArray(), group.count(),
                                      group.idArray(), group.idCount());
                run = e;
                runIsLabel = label;
            }
            if (opens(*e, zorContentBlock::MARK_LABEL_END))
                label = false;
        }
        // The item's last run has no change after it to flush it; it holds at least one object.
        Group group(run, item.second);
        v->tagListItemObjects(runIsLabel ? "Lbl" : "LBody", group.objectArray(), group.count(),
                              group.idArray(), group.idCount());
        v->tagEndListItem();
    }
    v->tagEndList();
}

enum Section { NO_SECTION, HEADER, BODY, FOOTER };

void endSection(Section s, zorVisitor* v)
{
    if (s == HEADER)
        v->tagEndTableHeader();
    else if (s == BODY)
        v->tagEndTableBody();
    else if (s == FOOTER)
        v->tagEndTableFooter();
}

void beginSection(Section s, zorVisitor* v)
{
    if (s == HEADER)
        v->tagBeginTableHeader();
    else if (s == BODY)
        v->tagBeginTableBody();
    else if (s == FOOTER)
        v->tagBeginTableFooter();
}

void writeTable(const std::vector<Entry>& entries, zorVisitor* v)
{
    v->tagBeginTable();
    // Both flags outlive the row, so a header or footer spans rows until its end mark.
    bool header = false;
    bool footer = false;
    Section open = NO_SECTION;
    for (const auto& row : groups(entries, false)) {
        // The row's section is the one its first object stands in.
        header = header || opens(*row.first, zorContentBlock::MARK_HEADER_BEGIN);
        footer = footer || opens(*row.first, zorContentBlock::MARK_FOOTER_BEGIN);
        // Header wins when both flags are set.
        Section section = header ? HEADER : footer ? FOOTER : BODY;
        // Consecutive rows of one section share a single begin and end pair.
        if (section != open) {
            endSection(open, v);
            beginSection(section, v);
            open = section;
        }
        bool headerRow = section == HEADER;
        v->tagBeginTableRow(headerRow);
        EntryIt cell = row.first;
        for (EntryIt e = row.first; e != row.second; ++e) {
            // A mark on the row's first object cuts nothing, which avoids an empty cell: marks
            // CELL, none, CELL give two cells, of two objects and one.
            if (e != row.first && hasMark(*e, zorContentBlock::MARK_CELL)) {
                Group group(cell, e);
                v->tagTableCellObjects(headerRow, group.objectArray(), group.count(), group.idArray(),
                                       group.idCount());
                cell = e;
            }
            // The current row's section is already fixed, so marks met here affect later rows.
            // With HEADER_BEGIN on a row's first object and HEADER_END on its last, that row is
            // header and the next is body.
            header = header || opens(*e, zorContentBlock::MARK_HEADER_BEGIN);
            footer = footer || opens(*e, zorContentBlock::MARK_FOOTER_BEGIN);
            if (opens(*e, zorContentBlock::MARK_HEADER_END))
                header = false;
            if (opens(*e, zorContentBlock::MARK_FOOTER_END))
                footer = false;
        }
        Group group(cell, row.second);
        v->tagTableCellObjects(headerRow, group.objectArray(), group.count(), group.idArray(),
                               group.idCount());
        v->tagEndTableRow(headerRow);
    }
    endSection(open, v);
    v->tagEndTable();
}

} // namespace

void zorContentBlock::write(zorVisitor* visitor)
{
    if (visitor == nullptr || type == CB_NONE || objects == nullptr || objects->getCount() == 0)
        return;
    restoreTagIds();
    std::vector<Entry> entries;
    for (zorNode<TaggedObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const TaggedObject* r = n->getInfo();
        if (!isPresent(r))
            continue;
        // Splits the classification id: 0x02010104 gives mark 0x0101 (MARK_BEGIN with MARK_CELL)
        // and element 0x04, and the top byte drops out.
        entries.push_back(Entry{r->object, r->tagId, (r->tagClassificationId >> 8) & 0xFFFFu,
                                r->tagClassificationId & 0xFFu});
    }
    // Returning before the begin call keeps a block with no present objects out of the output
    // entirely.
    if (entries.empty())
        return;
    visitor->writeBeginContentBlock(this);
    switch (type) {
    case CB_PARAGRAPH: writeParagraphs(entries, visitor); break;
    case CB_LIST: writeList(entries, visitor); break;
    case CB_TABLE: writeTable(entries, visitor); break;
    case CB_ILLUSTRATION: writeIllustration(entries, visitor); break;
    default: break;
    }
    visitor->writeEndContentBlock();
}
