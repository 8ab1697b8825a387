// zorPDFVisitor: tagged output for universal accessibility. A page object
// that belongs to a tagged content block is drawn inside a marked-content
// sequence whose id (MCID) is the object's tag id; untagged objects share
// "Artifact" sequences, so that nothing on the page is left unmarked. A page
// whose model tags nothing tags its own text and described pictures.
// After the page's objects, its content blocks call the tagging operations,
// which build the structure tree (paragraphs and headings, lists, tables,
// illustrations) whose kids reference those MCIDs.
//
// A tag classification id holds the block kind in bits 24 to 31, the tag
// mark in bits 8 to 23 and the tag element in bits 0 to 7.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "zorContentBlock.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorLogStream.h"
#include "zorModelRecords.h"
#include "zorPDFVisitor.h"
#include "zorPage.h"

namespace {

// The log mask that asks for every tagging step.
const unsigned long LOG_MASK_ALL = 0x0800EFFF;
// Log bits of the structure summary lines.
const unsigned long LOG_STRUCTURE = 0x10F;

// Values of the classification's top byte. For example, 0x02000404 splits into kind 2 (a list),
// mark 0x0004 (a label begins) and element 0x04.
enum { KIND_PARAGRAPH = 1, KIND_LIST = 2, KIND_TABLE = 3, KIND_ILLUSTRATION = 4 };
// These are bit flags, so one object can carry both a begin and an end. markContent picks the tag
// between the two tests, so a label that starts and ends on the same object is still written as a
// label.
enum { MARK_LABEL_BEGIN = 0x04, MARK_LABEL_END = 0x08, MARK_HEADER_BEGIN = 0x10, MARK_HEADER_END = 0x20 };
// A begin or end mark counts only when the element has this bit. Without it the mark is ignored
// and the open label or header state stays as it was.
const unsigned ELEMENT_MARKED = 0x04;

// The paragraph tag of a tag element: 1 "P", 2 "H", 4 "H1" to 128 "H6".
const char* paragraphTag(unsigned element)
{
    // The index is the bit number: element 4 is 1 << 2 and gives "H1", element 128 is 1 << 7 and
    // gives "H6".
    static const char* const tags[] = {"P", "H", "H1", "H2", "H3", "H4", "H5", "H6"};
    for (unsigned bit = 0; bit < 8; ++bit)
        if (element == (1u << bit))
            return tags[bit];
    // No bit set, or more than one, matches no entry, so the element must be a single bit to name
    // a tag.
    return nullptr;
}

// The tag ids as "1,2,3", cut near 4,000 characters.
std::string idList(const int* ids, int count)
{
    // The length is tested before each id, so the text can pass 4,000 characters by one id and its
    // comma but never ends inside a number. A count of zero or less gives an empty text.
    std::string out;
    for (int i = 0; i < count && out.size() < 4000; ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(ids[i]);
    }
    return out;
}

// Null stays null, so an absent property leaves the element's text unset, while an empty text
// gives an allocated empty string. A failed allocation also gives null: the element then goes
// without its text and tagging carries on.
char* copyOf(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // The library frees the element's texts with free().
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy != nullptr)
        std::strcpy(copy, text);
    return copy;
}

} // namespace

// ---- tag ids and marked content

int64_t zorPDFVisitor::getTagId(zorGraphicObject* object)
{
    // -1 means the object has no entry in the page's map. markedContentId uses the same value for
    // an open artifact sequence.
    TaggedObject* entry = taggedEntryOf(object);
    return entry != nullptr ? entry->tagId : -1;
}

int zorPDFVisitor::getTagClassificationId(zorGraphicObject* object)
{
    TaggedObject* entry = taggedEntryOf(object);
    // 0 stands for no entry and yields kind 0, which is none of the block kinds.
    return entry != nullptr ? static_cast<int>(entry->tagClassificationId) : 0;
}

// Looks an object up in the current page's map by its container's sequence id together with its
// own. An object is therefore only found while the page it belongs to is current.
TaggedObject* zorPDFVisitor::taggedEntryOf(zorGraphicObject* object)
{
    if (object == nullptr || currentPage == nullptr)
        return nullptr;
    TaggedObjectMap& map = currentPage->getTaggedObjectMap();
    auto found = map.find(zorTaggedObjectKey(object->getContainerSequenceId(), object->getSequenceId()));
    return found != map.end() ? found->second : nullptr;
}

