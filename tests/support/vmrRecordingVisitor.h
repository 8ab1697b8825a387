// A visitor for tests and benchmarks that records one line per call of the
// document walk (with the arguments that tell calls apart) and, for every
// page object handed to it, the object and its include position at that
// moment. With recording off it does nothing at all: the empty visitor.
#ifndef VMRRECORDINGVISITOR_H
#define VMRRECORDINGVISITOR_H

#include <set>
#include <string>
#include <vector>

#include "zorAFPObject.h"
#include "zorAnnotationObject.h"
#include "zorBarcodeObject.h"
#include "zorCell.h"
#include "zorContainerObject.h"
#include "zorControlObjects.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorMappedRes.h"
#include "zorNOP.h"
#include "zorPage.h"
#include "zorTextObject.h"
#include "zorTiffObject.h"
#include "zorVisitor.h"

// Stands in for an output writer during the document walk: overrides turn calls into text lines
// through the two add() overloads, and the one taking an object also stores the pointer and its
// include position. A test runs the walk and then reads lines, objects and positions. The
// recording flag governs only these logs; calls forwarded to zorVisitor and the answers given back
// to the walk are the same with it off. A few overrides, such as isProcessable and the image
// display calls, leave no line at all.
class vmrRecordingVisitor : public zorVisitor {
public:
    explicit vmrRecordingVisitor(bool record = true) : recording(record) {}

    // One entry per logged call, in call order. Calls without an object land here too, so an index
    // into lines is not an index into objects.
    std::vector<std::string> lines;
    // Borrowed pointers, never deleted here; read through them only while the document still holds
    // the objects. Entry i belongs to positions[i], and an entry can be null.
    std::vector<zorGraphicObject*> objects;
    std::vector<_zorFloatPoint> positions;
    // Checked at every add, so it can be switched in the middle of a walk; what was logged before
    // stays.
    bool recording;
    // What writeObjectReference answers (2 draws the resource in place):
    // 2 for the includes named in expand, referenceAnswer for the others.
    int referenceAnswer = 0;
    // Compared with the resource name after text(), so a placement without a name is matched by
    // the entry "NULL".
    std::set<std::string> expand;
    // The answer of isInitialized; a test clears it to play a visitor that is not ready.
    bool initialized = true;

    void add(const std::string& line)
    {
        // The caller has already built the string by now, so switching recording off saves the
        // storing, not the formatting.
        if (recording)
            lines.push_back(line);
    }
    void add(const std::string& name, zorGraphicObject* o)
    {
        if (!recording)
            return;
        lines.push_back(name);
        objects.push_back(o);
        // Stored by value at the time of the call, so a later move of the object does not change
        // it. A null object gets (0, 0), which keeps positions as long as objects.
        positions.push_back(o != nullptr ? o->getIncludePos() : _zorFloatPoint{0, 0});
    }
    // Building a std::string from a null pointer is undefined, so names and values that may be
    // null pass through here first.
    static std::string text(const char* t) { return t != nullptr ? t : "NULL"; }

    // ---- set-up and state
    void setPageCount(int count) override
    {
        // The base runs first and whatever the recording flag says, so the state it keeps follows
        // the walk.
        zorVisitor::setPageCount(count);
        add("setPageCount " + std::to_string(count));
    }
    void setPageOffset(tagSIZE offset) override
    {
        zorVisitor::setPageOffset(offset);
        // The offset is left out of the line: calls with different offsets read alike.
        add("setPageOffset");
    }
    void resetPageOffset() override
    {
        zorVisitor::resetPageOffset();
        add("resetPageOffset");
    }
    void setCurrentFontLocalMapId(int id) override
    {
        zorVisitor::setCurrentFontLocalMapId(id);
        add("setCurrentFontLocalMapId " + std::to_string(id));
    }
    char* getVisitorType() override
    {
        add("getVisitorType");
        return zorVisitor::getVisitorType();
    }
    void writePageUsedResource(zorRes*) override { add("writePageUsedResource"); }
    bool isInitialized() override
    {
        // The question itself is logged, so the lines also depend on how often the walk asks.
        add("isInitialized");
        return initialized;
    }

