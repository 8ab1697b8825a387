// What a PDF says about itself beyond its pages: the outline becomes the
// run's bookmark tags, actions that have no place in the output (the open
// action, links, outline actions other than jumps to a page) are counted
// and described in the log.
#include "zorPDFDocumentParser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/GlobalParams.h>
#include <poppler/Link.h>
#include <poppler/Outline.h>
#include <poppler/PDFDoc.h>
#include <poppler/UnicodeMap.h>
#include <poppler/goo/GooString.h>

#include "MetainfoTag.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorCommentList.h"
#include "zorGlobalRes.h"
#include "zorLogStream.h"
#include "zorPDFDoc.h"
#include "zorString.h"
#include "zorXPDFEngine.h"

using de::tovi::ips::metainfo::ContentTag;
using de::tovi::ips::metainfo::Tag;

namespace {
// Bits of the log's level mask: logged() tests them against getLogLevel(), so they must stay
// single bits that can be combined with |.
const uint32_t LOG_PDFINFO = 0x100;
const uint32_t LOG_INWARN = 0x8000000;
// Outlines nested deeper than this are not followed.
const int MAX_OUTLINE_DEPTH = 256;
// The indentation of the tag dump stops growing here.
const int MAX_INDENT = 63;

// True as soon as one of the given bits is set in the log's level, so a caller passing two bits
// asks for either, not both. A missing log counts as silent, which spares callers their own null
// test.
bool logged(zorLogStream* log, uint32_t bits) { return log != nullptr && (log->getLogLevel() & bits) != 0; }

// Stands in an empty text for a missing one, because a null pointer must not reach a %s.
const char* textOf(const GooString* text) { return text != nullptr ? text->c_str() : ""; }

// The page of a destination: found by reference (0 when no page has it),
// else its number.
int pageOf(PDFDoc* doc, const LinkDest* dest)
{
    if (dest == nullptr)
        return 0;
    // A reference names the page object, so its number has to be searched for in the document;
    // without a document that search gives 0, the same answer as for a page not found. Callers
    // take values below 1 as no page.
    if (dest->isPageRef())
        return doc != nullptr ? doc->findPage(dest->getPageRef()) : 0;
    return dest->getPageNum();
}

// Appends to a bounded text; what does not fit is cut.
void append(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Builds a line piece by piece: each call finds the end of what is there and writes behind it. The
// buffer must therefore hold a terminated text before the first call, which buildActionLogInfo
// ensures by setting its first byte to zero.
void append(char* buffer, size_t size, const char* format, ...)
{
    const size_t used = std::strlen(buffer);
    // With only the terminator's place left there is nothing to add. The test also keeps size -
    // used from wrapping around: in a buffer of 16 holding 15 characters, 15 + 1 >= 16 returns
    // here.
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

// A remote or embedded jump: its file and its page or named destination.
void describeRemote(PDFDoc* doc, const char* name, const LinkGoToR* link, char* buffer, size_t size)
{
    // An explicit destination wins over a named one. With neither, nothing is appended and the
    // caller's text stays empty.
    if (link->getDest() != nullptr)
        append(buffer, size, "A=%s, D=%.230s(Page-%d)", name, textOf(link->getFileName()),
               pageOf(doc, link->getDest()));
    else if (link->getNamedDest() != nullptr)
        append(buffer, size, "A=%s, D=%.128s(%s)", name, textOf(link->getFileName()),
               textOf(link->getNamedDest()));
}

// The destination a name stands for. The engine's own lookup reads only the
// catalogue's dictionary of names when the document has one, so a name only
// the name tree defines (hyperref's, beside a dictionary of other names) is
// looked up in the tree as well: its names are kept sorted.
std::unique_ptr<LinkDest> namedDestination(PDFDoc* doc, const GooString* name)
{
    if (doc == nullptr || name == nullptr)
        return nullptr;
    std::unique_ptr<LinkDest> dest = doc->findDest(name);
    // The tree is searched only when the engine's lookup found nothing. A found destination leaves
    // catalog null and is returned just below; without a catalogue the same return hands back the
    // empty pointer.
    Catalog* catalog = dest ? nullptr : doc->getCatalog();
    if (catalog == nullptr)
        return dest;
    // Binary search over both ends inclusive. An empty tree gives high = -1, so the loop does not
    // run. With five names the first probe is 2; if that name sorts before the wanted one, low
    // becomes 3 and the next probe is 3 + (4 - 3) / 2 = 3.
    int low = 0, high = catalog->numDestNameTree() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const GooString* at = catalog->getDestNameTreeName(mid);
        // The order is that of the entry relative to the wanted name: negative means the entry
        // comes first and the search goes on above it. An entry without a name is treated the same
        // way, so the range still shrinks and the loop ends.
        const int order = at != nullptr ? at->cmp(name) : -1;
        if (order == 0)
            return catalog->getDestNameTreeDest(mid);
        if (order < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// Where an outline item jumps: the page of its GoTo, explicit or named;
// 0 for none.
int destinationPage(PDFDoc* doc, const LinkAction* action)
{
    // The kind has to be tested before the cast below, which checks nothing itself. Jumps into
    // other files have kinds of their own and so give 0.
    if (action == nullptr || action->getKind() != actionGoTo)
        return 0;
    auto* go = static_cast<const LinkGoTo*>(action);
    if (go->getDest() != nullptr)
        return pageOf(doc, go->getDest());
    if (go->getNamedDest() != nullptr && doc != nullptr) {
        // The looked-up destination is owned here and only its page number leaves the function; an
        // undefined name gives 0.
        std::unique_ptr<LinkDest> dest = namedDestination(doc, go->getNamedDest());
        return dest ? pageOf(doc, dest.get()) : 0;
    }
    return 0;
}
} // namespace

// ================================================================ actions

void zorPDFDocumentParser::buildActionLogInfo(PDFDoc* doc, const LinkAction* action, char* buffer, size_t size)
{
    if (action == nullptr || buffer == nullptr || size == 0)
        return;
    // Empties the text before anything is appended. It is also the result for actions that get no
    // description, and logOutlineItem relies on that to tell the two cases apart.
    buffer[0] = '\0';
    // The kind decides which class the action is cast to, so each case must keep to the class
    // belonging to its kind. Embedded jumps are read through LinkGoToR, as remote ones are.
    switch (zorPDFDoc::getActionKind(action)) {
    case zorPDFDoc::ACTION_GOTO: {
        auto* go = static_cast<const LinkGoTo*>(action);
        if (go->getDest() != nullptr)
            append(buffer, size, "A=%s, D=%d", "PageGoto", pageOf(doc, go->getDest()));
        else if (go->getNamedDest() != nullptr && go->getNamedDest()->getLength() > 0)
            append(buffer, size, "A=%s, D=%.255s", "NamedDestinationGoto", go->getNamedDest()->c_str());
        else if (go->getNamedDest() != nullptr)
            append(buffer, size, "A=%s", "NamedDestinationGoto");
        break;
    }
    case zorPDFDoc::ACTION_GOTOR:
        describeRemote(doc, "RemoteGoto", static_cast<const LinkGoToR*>(action), buffer, size);
        break;
    case zorPDFDoc::ACTION_LAUNCH:
        append(buffer, size, "A=%s, APP=%.255s", "Launch", textOf(static_cast<const LinkLaunch*>(action)->getFileName()));
        break;
    case zorPDFDoc::ACTION_URI:
        append(buffer, size, "A=%s, URI=%.255s", "URI Load", static_cast<const LinkURI*>(action)->getURI().c_str());
        break;
    case zorPDFDoc::ACTION_NAMED:
        append(buffer, size, "A=%s, D=%.255s", "Named", static_cast<const LinkNamed*>(action)->getName().c_str());
        break;
    case zorPDFDoc::ACTION_MOVIE: {
        auto* movie = static_cast<const LinkMovie*>(action);
        append(buffer, size, "A=%s", "PlayMovie");
        if (!movie->getAnnotTitle().empty())
            append(buffer, size, ", T=%.255s", movie->getAnnotTitle().c_str());
        static const char* const operations[] = {"Play", "Pause", "Resume", "Stop"};
        const int op = static_cast<int>(movie->getOperation());
        // The operation indexes the table above, so a value outside 0 to 3 is left out of the text
        // instead of reading past the four names.
        if (op >= 0 && op < 4)
            append(buffer, size, ", OP=%.255s", operations[op]);
        break;
    }
    case zorPDFDoc::ACTION_HIDE: append(buffer, size, "A=Hide"); break;
    case zorPDFDoc::ACTION_SOUND: append(buffer, size, "A=Sound"); break;
    case zorPDFDoc::ACTION_RENDITION: append(buffer, size, "A=Rendition"); break;
    case zorPDFDoc::ACTION_THREAD: append(buffer, size, "A=Thread"); break;
    case zorPDFDoc::ACTION_SET_OCG_STATE: append(buffer, size, "A=Set-OCG-State"); break;
    case zorPDFDoc::ACTION_TRANSITION: append(buffer, size, "A=Transition"); break;
    case zorPDFDoc::ACTION_GOTO_3D_VIEW: append(buffer, size, "A=GoTo3DView"); break;
    case zorPDFDoc::ACTION_EMBEDDED_GOTO:
        describeRemote(doc, "EmbeddedGoto", static_cast<const LinkGoToR*>(action), buffer, size);
        break;
    case zorPDFDoc::ACTION_UNKNOWN: append(buffer, size, "A=Unknown"); break;
    default: break; // scripts and form submissions are not described
    }
}

void zorPDFDocumentParser::processDocOpenAction()
{
    LinkAction* action = pdfDocument != nullptr ? pdfDocument->getDocOpenAction() : nullptr;
    if (action == nullptr)
        return;
    // An action on opening has no place in the output.
    incUnsupportedObjectCount();
    // The action has been counted by now, whatever the log level: the level decides only about the
    // message, never about the count.
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    if (!logged(log, LOG_INWARN))
        return;
    char text[ACTION_TEXT_SIZE];
    buildActionLogInfo(pdfDocument, action, text, sizeof text);
    log->log("Warning! Unsupported object specified on document open. T=OpenAction, %s\n", text);
}

// ================================================================ outlines

void zorPDFDocumentParser::processOutlines()
{
    // An input without outline has none of the input before it.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The list is cleared only where the global resources already exist, and before any early
    // return below, so that every way out without bookmarks leaves an empty setting behind.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
        pool->getGlobalRes()->setMetainfoTagList(nullptr);
    Outline* outline = pdfDocument != nullptr ? pdfDocument->getOutline() : nullptr;
    const std::vector<OutlineItem*>* items = outline != nullptr ? outline->getItems() : nullptr;
    if (items == nullptr || items->empty())
        return;
    // Titles are converted to Latin1 through this map. Without it no title can be written, so the
    // whole outline is given up further down, with a note in the log if its level asks for one.
    const UnicodeMap* map = globalParams != nullptr ? globalParams->getUnicodeMap("Latin1") : nullptr;
    if (logged(pmLogStream, LOG_PDFINFO))
        pmLogStream->log("\nParsing PDF Outlines");
    if (map == nullptr) {
        if (logged(pmLogStream, LOG_PDFINFO))
            pmLogStream->log("Warning! UnicodeMap is null. Can not convert PDF Bookmark text to ASCII.\n");
        return;
    }
    try {
        auto* tags = new zorTagList(true);
        // The list is registered before it is filled, so the items read up to a failure are
        // already in it when an exception leaves this function.
        zorGlobalDSPool::getSingleton()->getGlobalRes()->setMetainfoTagList(tags);
        OutlinePath path;
        processOutlineItems(items, map, nullptr, tags, &path);
    } catch (zorException*) {
        throw;
    } catch (...) {
        // The run's own exceptions pass through unchanged above; anything else is turned into an
        // engine error, so callers need to know only one kind of failure.
        xpdf_raiseEngineError(-1, "Unable to process outline items", "zorPDFDocumentParser::processOutlines");
    }
}

// Walks the items depth first and links each tag to its parent before going down to its children.
// The path holds the references of the items from the top to the current one, added on the way
// down and removed on the way up; its size is therefore the nesting depth, and items without a tag
// count in it too.
void zorPDFDocumentParser::processOutlineItems(const std::vector<OutlineItem*>* items, const UnicodeMap* map,
                                               ContentTag* parent, zorTagList* topLevel, OutlinePath* path)
{
    if (items == nullptr || items->empty() || path->size() >= MAX_OUTLINE_DEPTH)
        return;
    // The level follows the tags, not the nesting of the items. If A has a page, its child B has
    // none and B's child C has one, C is handed A as parent and gets level 1, although it lies two
    // steps below A.
    const int level = parent != nullptr ? parent->getLevelNr() + 1 : 0;
    for (OutlineItem* item : *items) {
        if (item == nullptr)
            continue;
        // An item that is its own ancestor would be walked for ever.
        const std::pair<int, int> ref{item->getRef().num, item->getRef().gen};
        // The insertion fails only when the reference is already on the path, that is, when the
        // item is its own ancestor; the item is then skipped with its children. The same item met
        // again in another branch is still processed, because its reference was erased when the
        // first visit ended.
        if (!path->insert(ref).second)
            continue;
        ContentTag* tag = createAndFillTag(item, map);
        if (tag != nullptr) {
            tag->setLevelNr(level);
            if (parent == nullptr) {
                tag->addChildInfo(tag);
                topLevel->add(tag);
            } else {
                tag->setTagParent(parent);
                parent->addChild(tag);
            }
        }
        // Poppler reads an item's children when it is opened, so this must come before getKids().
        // The engine's error state is checked right after, while it can still be put down to this
        // item.
        item->open();
        checkEngineError(parent == nullptr ? "OutlineItem->open(1)" : "OutlineItem->open(2)");
        // An item without a page of its own hands its children to its
        // parent rather than losing them.
        processOutlineItems(item->getKids(), map, tag != nullptr ? tag : parent, topLevel, path);
        path->erase(ref);
    }
}

// Returns a new tag for an item that jumps to a page, or null for any other. Logging and counting
// come first, so items that yield no tag are logged and counted too.
ContentTag* zorPDFDocumentParser::createAndFillTag(OutlineItem* item, const UnicodeMap* map)
{
    if (item == nullptr || map == nullptr)
        return nullptr;
    if (logged(pmLogStream, LOG_PDFINFO))
        logOutlineItem(item, map);
    checkActionSupported(item);
    // Room for any int in decimal: at most eleven characters with the sign, and the terminator.
    char page[32];
    if (getOutlineItemDestination(item, page, sizeof page) != 1)
        return nullptr;
    auto* tag = new ContentTag();
    std::unique_ptr<zorString> title(getOutlineTitle(item, map));
    if (title)
        tag->setName(title->getValue());
    tag->setType(Tag::TAG_CONTENT);
    tag->setTargetName(page);
    tag->setTargetType(ContentTag::TARGET_PAGE);
    return tag;
}

// Writes the page number as decimal text and returns 1, or returns -1 when the item gives no
// bookmark. Callers must use the buffer only after a 1, since it may be empty or untouched
// otherwise.
int zorPDFDocumentParser::getOutlineItemDestination(OutlineItem* item, char* buffer, size_t size)
{
    if (item == nullptr || buffer == nullptr || size == 0 || item->getAction() == nullptr)
        return -1;
    buffer[0] = '\0';
    const LinkAction* action = item->getAction();
    if (action->getKind() != actionGoTo)
        return -1;
    auto* go = static_cast<const LinkGoTo*>(action);
    if (go->getDest() == nullptr && go->getNamedDest() == nullptr)
        return -1;
    const int page = destinationPage(pdfDocument, action);
    // A named destination the document does not define leads nowhere.
    if (go->getDest() == nullptr && page < 1)
        return -1;
    std::snprintf(buffer, size, "%d", page);
    return 1;
}

// Gives a new zorString that the caller must delete; both callers hold it in a unique_ptr. An item
// with no title text gives an empty string, not null.
zorString* zorPDFDocumentParser::getOutlineTitle(OutlineItem* item, const UnicodeMap* map)
{
    if (item == nullptr || map == nullptr)
        return nullptr;
    auto* title = new zorString(128);
    const Unicode* text = item->getTitle();
    std::string bytes;
    for (int i = 0; text != nullptr && i < item->getTitleLength(); ++i) {
        char one[8];
        // The map returns how many bytes it wrote for the character, which may be none; a
        // character Latin1 cannot express then simply drops out of the title.
        const int n = map->mapUnicode(text[i], one, sizeof one);
        bytes.append(one, static_cast<size_t>(n > 0 ? n : 0));
    }
    title->append(bytes.c_str());
    return title;
}

// Must agree with getOutlineItemDestination: what is counted here as unsupported is what gets no
// tag there. The one exception is an item without any action, which gets no tag but is not counted
// either. A change to one test needs the same change in the other.
void zorPDFDocumentParser::checkActionSupported(OutlineItem* item)
{
    const LinkAction* action = item != nullptr ? item->getAction() : nullptr;
    if (action == nullptr)
        return;
    // A jump to a page of this PDF, explicit or by a name the document
    // defines, becomes a bookmark; anything else has no place in the output.
    if (action->getKind() != actionGoTo ||
        (static_cast<const LinkGoTo*>(action)->getDest() == nullptr && destinationPage(pdfDocument, action) < 1))
        incUnsupportedObjectCount();
}

void zorPDFDocumentParser::logOutlineItem(OutlineItem* item, const UnicodeMap* map)
{
    if (!logged(pmLogStream, LOG_PDFINFO | LOG_INWARN) || item == nullptr || item->getAction() == nullptr)
        return;
    // The title is converted anew for the log, independently of the one createAndFillTag makes for
    // the tag.
    std::unique_ptr<zorString> title(getOutlineTitle(item, map));
    const char* t = title && title->getValue() != nullptr ? title->getValue() : "(null)";
    const LinkAction* action = item->getAction();
    if (action->getKind() != actionGoTo) {
        char text[ACTION_TEXT_SIZE];
        buildActionLogInfo(pdfDocument, action, text, sizeof text);
        if (text[0] == '\0')
            pmLogStream->log("\noln> T=%s", t);
        else
            pmLogStream->log("\noln> Warning! Unsupported action specified on document outline. T=%s, %s", t, text);
        return;
    }
    auto* go = static_cast<const LinkGoTo*>(action);
    char page[32];
    const LinkDest* dest = go->getDest();
    // Keeps a looked-up destination alive to the end of the function, because dest is only a plain
    // pointer into it. An explicit destination stays with its action and needs no such holder.
    std::unique_ptr<LinkDest> named;
    if (dest != nullptr) {
        std::snprintf(page, sizeof page, "%d", pageOf(pdfDocument, dest));
        pmLogStream->log("\noln> T=%s, A=%s, D=%s", t, "PageGoto", page);
    } else if (go->getNamedDest() != nullptr) {
        const GooString* name = go->getNamedDest();
        // The name is logged before it is looked up, so a name the document does not define still
        // shows in the log, just without a page behind it.
        pmLogStream->log("\noln> T=%s, A=%s, D=%.255s", t, "NamedDestinationGoto",
                         name->getLength() > 0 ? name->c_str() : "(null)");
        named = namedDestination(pdfDocument, name);
        dest = named.get();
        if (dest != nullptr)
            pmLogStream->log(", PageGoto=%d", pageOf(pdfDocument, dest));
    } else {
        pmLogStream->log("\noln> T=%s, A=%s, D=%s", t, "Goto", "(null)");
    }
    if (dest == nullptr)
        return;
    // Formats one coordinate of the destination's view: set, 72 and "Left" with the tail ", " give
    // "Left=72.00, ". In PDF an entry left unset means that the viewer keeps its current value,
    // which is written as "Left=null, " and not as 0.
    auto value = [](bool set, double v, const char* name, const char* tail) {
        char text[64];
        if (set)
            std::snprintf(text, sizeof text, "%s=%.2f%s", name, v, tail);
        else
            std::snprintf(text, sizeof text, "%s=null%s", name, tail);
        return std::string(text);
    };
    std::string label, values;
    switch (dest->getKind()) {
    case destXYZ:
        label = "FitXYZ, ";
        values = value(dest->getChangeLeft(), dest->getLeft(), "Left", ", ") +
                 value(dest->getChangeTop(), dest->getTop(), "Top", ", ") +
                 value(dest->getChangeZoom(), dest->getZoom(), "Zoom", "");
        break;
    case destFit: label = "Fit"; break;
    case destFitH: label = "FitH", values = value(dest->getChangeTop(), dest->getTop(), "Top", ""); break;
    case destFitV: label = "FitV", values = value(dest->getChangeLeft(), dest->getLeft(), "Left", ""); break;
    case destFitR:
        label = "FitR";
        // A rectangle has no optional sides, so all four are passed as set; the other kinds ask
        // the destination which of their values it changes.
        values = value(true, dest->getLeft(), "Left", ", ") + value(true, dest->getBottom(), "Bottom", ", ") +
                 value(true, dest->getRight(), "Right", ", ") + value(true, dest->getTop(), "Top", "");
        break;
    case destFitB: label = "FitB"; break;
    case destFitBH: label = "FitBH", values = value(dest->getChangeTop(), dest->getTop(), "Top", ""); break;
    case destFitBV: label = "FitBV", values = value(dest->getChangeLeft(), dest->getLeft(), "Left", ""); break;
    }
    pmLogStream->log(", %s %s", label.c_str(), values.c_str());
}

// Dumps the tag tree depth first, each tag on its own line before its children. The recursion ends
// at a tag whose list of children is null or empty.
void zorPDFDocumentParser::printOutlines(zorTagList* list)
{
    if (list == nullptr || pmLogStream == nullptr)
        return;
    for (de::tovi::utils::DNode<Tag>* node = list->getFirst(); node != nullptr; node = list->getNext(node)) {
        Tag* tag = node->getInfo();
        if (tag == nullptr)
            continue;
        // The text is held as a char array so that it is released with delete[] after each line.
        std::unique_ptr<char[]> text(tag->toString());
        // Clamped to 0 to 63 for use as a field width: level 3 indents by three spaces, level 300
        // by 63. A negative width would be read by printf as left alignment, not as no
        // indentation.
        const int level = tag->getLevelNr() < 0 ? 0 : (tag->getLevelNr() > MAX_INDENT ? MAX_INDENT : tag->getLevelNr());
        pmLogStream->log("\n%*s%s", level, "", text ? text.get() : "");
        printOutlines(tag->getChildrenList());
    }
}