// Ends the measuring of what a figure paints and files the box in one of two places: under the
// block figure's id when markContent started it, or in the last own element when markOwnContent
// did. blockFigureId tells the two apart.
void zorPDFVisitor::closeFigureBox()
{
    if (!figureBoxOpen)
        return;
    // All the figure state is cleared before any of the returns below, so a figure that painted
    // nothing leaves no clip or id behind for the next one.
    figureBoxOpen = false;
    float box[4];
    const bool painted = zpdf_endPaintBox(pdfDoc, box) != 0;
    const bool clipped = figureClipSet;
    figureClipSet = false;
    const int64_t blockFigure = blockFigureId;
    blockFigureId = -1;
    if (!painted)
        return;
    // Cuts the painted box down to the clip: a box from 10 to 200 across with a clip from 50 to
    // 120 keeps 50 to 120. If a side turns inside out, nothing was visible and no box is recorded;
    // a box of zero width or height is kept.
    if (clipped) {
        box[0] = std::max(box[0], figureClip[0]);
        box[1] = std::max(box[1], figureClip[1]);
        box[2] = std::min(box[2], figureClip[2]);
        box[3] = std::min(box[3], figureClip[3]);
        if (box[2] < box[0] || box[3] < box[1])
            return;
    }
    if (blockFigure >= 0) {
        // A content block's figure may be painted in several sequences of
        // its id: its box covers them all.
        auto found = blockFigureBoxes.find(blockFigure);
        if (found == blockFigureBoxes.end()) {
            blockFigureBoxes[blockFigure] = {box[0], box[1], box[2], box[3]};
        } else {
            std::array<float, 4>& was = found->second;
            // Grows the stored box to the union of both: the smaller lower bounds and the larger
            // upper bounds.
            was = {std::min(was[0], box[0]), std::min(was[1], box[1]), std::max(was[2], box[2]),
                   std::max(was[3], box[3])};
        }
        return;
    }
    // The figure is still the last own element here, because markOwnContent ends the open sequence
    // before it appends a new element. Changing that order would give the box to the wrong
    // element.
    if (ownElements.empty() || !ownElements.back().figure)
        return;
    OwnElement& figure = ownElements.back();
    figure.boxed = true;
    std::copy(box, box + 4, figure.box);
}

// Closes the figure box first, then the sequence, and forgets the id. Every path that starts a
// sequence comes through here when another is open, so sequences never nest and a figure's box
// ends with its sequence.
void zorPDFVisitor::endMarkedContent()
{
    closeFigureBox();
    if (markedContentOpen)
        zpdf_endMarkedContent(pdfDoc);
    markedContentId = NO_MARKED_CONTENT;
    markedContentOpen = false;
}

void zorPDFVisitor::beginArtifact()
{
    // An open artifact sequence has id -1 and is kept; a sequence with any other id has to end
    // before the artifact starts.
    if (markedContentOpen && markedContentId != -1)
        endMarkedContent();
    // Consecutive untagged objects share one artifact sequence; any
    // content outside a sequence would be neither real nor artifact.
    if (!markedContentOpen) {
        _zpdf_marked_content artifact = {-1, "Artifact", 1};
        zpdf_beginMarkedContent(pdfDoc, &artifact);
        markedContentId = -1;
        markedContentOpen = true;
    }
}