    // ---- document and page
    void initializePage(zorPage* page) override
    {
        zorVisitor::initializePage(page);
        // A null page is logged as -1, after the base has been given the same null.
        add("initializePage " + std::to_string(page != nullptr ? page->getId() : -1));
    }
    void setCoordinateSystemAxisOrigin() override { add("setCoordinateSystemAxisOrigin"); }
    void writeWatermark() override { add("writeWatermark"); }

    // ---- resources
    int writeObjectReference(zorIncludedRes* placement, bool medium) override
    {
        add("writeObjectReference " + text(placement->getResName()) + (medium ? " medium" : ""));
        // With expand holding only "O1" and referenceAnswer 0, a placement of O1 gets 2 and one of
        // O2 gets 0. The medium flag plays no part in the answer.
        return expand.count(text(placement->getResName())) != 0 ? 2 : referenceAnswer;
    }
    int writeIndirectObjectReference(zorIncludedRes* placement) override
    {
        add("writeIndirectObjectReference " + text(placement->getResName()));
        return 0;
    }
    int writeIndirectObjectReference(zorMappedRes* mapped) override
    {
        // The word "mapped" tells this overload's lines from those of the one above.
        add("writeIndirectObjectReference mapped " + text(mapped->getMappedResName()));
        return 0;
    }

    // ---- page objects
    void beginControlObject(zorBeginControlObject* o) override { add("beginControlObject", o); }
    void endControlObject(zorEndControlObject* o) override { add("endControlObject", o); }
    void writeLineListObject(zorLineListObject* o) override { add("writeLineListObject", o); }
    void writeCurveObject(zorCurveObject* o) override { add("writeCurveObject", o); }
    void addCurvePoint(float, float, bool) override { add("addCurvePoint"); }
    void beginGOCAObject(zorGOCAObject* o) override { add("beginGOCAObject", o); }
    void endGOCAObject(zorGOCAObject* o) override { add("endGOCAObject", o); }
    void beginAreaObject(zorAreaObject* o) override { add("beginAreaObject", o); }
    void endAreaObject(zorAreaObject* o) override { add("endAreaObject", o); }
    void writeTextObject(zorTextObject* o) override { add("writeTextObject", o); }
    void writeLineObject(zorLineObject* o) override { add("writeLineObject", o); }
    void writeImageObject(zorImageObject* o) override { add("writeImageObject", o); }
    void writeCellObject(zorCell* o) override { add("writeCellObject", o); }
    void writeAFPObject(zorAFPObject* o) override { add("writeAFPObject", o); }
    void writeBarcodeObject(zorBarcodeObject* o) override { add("writeBarcodeObject", o); }
    void writeBoxObject(zorBoxObject* o) override { add("writeBoxObject", o); }
    void writeFilletObject(zorFilletObject* o) override { add("writeFilletObject", o); }
    void writeFullArcObject(zorFullArcObject* o) override { add("writeFullArcObject", o); }
    void writeMarkerObject(zorMarkerObject* o) override { add("writeMarkerObject", o); }
    void writePartialArcObject(zorPartialArcObject* o) override { add("writePartialArcObject", o); }
    void writeNOP(zorNOP* nop, bool comment) override
    {
        add("writeNOP " + text(nop->getValue()) + (comment ? " comment" : ""));
    }
    void writeTiffObject(zorTiffObject* o) override { add("writeTiffObject", o); }
    // The base decides what a container becomes (Int, Ext or nothing).
    void writeContainerObject(zorContainerObject* o) override
    {
        // Logged before the base runs, so this line precedes the one from the Int or Ext override
        // the base may call. In that case the same pointer stands twice in objects.
        add("writeContainerObject", o);
        zorVisitor::writeContainerObject(o);
    }
    void writeIntContainerObject(zorContainerObject* o) override { add("writeIntContainerObject", o); }
    void writeExtContainerObject(zorContainerObject* o) override { add("writeExtContainerObject", o); }
    void writeAnnotationObject(zorAnnotationObject* o) override { add("writeAnnotationObject", o); }