// Sorts an object that no content block tagged. Under MARK_SHARED it is text and joins or starts a
// paragraph; under MARK_EACH it becomes a figure if it has a non-empty alternate text; anything
// else goes into an artifact. The elements gathered here wait in ownElements until tagOwnContent
// builds the structure from them.
void zorPDFVisitor::markOwnContent(zorGraphicObject* object, MarkedContentRule rule)
{
    const char* alternate = object != nullptr ? object->getAlternateText() : nullptr;
    const bool text = rule == MARK_SHARED;
    const bool figure = rule == MARK_EACH && alternate != nullptr && *alternate != '\0';
    if (!text && !figure) {
        beginArtifact();
        return;
    }
    if (figure) {
        // This must come before the push below: it may still have to store the box of the previous
        // figure in the last own element.
        endMarkedContent();
        OwnElement element;
        element.figure = true;
        element.alternateText = alternate;
        // Ids come from one running counter shared by texts and figures, so no two sequences
        // marked here get the same one from it.
        element.ids.push_back(nextOwnId++);
        ownElements.push_back(element);
        _zpdf_marked_content content = {element.ids.back(), "Figure", 0};
        zpdf_beginMarkedContent(pdfDoc, &content);
        markedContentId = element.ids.back();
        markedContentOpen = true;
        // Its layout box is where its picture lands.
        zpdf_beginPaintBox(pdfDoc);
        // blockFigureId is not set on this path, which is how closeFigureBox knows the box belongs
        // to the last own element. The clip flag is cleared so that an earlier figure's clip
        // cannot cut this one.
        figureBoxOpen = true;
        figureClipSet = false;
        return;
    }
    // A text joins the paragraph of the text before when both stand on one
    // baseline the same way up: a line set as several runs reads as one.
    // The writer has moved to the text's start.
    zorCoordinateSystem* cs = getCoordinateSystem();
    const _zorFloatPoint at = cs->getNativePos();
    const unsigned short rotation = static_cast<unsigned short>(object->getIAxisRot() % 360);
    // Text turned by 90 or 270 degrees runs along the y axis, so what its runs have in common is
    // x.
    const float baseline = rotation == 90 || rotation == 270 ? at.x : at.y;
    const float resolution = cs->getResolution() > 0 ? cs->getResolution() : static_cast<float>(pageResolution);
    // One point in page units: at 240 units per inch the tolerance is about 3.33 units. With no
    // known resolution it is a single unit.
    const float tolerance = resolution > 0 ? resolution / 72 : 1;
    // Only the last own element can be continued. A figure drawn between two runs of a line
    // therefore splits them into two paragraphs.
    OwnElement* line = ownElements.empty() || ownElements.back().figure ? nullptr : &ownElements.back();
    // The comparison is with the first run's baseline, which is not updated later, so small shifts
    // cannot add up. At 240 units per inch, runs at 100, 103 and 106 give one paragraph for the
    // first two and a new one for the third.
    if (line != nullptr && (line->rotation != rotation || std::fabs(line->baseline - baseline) > tolerance))
        line = nullptr;
    // The line's own sequence is still open, so this run simply goes on inside it and needs no new
    // id.
    if (line != nullptr && markedContentOpen && markedContentId == line->ids.back())
        return;
    endMarkedContent();
    // The pointer is taken again after the append, since growing the list may move its elements.
    if (line == nullptr) {
        ownElements.emplace_back();
        line = &ownElements.back();
        line->rotation = rotation;
        line->baseline = baseline;
    }
    // A line can own several ids. If a ruled line drawn as an artifact interrupts it after id 5,
    // the next run of the same line opens a sequence with id 6, and the paragraph then refers to
    // both.
    line->ids.push_back(nextOwnId++);
    _zpdf_marked_content content = {line->ids.back(), "P", 0};
    zpdf_beginMarkedContent(pdfDoc, &content);
    markedContentId = line->ids.back();
    markedContentOpen = true;
}

// Turns the own elements gathered while the page was drawn into structure elements. It has to run
// while currentPageNo is still that page, because the elements take their page from it. The list
// is emptied on both ways out, so nothing carries over to the next page.
void zorPDFVisitor::tagOwnContent()
{
    if (!ownTagging || ownElements.empty() || pdfDoc == nullptr) {
        ownElements.clear();
        return;
    }
    // Below the document element whatever block structure is open: one
    // section a page, its paragraphs and figures in the order drawn.
    _zpdf_struct_element* section = newStructElement("Sect", 0, "tagOwnContent()->zpdf_createElement( 1 )");
    tagStructElement(section, nullptr, "tagOwnContent()->zpdf_tagElement( 1 )");
    for (const OwnElement& own : ownElements) {
        _zpdf_struct_element* element =
            newStructElement(own.figure ? "Figure" : "P", currentPageNo, "tagOwnContent()->zpdf_createElement( 2 )");
        if (own.figure)
            element->pcAlt = copyOf(own.alternateText.c_str());
        // A figure that painted nothing, or nothing inside its clip, has no box and is written
        // without one.
        if (own.figure && own.boxed) {
            element->iHasBBox = 1;
            std::copy(own.box, own.box + 4, element->afBBox);
        }
        tagStructElement(element, section, "tagOwnContent()->zpdf_tagElement( 2 )");
        for (int id : own.ids)
            addMarkedContentKid(element, id, "tagOwnContent()->zpdf_addChildToElement( 1 )");
    }
    ownElements.clear();
}

// Puts the right marked-content sequence in force for the object about to be drawn: it continues
// the open one, opens a new one or falls back to an artifact. The ids written here are those the
// tagging operations later refer to.
void zorPDFVisitor::markContent(zorGraphicObject* object, MarkedContentRule rule)
{
    if (!universalAccessibility || pdfDoc == nullptr)
        return;
    const int64_t id = getTagId(object);
    // Own tagging only takes objects without a block tag; an object that has one follows the
    // block's classification below even when own tagging is on.
    if (id == -1 && ownTagging) {
        markOwnContent(object, rule);
        return;
    }
    if (id == -1) {
        beginArtifact();
        return;
    }
    // The cast to unsigned matters for the shift: a top byte of 0x80 or more would otherwise bring
    // in sign bits and spoil the kind.
    const unsigned classification = static_cast<unsigned>(getTagClassificationId(object));
    const unsigned kind = classification >> 24;
    const unsigned mark = (classification >> 8) & 0xFFFF;
    const unsigned element = classification & 0xFF;
    if (rule == MARK_ARTIFACT_ONLY) {
        // A line, area or drawing tagged into a figure is part of it (its
        // box too); tagged into text, it is an artifact: content in no
        // sequence would be neither real nor artifact.
        if (kind != KIND_ILLUSTRATION || element != 1) {
            beginArtifact();
            return;
        }
        // Further lines and areas of the same figure go on in its open sequence, so the measuring
        // of its box is not interrupted.
        if (markedContentOpen && markedContentId == id)
            return;
    }
    // Only shared content may continue a sequence. Under MARK_EACH an object goes on to a new
    // sequence even when the open one already has its id.
    if (rule == MARK_SHARED && markedContentOpen && markedContentId == id)
        return;
    endMarkedContent();
    const char* tag = nullptr;
    switch (kind) {
    case KIND_PARAGRAPH:
        tag = paragraphTag(element);
        break;
    case KIND_LIST:
        // The open state is kept in the visitor between objects. If the first of four objects
        // begins the label and the third ends it, the first three are tagged "Lbl" and the fourth
        // "LBody".
        if ((mark & MARK_LABEL_BEGIN) && (element & ELEMENT_MARKED))
            listLabelOpen = true;
        tag = listLabelOpen ? "Lbl" : "LBody";
        if ((mark & MARK_LABEL_END) && (element & ELEMENT_MARKED))
            listLabelOpen = false;
        break;
    case KIND_TABLE:
        // Works as the list label does: the objects from the header's begin mark through its end
        // mark become "TH", the others "TD".
        if ((mark & MARK_HEADER_BEGIN) && (element & ELEMENT_MARKED))
            tableHeaderOpen = true;
        tag = tableHeaderOpen ? "TH" : "TD";
        if ((mark & MARK_HEADER_END) && (element & ELEMENT_MARKED))
            tableHeaderOpen = false;
        break;
    case KIND_ILLUSTRATION:
        // Element 1 is the only illustration element that gives a figure, the same value the test
        // for lines and areas uses above.
        tag = element == 1 ? "Figure" : nullptr;
        break;
    default:
        break;
    }
    markedContentId = id;
    if (tag == nullptr)
        return;
    _zpdf_marked_content content = {id, tag, 0};
    zpdf_beginMarkedContent(pdfDoc, &content);
    markedContentOpen = true;
    if (kind == KIND_ILLUSTRATION) {
        // The figure's layout box is what its objects paint.
        zpdf_beginPaintBox(pdfDoc);
        figureBoxOpen = true;
        figureClipSet = false;
        // closeFigureBox stores the box under this id, and tagIllustrationObjects looks it up
        // there by the same id.
        blockFigureId = id;
    }
}

// ---- structure elements

_zpdf_struct_element* zorPDFVisitor::newStructElement(const char* type, int page, const char* label)
{
    // Creates an element that is not yet in the tree; the caller places it with tagStructElement.
    // If the library returns none this throws, so callers use the result without a null test.
    _zpdf_struct_element* element = zpdf_createElement(pdfDoc);
    checkLibraryCall(label);
    if (element == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               label);
    // The element only points at its type name, so the name is kept in the visitor's set and not
    // in the caller's buffer. A repeated type gets the string already stored, and a null type
    // becomes an empty name. The set must outlast the elements' use of it.
    element->pcS = structTypeNames.insert(type != nullptr ? type : "").first->c_str();
    // Page 0 is used for elements that only group others; an element that refers to marked content
    // directly needs the page its ids are on.
    element->iPageId = page;
    return element;
}