    // ---- page and document end
    void finalizePage() override { add("finalizePage"); }
    void writeIndex(zorDocument*) override { add("writeIndex"); }
    void writeAttachments(zorDocument*) override { add("writeAttachments"); }
    void cleanup() override { add("cleanup"); }
    // Answers no for every image and logs nothing.
    bool isProcessable(_zorImgInfo*) override { return false; }

    // ---- tagged structure
    static std::string ids(int* idList, int count)
    {
        std::string s;
        // The ids 4, 7, 9 give "4,7,9". A count of zero gives an empty string without touching
        // idList, which may then be null.
        for (int i = 0; i < count; ++i)
            s += (i ? "," : "") + std::to_string(idList[i]);
        return s;
    }
    void tagBeginParagraph() override { add("tagBeginParagraph"); }
    void tagParagraphObjects(const char* tag, zorGraphicObject**, int n, int* i, int c) override
    {
        // Tag "P", two objects and the ids 4 and 7 give "tagParagraphObjects P 2 [4,7]". The
        // object array is not stored, so objects and positions do not grow.
        add("tagParagraphObjects " + text(tag) + " " + std::to_string(n) + " [" + ids(i, c) + "]");
    }
    void tagEndParagraph() override { add("tagEndParagraph"); }
    void tagBeginTable() override { add("tagBeginTable"); }
    void tagEndTable() override { add("tagEndTable"); }
    void tagBeginTableHeader() override { add("tagBeginTableHeader"); }
    void tagEndTableHeader() override { add("tagEndTableHeader"); }
    void tagBeginTableBody() override { add("tagBeginTableBody"); }
    void tagEndTableBody() override { add("tagEndTableBody"); }
    void tagBeginTableFooter() override { add("tagBeginTableFooter"); }
    void tagEndTableFooter() override { add("tagEndTableFooter"); }
    void tagBeginTableRow(bool) override { add("tagBeginTableRow"); }
    void tagEndTableRow(bool) override { add("tagEndTableRow"); }
    void tagTableCellObjects(bool header, zorGraphicObject**, int n, int* i, int c) override
    {
        // The std::string around the first literal is needed, as two plain literals cannot be
        // joined with +. A header cell with one object and id 5 gives "tagTableCellObjects header
        // 1 [5]".
        add(std::string("tagTableCellObjects ") + (header ? "header " : "") + std::to_string(n) +
            " [" + ids(i, c) + "]");
    }
    void tagBeginIllustration() override { add("tagBeginIllustration"); }
    void tagIllustrationObjects(const char* tag, zorGraphicObject**, int n, int* i, int c) override
    {
        add("tagIllustrationObjects " + text(tag) + " " + std::to_string(n) + " [" + ids(i, c) + "]");
    }
    void tagEndIllustration() override { add("tagEndIllustration"); }
    void tagBeginList() override { add("tagBeginList"); }
    void tagBeginListItem() override { add("tagBeginListItem"); }
    void tagEndListItem() override { add("tagEndListItem"); }
    void tagListItemObjects(const char* tag, zorGraphicObject**, int n, int* i, int c) override
    {
        add("tagListItemObjects " + text(tag) + " " + std::to_string(n) + " [" + ids(i, c) + "]");
    }
    void tagEndList() override { add("tagEndList"); }
    void writeBeginContentBlock(zorContentBlock* block) override
    {
        // Base first here as well; the block itself is not named in the line.
        zorVisitor::writeBeginContentBlock(block);
        add("writeBeginContentBlock");
    }
    void writeEndContentBlock() override
    {
        zorVisitor::writeEndContentBlock();
        add("writeEndContentBlock");
    }

    // ---- font log and image display
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    // Empty and silent: an image shown this way leaves no trace in lines.
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}
};

#endif