// A null parent hangs the element below the document element. Afterwards the element's pParent is
// set, and closing an element relies on it to find the way back up.
void zorPDFVisitor::tagStructElement(_zpdf_struct_element* element, _zpdf_struct_element* parent, const char* label)
{
    int rc = zpdf_tagElement(pdfDoc, element, parent);
    checkLibraryCall(label, rc);
}

// A marked-content id is only unique within its page and is read together with the element's page,
// so an element given ids here should have been created with the page they were drawn on.
void zorPDFVisitor::addMarkedContentKid(_zpdf_struct_element* element, int id, const char* label)
{
    ZPDFkNode kid = {id, nullptr, nullptr};
    int rc = zpdf_addChildToElement(pdfDoc, element, &kid);
    checkLibraryCall(label, rc);
}

void zorPDFVisitor::addEmptyStructure()
{
    // A tagged file has a structure even when nothing on its pages was
    // tagged (all of it is artifact): the document element with one empty
    // section.
    _zpdf_struct_element* section = newStructElement("Sect", 0, "cleanup()->zpdf_createElement( 1 )");
    tagStructElement(section, nullptr, "cleanup()->zpdf_tagElement( 1 )");
}

// The whole mask has to match: a log level with one bit more or less does not count.
bool zorPDFVisitor::logsAllTagging() const { return log != nullptr && log->logLevel == LOG_MASK_ALL; }

// Opens a grouping element below the current one and makes it current, so what is tagged next
// becomes its child. The chain of pParent links serves as the stack of open elements, and each
// call needs its closeStructElement.
void zorPDFVisitor::openStructElement(const char* type, const char* begin, const char* created,
                                      const char* createLabel, const char* tagLabel)
{
    if (logsAllTagging())
        log->log("\n%s", begin);
    if (pdfDoc == nullptr)
        return;
    _zpdf_struct_element* element = newStructElement(type, 0, createLabel);
    tagStructElement(element, currentStructElement, tagLabel);
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\n%s", created);
    // Moved only once the element is in the tree: if creating it throws, the current element is
    // still the old parent.
    currentStructElement = element;
}

// Closes whatever element is current without checking its type, so begin and end calls have to
// nest properly. With no element open it does nothing but log.
void zorPDFVisitor::closeStructElement(const char* end)
{
    if (logsAllTagging())
        log->log("\n%s", end);
    if (currentStructElement != nullptr)
        currentStructElement = currentStructElement->pParent;
}

// Adds one paragraph or heading that refers to all the given ids. It does not become the current
// element, so the next block is its sibling. The actual text is taken from the first object alone.
void zorPDFVisitor::tagParagraphObjects(const char* type, zorGraphicObject** objects, int objectCount, int* tagIds,
                                        int tagIdCount)
{
    if (logsAllTagging())
        log->log("\nParagraph, type=%s, TagIdCount=%d", type != nullptr ? type : "", tagIdCount);
    // Without ids no element is made, so an empty paragraph leaves no trace in the tree.
    if (tagIds == nullptr || tagIdCount <= 0 || pdfDoc == nullptr)
        return;
    _zpdf_struct_element* element =
        newStructElement(type, currentPageNo, "tagParagraphObjects()->zpdf_createElement( 1 )");
    if (objects != nullptr && objectCount > 0 && objects[0] != nullptr)
        element->pcActualText = copyOf(objects[0]->getActualText());
    for (int i = 0; i < tagIdCount; ++i)
        addMarkedContentKid(element, tagIds[i], "tagParagraphObjects()->zpdf_addChildToElement( 1 )");
    tagStructElement(element, currentStructElement, "tagParagraphObjects()->zpdf_tagElement( 1 )");
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\nAdded struct element for paragraph type(%s), tag ids(%s)", type != nullptr ? type : "",
               idList(tagIds, tagIdCount).c_str());
    // Later blocks hang below the document element explicitly.
    if (currentStructElement == nullptr)
        currentStructElement = element->pParent;
}

void zorPDFVisitor::tagBeginTable()
{
    openStructElement("Table", "Begin table", "Added struct element for table", "tagBeginTable()->zpdf_createElement( 1 )",
                      "tagBeginTable()->zpdf_tagElement( 1 )");
    tableCellCounter = 0;
}

void zorPDFVisitor::tagEndTable()
{
    closeStructElement("End table");
    tableCellCounter = 0;
    // Forgotten so that a continued cell in the next table cannot be added to a row of this one.
    previousRowElement = nullptr;
}

void zorPDFVisitor::tagBeginTableHeader()
{
    openStructElement("THead", "\tBegin table header", "Added struct element for table header",
                      "tagBeginTableHeader()->zpdf_createElement( 1 )", "tagBeginTableHeader()->zpdf_tagElement( 1 )");
}

void zorPDFVisitor::tagEndTableHeader() { closeStructElement("\tEnd table header"); }

void zorPDFVisitor::tagBeginTableBody()
{
    openStructElement("TBody", "\tBegin table body", "Added struct element for table body",
                      "tagBeginTableBody()->zpdf_createElement( 1 )", "tagBeginTableBody()->zpdf_tagElement( 1 )");
}

void zorPDFVisitor::tagEndTableBody()
{
    closeStructElement("\tEnd table body");
    // A continued cell can only look back to a row of its own body.
    previousRowElement = nullptr;
}

void zorPDFVisitor::tagBeginTableFooter()
{
    openStructElement("TFoot", "\tBegin table footer", "Added struct element for table footer",
                      "tagBeginTableFooter()->zpdf_createElement( 1 )", "tagBeginTableFooter()->zpdf_tagElement( 1 )");
}

void zorPDFVisitor::tagEndTableFooter() { closeStructElement("\tEnd table footer"); }

void zorPDFVisitor::tagBeginTableRow(bool)
{
    openStructElement("TR", "\t\tBegin table row", "Added struct element for table row",
                      "tagBeginTableRow()->zpdf_createElement( 1 )", "tagBeginTableRow()->zpdf_tagElement( 1 )");
    // Cells are counted afresh in each row, so the counter is the column number, starting at 1 for
    // the first cell.
    tableCellCounter = 0;
}

void zorPDFVisitor::tagEndTableRow(bool)
{
    // Taken before the close, which moves the current element up to the row's parent. The finished
    // row is kept so that continued cells of the next row can find their columns in it.
    _zpdf_struct_element* row = currentStructElement;
    closeStructElement("\t\tEnd table row");
    previousRowElement = row;
    tableCellCounter = 0;
}

// Adds one cell to the current row, or, for a continued cell, adds its content to the cell of the
// same column in the previous row. Only the first object decides whether the cell is continued and
// gives the actual text.
void zorPDFVisitor::tagTableCellObjects(bool header, zorGraphicObject** objects, int objectCount, int* tagIds,
                                        int tagIdCount)
{
    if (logsAllTagging())
        log->log("\n\t\t\tTable cells,%s TagIdCount=(%d)", header ? " Header row," : "", tagIdCount);
    // Counted before any return, so that the column number stays right for the cells that follow.
    ++tableCellCounter;
    if (pdfDoc == nullptr)
        return;
    bool continuing = false;
    const char* actualText = nullptr;
    if (objects != nullptr && objectCount > 0 && objects[0] != nullptr) {
        continuing = objects[0]->isContinuedCell();
        actualText = objects[0]->getActualText();
        if (continuing && logsAllTagging())
            log->log("\n\t\t\tContinuing table cell");
    }
    // A continued cell adds to the cell of its column in the row before.
    _zpdf_struct_element* cell = nullptr;
    // The row before must have at least this many kids. For the third cell the counter is 3, and
    // the loop takes two steps from the first kid to reach the third.
    if (continuing && previousRowElement != nullptr && previousRowElement->pK != nullptr &&
        previousRowElement->pK->iCount >= tableCellCounter) {
        ZPDFkNode* kid = previousRowElement->pK->pFirst;
        for (int i = 1; i < tableCellCounter && kid != nullptr; ++i)
            kid = kid->pNext;
        // A kid that is no element gives null here, and a new cell is then made.
        cell = kid != nullptr ? kid->pElement : nullptr;
    }
    if (cell == nullptr) {
        // With no cell to continue, the content is handled as that of an ordinary new cell, so a
        // single id can go into it directly.
        continuing = false;
        // A cell with a single id refers to it directly and needs the page; with several ids the
        // page is given to the paragraphs inside it instead.
        cell = newStructElement(header ? "TH" : "TD", tagIdCount == 1 ? currentPageNo : 0,
                                "tagTableCellObjects()->zpdf_createElement( 1 )");
        cell->pcActualText = copyOf(actualText);
        tagStructElement(cell, currentStructElement, "tagTableCellObjects()->zpdf_tagElement( 1 )");
    }
    // A cell without content is still in the row by now, which keeps the columns after it in
    // place.
    if (tagIds == nullptr || tagIdCount < 1)
        return;
    std::string used;
    // A continued cell takes the other branch even for one id: the cell may have been created for
    // an earlier page, and a paragraph of its own gives the new content the current page.
    if (tagIdCount == 1 && !continuing) {
        addMarkedContentKid(cell, tagIds[0], "tagTableCellObjects()->zpdf_addChildToElement( 1 )");
        used = std::to_string(tagIds[0]);
    } else {
        // Several pieces of content: one paragraph each, so every piece
        // keeps its own page.
        for (int i = 0; i < tagIdCount; ++i) {
            // Objects without a tag have the id -1 and no sequence of their own to refer to, so
            // they are passed over.
            if (tagIds[i] < 0)
                continue;
            _zpdf_struct_element* paragraph =
                newStructElement("P", currentPageNo, "tagTableCellObjects()->zpdf_createElement( 2 )");
            tagStructElement(paragraph, cell, "tagTableCellObjects()->zpdf_tagElement( 2 )");
            addMarkedContentKid(paragraph, tagIds[i], "tagTableCellObjects()->zpdf_addChildToElement( 2 )");
            used += (used.empty() ? "" : ",") + std::to_string(tagIds[i]);
        }
    }
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\nAdded struct elements for table %s cells, tag ids(%s)", header ? "header," : "", used.c_str());
}

// Reads the current block's "HeaderLevel" and accepts exactly an h or H and one digit from 1 to 9:
// "h3" gives "H3", while "H10" and "H0" give null. The tests run from left to right and stop at
// the first mismatch, so a shorter text is never read past its end.
const char* zorPDFVisitor::headerLevelType() const
{
    static const char* const types[] = {"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8", "H9"};
    const char* level = currentContentBlock != nullptr ? currentContentBlock->getProperty("HeaderLevel") : nullptr;
    if (level == nullptr || (level[0] != 'h' && level[0] != 'H') || level[1] < '1' || level[1] > '9' ||
        level[2] != '\0')
        return nullptr;
    return types[level[1] - '1'];
}

// An illustration opens a grouping element only if its block has a heading level; the figures then
// hang below that heading. Otherwise they go directly below the current element.
void zorPDFVisitor::tagBeginIllustration()
{
    if (logsAllTagging())
        log->log("\n\t\tBegin illustration");
    const char* type = headerLevelType();
    if (type == nullptr || pdfDoc == nullptr)
        return;
    _zpdf_struct_element* element = newStructElement(type, 0, "tagBeginIllustration()->zpdf_createElement( 1 )");
    tagStructElement(element, currentStructElement, "tagBeginIllustration()->zpdf_tagElement( 1 )");
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\nAdded header level for illustration block");
    currentStructElement = element;
}

void zorPDFVisitor::tagEndIllustration()
{
    if (logsAllTagging())
        log->log("\n\t\tEnd illustration");
    // The level is read again here and not remembered from the beginning, so the current content
    // block and its property must be the same at both calls, or the close will not match the open.
    if (headerLevelType() != nullptr && currentStructElement != nullptr)
        currentStructElement = currentStructElement->pParent;
}

// Adds one figure with its alternate text, actual text and layout box. It works from the boxes
// stored while the page was drawn, so the figure's objects have to be drawn first.
void zorPDFVisitor::tagIllustrationObjects(const char* type, zorGraphicObject** objects, int objectCount,
                                           int* tagIds, int tagIdCount)
{
    if (logsAllTagging())
        log->log("\nIllustration object, type=%s, TagIdCount=(%d)", type != nullptr ? type : "", tagIdCount);
    if (tagIds == nullptr || tagIdCount <= 0 || pdfDoc == nullptr)
        return;
    _zpdf_struct_element* element =
        newStructElement(type, currentPageNo, "tagIllustrationObjects()->zpdf_createElement( 1 )");
    // The box of what the figure's sequences painted on the page, in place
    // of the library's fixed one.
    closeFigureBox();
    // The first box found is copied whole, since a minimum taken with the element's initial values
    // could be wrong. Later ones widen it: {10, 10, 50, 40} and {30, 5, 80, 20} give {10, 5, 80,
    // 40}.
    bool boxed = false;
    for (int i = 0; i < tagIdCount; ++i) {
        auto found = blockFigureBoxes.find(tagIds[i]);
        if (found == blockFigureBoxes.end())
            continue;
        const std::array<float, 4>& b = found->second;
        if (!boxed)
            std::copy(b.begin(), b.end(), element->afBBox);
        element->afBBox[0] = std::min(element->afBBox[0], b[0]);
        element->afBBox[1] = std::min(element->afBBox[1], b[1]);
        element->afBBox[2] = std::max(element->afBBox[2], b[2]);
        element->afBBox[3] = std::max(element->afBBox[3], b[3]);
        boxed = true;
    }
    // Cleared explicitly when none of the ids painted anything, so that no box is claimed for the
    // figure.
    element->iHasBBox = boxed ? 1 : 0;
    if (currentContentBlock != nullptr)
        element->pcAlt = copyOf(currentContentBlock->getProperty("AlternateText"));
    if (objects != nullptr && objectCount > 0 && objects[0] != nullptr)
        element->pcActualText = copyOf(objects[0]->getActualText());
    tagStructElement(element, currentStructElement, "tagIllustrationObjects()->zpdf_tagElement( 1 )");
    for (int i = 0; i < tagIdCount; ++i)
        addMarkedContentKid(element, tagIds[i], "tagIllustrationObjects()->zpdf_addChildToElement( 1 )");
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\nAdded struct element for illustration object, type=%s, tag ids(%s)", type != nullptr ? type : "",
               idList(tagIds, tagIdCount).c_str());
}

void zorPDFVisitor::tagBeginList()
{
    openStructElement("L", "Start list", "Added struct element for list", "tagBeginList()->zpdf_createElement( 1 )",
                      "tagBeginList()->zpdf_tagElement( 1 )");
}

// Has to be called inside an open list; the label and body added by tagListItemObjects then become
// children of this item.
void zorPDFVisitor::tagBeginListItem()
{
    openStructElement("LI", "\tStart list item", "Added struct element for list item",
                      "tagBeginListItem()->zpdf_createElement( 1 )", "tagBeginListItem()->zpdf_tagElement( 1 )");
}

void zorPDFVisitor::tagEndListItem() { closeStructElement("\tEnd list item"); }

void zorPDFVisitor::tagEndList() { closeStructElement("End list"); }

// Adds one part of a list item, its type chosen by the caller, below the open item. The part does
// not become current, so a label and a body end up side by side.
void zorPDFVisitor::tagListItemObjects(const char* type, zorGraphicObject** objects, int objectCount, int* tagIds,
                                       int tagIdCount)
{
    if (logsAllTagging())
        log->log("\n\t\tList item, type=%s, TagIdCount=(%d)", type != nullptr ? type : "", tagIdCount);
    if (pdfDoc == nullptr)
        return;
    _zpdf_struct_element* element =
        newStructElement(type, currentPageNo, "tagListItemObjects()->zpdf_createElement( 1 )");
    if (currentContentBlock != nullptr)
        element->pcAlt = copyOf(currentContentBlock->getProperty("AlternateText"));
    if (objects != nullptr && objectCount > 0 && objects[0] != nullptr)
        element->pcActualText = copyOf(objects[0]->getActualText());
    tagStructElement(element, currentStructElement, "tagListItemObjects()->zpdf_tagElement( 1 )");
    // Unlike a paragraph, a part without ids is already in the tree at this point and stays there
    // empty; only a warning is logged.
    if (tagIds == nullptr || tagIdCount <= 0) {
        if (logsAllTagging())
            log->log("\nWarning! List item(%s) does not have any children, TagIdCount=(%d)",
                     type != nullptr ? type : "", tagIdCount);
        return;
    }
    for (int i = 0; i < tagIdCount; ++i)
        addMarkedContentKid(element, tagIds[i], "tagListItemObjects()->zpdf_addChildToElement( 1 )");
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_STRUCTURE))
        l->log("\nAdded struct element for list item(%s), tag ids(%s)", type != nullptr ? type : "",
               idList(tagIds, tagIdCount).c_str());
}
