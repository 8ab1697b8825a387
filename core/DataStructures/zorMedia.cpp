/*
 * Builds up one page (or other medium), binds what it refers to and hands its contents out one by
 * one. Objects, script objects below and above them, includes and mapped resources are appended to
 * separate lists. bind() then looks the resources up in the shared pool, and the getFirst/getNext
 * pairs walk the lists with cursors kept in the page. Overlays, page segments and included
 * containers are found through their includes, so those walks give nothing until bind() has run. A
 * copy page shares the lists of another page and must not outlive them.
 */
#include "zorMedia.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorAFPFont.h"
#include "zorAnnotationObject.h"
#include "zorCodePage.h"
#include "zorCrypter.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorReferenceObject.h"
#include "zorReferenceObjectList.h"
#include "zorResObjectContainer.h"
#include "zorResPSEG.h"
#include "zorResOverlay.h"
#include "zorString.h"
#include "zorTextObject.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
// The log mask under which script additions are logged: exactly "ALL".
const uint32_t kScriptLogMask = ZOR_LOG_ALL;

// Indexed directly by the object type number, so the order has to follow those numbers. The empty
// text at position 23 keeps "Reference List" at 24; removing it would shift the last name.
const char* const kKindNames[] = {
    "Text", "Line", "Image", "Cell", "TIFF", "PIM", "AFP", "Container", "GOCA", "Area",
    "Box", "Curved Line", "Full Arc", "Partial Arc", "Fillet", "Marker", "Barcode",
    "Annotation", "Begin Control", "End Control", "Reference", "Curve", "Line List", "",
    "Reference List",
};

// Guards the table against numbers outside it: type 2 gives "Image", while -1 or 25 gives
// "Unknown".
const char* kindName(int type)
{
    if (type < 0 || type >= static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]))
        return "Unknown";
    return kKindNames[type];
}

// Gives the log when its level equals the mask exactly, so a log with a narrower or different
// level gets null here and the script messages are skipped.
zorLogStream* scriptLog()
{
    zorLogStream* log = zorGlobalDSPool::logWith(kScriptLogMask);
    return (log != nullptr && log->getLogLevel() == kScriptLogMask) ? log : nullptr;
}

// A reference object stands for its target.
zorGraphicObject* target(zorGraphicObject* o)
{
    // One step is followed, not a chain: the target is returned as it is, even if it is a
    // reference itself. A reference without target gives null, so callers test for null before
    // they ask for the type.
    if (o != nullptr && o->getType() == GOT_REFERENCE) {
        zorReferenceObject* ref = dynamic_cast<zorReferenceObject*>(o);
        return ref != nullptr ? ref->getObject() : nullptr;
    }
    return o;
}

// References are not followed here, unlike for images and containers, and the object must not be
// null; walkObjects has already passed over null entries.
bool isLiveText(zorGraphicObject* o) { return o->getType() == GOT_TEXT && !o->isRemoved(); }
bool isLiveImage(zorGraphicObject* o)
{
    o = target(o);
    return o != nullptr && o->getType() == GOT_IMAGE && !o->isRemoved();
}

// Lets removed images and empty references through on purpose. It serves as the test of a walk
// that has no access to the includes; liveImageOf decides afterwards whether the object really
// shows something.
bool isImageOrPlaceholder(zorGraphicObject* o)
{
    const int type = o->getType();
    return type == GOT_IMAGE || type == GOT_REFERENCE || type == GOT_REFERENCELIST;
}

// The live image an object of the page shows: itself, a reference's
// target, or for the placeholder of an include the first image of the
// included resource (a picture of the print file's resource group placed
// by an include). Null when it shows none.
zorGraphicObject* liveImageOf(zorGraphicObject* o, zorLinkedList<zorIncludedRes>* includes)
{
    if (o->getType() != GOT_REFERENCELIST)
        return isLiveImage(o) ? target(o) : nullptr;
    // The placeholder's own list comes first. When it has none, the include that points back to
    // this very placeholder is searched for, by address and not by name, and its object container
    // supplies the list. An include that is not bound yet has no resource and is passed over.
    zorLinkedList<zorGraphicObject>* list = static_cast<zorReferenceObjectList*>(o)->getObjectList();
    for (zorNode<zorIncludedRes>* n = list == nullptr && includes != nullptr ? includes->getFirst() : nullptr;
         n != nullptr; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        zorRes* res = inc->getIncludeRes();
        if (inc->getMediaReferenceObject() == o && res != nullptr && res->getType() == zorRes::RES_OBJECTCONTAINER) {
            list = static_cast<zorResObjectContainer*>(res)->getObjectList();
            break;
        }
    }
    // Removed images and references to nothing are skipped, so a placeholder whose pictures are
    // all removed shows none.
    for (zorNode<zorGraphicObject>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr())
        if (n->getInfo() != nullptr && isLiveImage(n->getInfo()))
            return target(n->getInfo());
    return nullptr;
}

bool isLiveLine(zorGraphicObject* o)
{
    // A line's own removed flag, not the general mark.
    return o->getType() == GOT_LINE && !static_cast<zorLineObject*>(o)->isRemoved();
}
bool isLiveVector(zorGraphicObject* o) { return o->getType() == GOT_AREA && !o->isRemoved(); }
bool isLiveContainer(zorGraphicObject* o)
{
    o = target(o);
    return o != nullptr && o->getType() == GOT_OBJECTCONTAINER && !o->isRemoved();
}

// The object type and extension of an included object container, told
// to the shared field decoder while the pool looks the container up, and
// taken back on every way out.
class ObjectTypeGiven {
public:
    // Other resource types leave the decoder null, and then both constructor and destructor do
    // nothing. The decoder belongs to the pool singleton and is not freed here.
    explicit ObjectTypeGiven(zorIncludedRes* inc)
        : decoder(inc->getResType() == zorRes::RES_OBJECTCONTAINER
                      ? zorGlobalDSPool::getSingleton()->getTripletParser()
                      : nullptr)
    {
        if (decoder == nullptr)
            return;
        decoder->setIOBObjIdentifier(static_cast<IOBObjIdentifier>(inc->getObjectType()));
        decoder->setResExt(inc->getResExt());
        decoder->setResFolder(inc->getResFolder());
    }
    // The decoder is shared, so values left behind would be applied to the next object it reads.
    ~ObjectTypeGiven()
    {
        if (decoder == nullptr)
            return;
        decoder->setIOBObjIdentifier(IOB_UNKNOWN);
        decoder->setResExt(nullptr);
        decoder->setResFolder(nullptr);
    }
    // A copy would clear the decoder when the first of the two goes away, while the other still
    // relies on it.
    ObjectTypeGiven(const ObjectTypeGiven&) = delete;
    ObjectTypeGiven& operator=(const ObjectTypeGiven&) = delete;

private:
    zorTripletParser* decoder;
};

// The name under which the pool keeps a picture a script includes: the
// file's name with its extension, so logo.png and logo.gif are two
// pictures; for a file the script named by its path, also a digest of its
// real path and contents, so a/logo.png and b/logo.png (or one file
// rewritten between pages) are two pictures, while the same file on many
// pages is one. Empty for every other include (kept by its name alone).
std::string scriptPictureName(zorIncludedRes* inc)
{
    // An empty result tells bindIncludes to look the resource up by its plain name.
    if (inc->getResType() != zorRes::RES_OBJECTCONTAINER || inc->getResName() == nullptr)
        return std::string();
    std::string name = inc->getResName();
    if (inc->getResExt() != nullptr && *inc->getResExt() != '\0')
        name += std::string(".") + inc->getResExt();
    // The file is set when the script gave a path to a readable file. Without it the key is name
    // and extension, such as "logo.png".
    const char* file = inc->getResFile();
    if (file == nullptr)
        return name;
    // A file that cannot be opened now falls back to the key without digest, so the include can
    // still be looked up.
    FILE* in = std::fopen(file, "rb");
    if (in == nullptr)
        return name;
    zorDataCrypter digest(zorCrypter::MD5);
    digest.initialize();
    // The closing zero is digested too. It separates the path from the contents, so path "ab" with
    // contents "c" cannot run together with path "a" and contents "bc".
    digest.update(reinterpret_cast<unsigned char*>(const_cast<char*>(file)), std::strlen(file) + 1);
    unsigned char chunk[65536];
    // Read in pieces, so a large picture needs no more than one chunk of memory. The contents are
    // read again for each unbound include of the file, which is how a rewritten file gets a new
    // key.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        digest.update(chunk, n);
    std::fclose(in);
    digest.finalize();
    std::unique_ptr<char[]> key(digest.getKey());
    // At most 16 characters of the digest are kept, giving a key of the form "logo.png." followed
    // by them.
    if (key != nullptr)
        name += std::string(".") + std::string(key.get()).substr(0, 16);
    return name;
}

// Binds every unbound include by name and type; a script's includes mark
// the resource found as the scripting facility's.
// The colour depth of an included picture: a page segment's images or an
// object container's picture; 1 for anything else.
int colorDepthOf(zorRes* res)
{
    // The casts also take a null resource, which ends in the 1 below.
    if (auto* segment = dynamic_cast<zorResPSEG*>(res))
        return segment->getColorDepth();
    if (auto* container = dynamic_cast<zorResObjectContainer*>(res))
        return container->getColorDepth();
    return 1;
}

// Walks the list twice: first every include gets its resource from the pool and raises the page's
// colour depth, then the included overlays bind their fonts. Without a list or a pool nothing
// happens. Running it again is harmless to includes that have a resource, since those are not
// looked up a second time; one whose lookup gave null is tried again.
void bindIncludes(zorMedia* media, zorLinkedList<zorIncludedRes>* list, bool scriptIncludes)
{
    if (list == nullptr)
        return;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (pool == nullptr)
        return;
    for (zorNode<zorIncludedRes>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        // A colour picture included from a resource makes a colour page, as
        // one on the page itself does.
        if (inc->getIncludeRes() != nullptr) {
            media->setColorDepth(colorDepthOf(inc->getIncludeRes()));
            continue;
        }
        if (inc->getResName() == nullptr)
            continue;
        // A file a script includes is read as the picture its extension
        // names, as an include of the print file gives its object type.
        ObjectTypeGiven given(inc);
        // A script picture is looked up under its distinguishing key, with the plain name passed
        // along as third argument. Everything else, and every include of the print file, uses the
        // plain name alone.
        const std::string picture = scriptIncludes ? scriptPictureName(inc) : std::string();
        zorRes* res = picture.empty() ? pool->get(inc->getResName(), inc->getResType())
                                      : pool->get(picture.c_str(), inc->getResType(), inc->getResName());
        // A failed lookup stores null, so the include stays unbound and the walks over includes
        // pass it by.
        inc->setIncludeRes(res);
        if (res != nullptr)
            media->setColorDepth(colorDepthOf(res));
        if (res != nullptr && scriptIncludes)
            res->setSFResource(true);
    }
    // The fonts of an included overlay are bound before any page that
    // includes it is written, whichever include bound it first.
    for (zorNode<zorIncludedRes>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->getResType() == zorRes::RES_OVERLAY)
            if (auto* overlay = dynamic_cast<zorResOverlay*>(n->getInfo()->getIncludeRes()))
                overlay->bindFonts();
}

// W053: a picture a script places reaches beyond its page.
const int PICTURE_OUTSIDE_PAGE = 53;

// A picture a script adds whose area reaches beyond the page says so: the
// outputs clip it at the page's edge (or leave it out when it lies wholly
// beyond), which the script did not ask for. The area's corners follow its
// X orientation (clockwise, as on the page) from its origin.
void warnPicturesOutside(zorMedia* media, zorLinkedList<zorIncludedRes>* list)
{
    const double pageW = static_cast<double>(media->getWidth());
    const double pageH = static_cast<double>(media->getHeight());
    // Used to turn page units into inches for the message; the 240 stands in for a zero
    // resolution, which would otherwise be a divisor.
    const double r = media->getResolution() != 0 ? media->getResolution() : 240.0;
    if (list == nullptr || pageW <= 0 || pageH <= 0)
        return;
    for (zorNode<zorIncludedRes>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        // Overlays, page segments and GOCA includes are not checked.
        if (inc->getResType() != zorRes::RES_OBJECTCONTAINER)
            continue;
        const double w = inc->getObjectSize().cx, h = inc->getObjectSize().cy;
        const _zorFloatPoint at = inc->getIncludePos();
        // The directions of the area's width and height on the page.
        double xdx = 1, xdy = 0;
        // Angles are reduced first, so 450 counts as 90. An angle that is no multiple of 90 is
        // measured as if it were 0.
        switch (inc->getXOrientation() % 360) {
        case 90: xdx = 0, xdy = 1; break;
        case 180: xdx = -1, xdy = 0; break;
        case 270: xdx = 0, xdy = -1; break;
        default: break;
        }
        // The height direction is the width direction turned clockwise by 90 degrees, with y
        // growing downwards. At 90 degrees width runs down (0, 1) and height runs left (-1, 0).
        const double ydx = -xdy, ydy = xdx;
        double left = at.x, right = at.x, top = at.y, bottom = at.y;
        // Tries the four corners and keeps the extremes. An area at (100, 100), 50 wide and 30
        // high, turned by 90 degrees, covers x from 70 to 100 and y from 100 to 150, so it can
        // leave the page on the left although its origin is well inside.
        for (const double a : {0.0, 1.0})
            for (const double b : {0.0, 1.0}) {
                const double x = at.x + a * w * xdx + b * h * ydx;
                const double y = at.y + a * w * xdy + b * h * ydy;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        // Half a unit of rounding is no reach beyond the edge.
        if (left > -0.5 && top > -0.5 && right < pageW + 0.5 && bottom < pageH + 0.5)
            continue;
        const char* name = inc->getResFile() != nullptr ? inc->getResFile() : inc->getResName();
        // The exception is built and deleted at once, not thrown, so the picture stays included
        // and the loop goes on to the next one.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, PICTURE_OUTSIDE_PAGE,
                                zorException::SEVERITY_WARNING, true, name != nullptr ? name : "", at.x / r,
                                at.y / r, w / r, h / r, pageW / r, pageH / r);
    }
}

// One row of the table below, searched from the top without regard to case. Several names may
// share a number, as "tif" and "tiff" both give 5.
struct IncludeTypeName {
    const char* name;
    int type;
};
// Type names and extensions of files a script includes.
const IncludeTypeName kIncludeTypes[] = {
    {"eps", 4},
    {"tiff", 5},
    {"tif", 5},
    {"win dib", 8},
    {"os/2 dib", 9},
    {"pcx", 10},
    {"gif", 12},
    {"jpeg", 13},
    {"jpg", 13},
    {"pcl", 17},
    {"png", 30},
    {"bmp", 31},
    {"jp2", 29},
    {"jpx", 29},
    {"iocafs10", 1},
    {"iocafs11", 2},
    {"iocafs40", 26},
    {"iocafs42", 18},
    {"iocafs45", 3},
    {"iocafs45tile", 20},
    {"comsetup", 6},
    {"tapelablesetup", 7},
    {"cmt", 11},
    {"aacr", 14},
    {"pdf", 15},
    {"pdfsinglepage", 15},
    {"pdfresobject", 16},
    {"rcpr", 19},
    {"epswithtransparency", 21},
    {"pdfwithtransparency", 22},
    {"ttopentypefont", 23},
    {"ttopentypefontcollection", 24},
    {"rat", 25},
    {"up3iprintdata", 27},
    {"cmr", 28},
};
} // namespace

zorMedia::zorMedia() : zorMedia(MEDIA_NONE) {}

// The smallest font sizes start at NO_FONT_SIZE and are replaced by smaller values as fonts are
// reported. The lists start as null, meaning empty, and are first needed when something is
// appended.
zorMedia::zorMedia(mediaType aType)
    : type(aType), unitBase(1), resolution(240), width(1975), height(2806), colorDepth(0),
      minFontWidth(NO_FONT_SIZE), minFontHeight(NO_FONT_SIZE), mediumSize{0, 0},
      mediumOffset{MEDIUM_OFFSET_UNSET, MEDIUM_OFFSET_UNSET},
      gocaCount(0), objects(nullptr), below(nullptr), above(nullptr), includes(nullptr),
      mediumIncludes(nullptr), scriptIncludes(nullptr), mappedRes(nullptr),
      activeMappedRes(nullptr), objectCount(0), typeCounts{}, bindFlags(0), bound(false),
      copyPage(false), textCursor(nullptr), imageCursor(nullptr), lineCursor(nullptr),
      vectorCursor(nullptr), containerCursor(nullptr), containerResCursor(nullptr),
      containerResStarted(false), containerObjectsStarted(false), overlayCursor(nullptr),
      segmentCursor(nullptr), mediumOverlayCursor(nullptr)
{
}

zorMedia::~zorMedia()
{
    deleteLists();
}

// Frees the lists if this page owns them; a copy page leaves them to the page it was made from. In
// both cases all list pointers and cursors are cleared, because a cursor or the active mapped
// resource would otherwise point into a list that is gone or no longer ours. The counts and the
// copy flag are left to the caller.
void zorMedia::deleteLists()
{
    if (!copyPage) {
        delete objects;
        delete below;
        delete above;
        delete includes;
        delete mediumIncludes;
        delete scriptIncludes;
        delete mappedRes;
    }
    objects = below = above = nullptr;
    includes = mediumIncludes = scriptIncludes = nullptr;
    mappedRes = nullptr;
    activeMappedRes = nullptr;
    textCursor = imageCursor = lineCursor = vectorCursor = containerCursor = nullptr;
    containerResCursor = nullptr;
    containerResStarted = containerObjectsStarted = false;
    overlayCursor = segmentCursor = mediumOverlayCursor = nullptr;
}

bool zorMedia::isMODCA() const
{
    return type == 1 || type == MEDIA_AFPPAGE || type == MEDIA_OVERLAY || type == MEDIA_GOCA;
}

// The depth can rise but not fall, so one colour picture makes the page a colour page: depths 1,
// 24 and 1 in turn leave 24.
void zorMedia::setColorDepth(int d)
{
    if (d > colorDepth)
        colorDepth = d;
}

// Keeps the smallest width and height seen, each on its own. A zero is replaced by 100 before the
// comparison, since zero would win against every real size: the call (0, 80) is compared as 100
// and 80.
void zorMedia::setMinFontValues(int fontWidth, int fontHeight)
{
    if (fontWidth == 0)
        fontWidth = 100;
    if (fontHeight == 0)
        fontHeight = 100;
    if (fontWidth < minFontWidth)
        minFontWidth = fontWidth;
    if (fontHeight < minFontHeight)
        minFontHeight = fontHeight;
}

// GOCA objects are left out of the counts per type here, though addObject and addSFObject still
// give them a sequence number.
void zorMedia::countObject(zorGraphicObject* object)
{
    if (object->getType() != GOT_GOCA)
        incrementObjectCount(object->getType());
}

// A type outside the array is ignored, and getObjectCount answers 0 for it.
void zorMedia::incrementObjectCount(int objectType)
{
    if (objectType >= 0 && objectType < OBJECT_TYPE_COUNT)
        ++typeCounts[objectType];
}

unsigned short zorMedia::getObjectCount(int objectType) const
{
    return (objectType >= 0 && objectType < OBJECT_TYPE_COUNT) ? typeCounts[objectType] : 0;
}

// Appends to the page's own objects and passes ownership to the list. Sequence numbers start at 1
// and come from the counter that addSFObject uses too, so they are unique over the page's own and
// the script's objects and follow the order of adding. An image also raises the colour depth.
void zorMedia::addObject(zorGraphicObject* object)
{
    if (object == nullptr)
        return;
    zorAppendOwned(objects, object);
    object->setSequenceId(++objectCount);
    countObject(object);
    if (object->getType() == GOT_IMAGE) {
        zorImageObject* image = static_cast<zorImageObject*>(object);
        setColorDepth(image->getColorDepth());
    }
}

void zorMedia::appendObjectList(zorLinkedList<zorGraphicObject>* list)
{
    // Appending the page's own list to itself would lengthen it while it is being walked, and the
    // loop would not end.
    if (list == nullptr || list == objects)
        return;
    // The same objects are appended, not copies, and each gets a new sequence number here. The
    // given list keeps its nodes.
    for (zorNode<zorGraphicObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        addObject(n->getInfo());
}

// Adds a script's object to the list drawn below or above the page content. The colour depth is
// not touched here; a picture a script includes raises it when bindIncludes finds its resource.
void zorMedia::addSFObject(zorGraphicObject* object, bool toBelow)
{
    if (object == nullptr)
        return;
    zorAppendOwned(toBelow ? below : above, object);
    object->setSequenceId(++objectCount);
    countObject(object);
    if (zorLogStream* log = scriptLog())
        log->logInfo("%s object is added %s the page content: Name:%s, Pos:(%0.2f, %0.2f)",
                     kindName(object->getType()), toBelow ? "below" : "above", "",
                     object->getAbsoluteXPos(), object->getAbsoluteYPos());
}

void zorMedia::addAnnotation(_zorFloatPoint pos, unsigned short w, unsigned short h,
                             const char* url, float borderWidth, long color, uint32_t flags,
                             uint32_t actionFlags)
{
    zorAnnotationObject* a = new zorAnnotationObject();
    a->setAbsolutePos(pos);
    a->setWidth(w);
    a->setHeight(h);
    a->setUrlText(url);
    a->setBorderWidth(borderWidth);
    a->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    a->setForeColor(color);
    a->setFlags(flags);
    a->setActionFlags(actionFlags);
    // Position and size are in page units, so the annotation needs the page's resolution to be
    // converted. It is therefore to be set before annotations are added.
    a->setUnitsPerInch(resolution);
    addObject(a);
}

void zorMedia::addInclRes(zorIncludedRes* inc)
{
    if (inc == nullptr)
        return;
    // The number comes from the append to this list and not from the object counter, so includes
    // are numbered separately from objects, and page and medium includes separately from each
    // other.
    inc->setSequenceId(zorAppendOwned(includes, inc));
}

void zorMedia::addMediumInclRes(zorIncludedRes* inc)
{
    if (inc == nullptr)
        return;
    inc->setSequenceId(zorAppendOwned(mediumIncludes, inc));
}

void zorMedia::addMediumOverlays(zorLinkedList<_zorResourceObjectInclude>* records)
{
    if (records == nullptr)
        return;
    for (zorNode<_zorResourceObjectInclude>* n = records->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        _zorResourceObjectInclude* r = n->getInfo();
        // Records of other object types in the same list are skipped; 0xDF is the value
        // includeObject takes for an overlay as well.
        if (r == nullptr || r->objectType != 0xDF)
            continue;
        // The name field need not end in a zero: read at most its 8 characters.
        std::unique_ptr<char[]> overlayName(zorUtils::newText(r->name, strnlen(r->name, sizeof r->name - 1)));
        zorIncludedRes* inc = new zorIncludedRes(
            _zorFloatPoint{static_cast<float>(r->xOrigin), static_cast<float>(r->yOrigin)},
            nullptr, overlayName.get(), zorRes::RES_OVERLAY);
        addMediumInclRes(inc);
    }
}

void zorMedia::addMediumOverlays(const char* const* names, int count)
{
    if (names == nullptr)
        return;
    // Places each named overlay at the origin of the medium. Null names are passed over, but count
    // must not exceed the length of the array.
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr)
            addMediumInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, names[i], zorRes::RES_OVERLAY));
}

void zorMedia::addMappedRes(zorMappedRes* m)
{
    if (m != nullptr)
        zorAppendOwned(mappedRes, m);
}

// Makes the first entry with the local id the active one. When no entry has it, the earlier choice
// stays in force.
void zorMedia::setActiveMappedRes(unsigned char localId)
{
    if (mappedRes == nullptr)
        return;
    for (zorNode<zorMappedRes>* n = mappedRes->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->getLocalID() == localId) {
            activeMappedRes = n->getInfo();
            return;
        }
}

// Takes a type name or a file extension without the dot: "PNG" gives 30 and "jpg" gives 13. Null
// and names that are not in the table give IOB_INCLUDE_UNKNOWN.
int zorMedia::getIncludeObjectType(const char* typeName)
{
    if (typeName == nullptr)
        return IOB_INCLUDE_UNKNOWN;
    for (const IncludeTypeName& t : kIncludeTypes)
        if (strcasecmp(t.name, typeName) == 0)
            return t.type;
    return IOB_INCLUDE_UNKNOWN;
}

// Turns a script's include request into an include record, which bindScriptIncludedRes later binds
// to its resource. The type selects the kind of resource; nothing is looked up in the pool here,
// so a missing resource does not show yet. A null name is ignored.
void zorMedia::includeObject(unsigned char type, const char* name, float x, float y,
                             unsigned short res, int w, int h, unsigned short xOrientation,
                             const char* objectTypeName, bool toBelow)
{
    if (name == nullptr)
        return;
    // The Y axis is 90 degrees ahead of the X axis, brought back below 360: 90 gives 180, and 270
    // gives 360 and so 0.
    unsigned short yOrientation = static_cast<unsigned short>(xOrientation + 90);
    if (yOrientation > 359)
        yOrientation = static_cast<unsigned short>(yOrientation - 360);
    _zorFloatPoint pos{x, y};
    // Owned here until the end, so the early returns below free nothing by hand.
    std::unique_ptr<zorIncludedRes> inc;
    switch (type) {
    case 0x5F:
        inc.reset(new zorIncludedRes(pos, nullptr, name, zorRes::RES_PAGESEGMENT));
        break;
    case 0xDF:
        inc.reset(new zorIncludedRes(pos, nullptr, name, zorRes::RES_OVERLAY));
        break;
    case 0xBB:
        inc.reset(new zorIncludedRes(pos, nullptr, name, zorRes::RES_GOCA));
        inc->setContainerType(zorGraphicObject::MEDIA_PAGE);
        break;
    // A picture or other file. It alone gets an object type, an extension and perhaps a folder and
    // file, and further below a placeholder among the script objects.
    case 0x92: {
        // Named after the file, without folder and extension.
        std::unique_ptr<char[]> base(zorUtils::getFileNameOnly(name, false));
        const char* ext = zorUtils::getFileExtension(name);
        inc.reset(new zorIncludedRes(pos, nullptr, base ? base.get() : name, zorRes::RES_OBJECTCONTAINER));
        inc->setContainerType(zorGraphicObject::MEDIA_PAGE);
        // A type name given by the script wins over the extension of the file.
        inc->setObjectType(getIncludeObjectType(objectTypeName != nullptr ? objectTypeName : ext));
        inc->setResExt(ext);
        // A path that names a readable file is that file: its folder is
        // looked in before the resource folders.
        const char* slash = std::strrchr(name, '/');
        // A bare name such as "logo.png" has no slash and is left to the search in the resource
        // folders, even if such a file lies in the current folder.
        if (slash != nullptr && zorUtils::isFile(name) && access(name, R_OK) == 0) {
            // The slash is kept: "/a/b/logo.png" gives the folder "/a/b/".
            inc->setResFolder(std::string(name, static_cast<size_t>(slash - name + 1)).c_str());
            char real[PATH_MAX];
            // The resolved path makes different spellings of one path give the same key in
            // scriptPictureName. If it cannot be resolved, the name is kept as given.
            inc->setResFile(realpath(name, real) != nullptr ? real : name);
        }
        inc->setMappingOption(0x60);
        inc->setXoaBase(unitBase);
        inc->setYoaBase(unitBase);
        // A resolution of 240 gives 2400 units. The product must fit 16 bits, so res can be at
        // most 6553.
        inc->setXoaUnits(static_cast<unsigned short>(10 * res));
        inc->setYoaUnits(static_cast<unsigned short>(10 * res));
        break;
    }
    // Ignored without a message, unlike the unknown types below.
    case 0xEB:
    case 0xFB:
        return;
    default:
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Error! Invalid include object type (%d), Ignoring ...\n", type);
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->logInfo("Error! Invalid include object type (%d), Ignoring ...", type);
        return;
    }
    inc->setResolution(res);
    inc->setXOrientation(xOrientation);
    inc->setYOrientation(yOrientation);
    inc->setObjectSize(w, h);
    if (type == 0x92) {
        // The placeholder marks where the file is drawn among the script objects.
        zorReferenceObjectList* place = new zorReferenceObjectList();
        inc->setMediaReferenceObject(place);
        addSFObject(place, toBelow);
        if (zorLogStream* log = scriptLog())
            log->logInfo("Image Added %s the page: Name:%s, Pos:(%0.2f, %0.2f)",
                         toBelow ? "below" : "above", name, x, y);
    }
    // From here the list owns the include.
    zorAppendOwned(scriptIncludes, inc.release());
}

// The mapped resources come first, because binding the script texts compares their fonts with the
// fonts those entries hold. Each step may raise the colour depth when it binds a colour picture,
// so the depth is final after the last one.
void zorMedia::bind()
{
    fetchMappedRes();
    bindIncludedRes();
    bindMediumRes();
    bindScriptIncludedRes();
    bound = true;
}

void zorMedia::bindIncludedRes()
{
    bindIncludes(this, includes, false);
    setBind(BIND_INCLUDES);
}

// Sets no flag of its own, unlike the page and script includes.
void zorMedia::bindMediumRes()
{
    bindIncludes(this, mediumIncludes, false);
}

void zorMedia::bindScriptIncludedRes()
{
    bindIncludes(this, scriptIncludes, true);
    warnPicturesOutside(this, scriptIncludes);
    bindSFObjects();
    setBind(BIND_SCRIPT_INCLUDES);
}

namespace {

// The font entry of the page's environment that maps the text's font: the
// entry holding that very font, else one mapping it by its coded font,
// character set or font name.
zorMappedRes* mappedFontOf(zorLinkedList<zorMappedRes>* environment, zorAFPFont* font)
{
    // The first entry that matches by name is remembered, but the walk goes on, since an entry
    // further down that holds the very font takes precedence.
    zorMappedRes* byName = nullptr;
    for (zorNode<zorMappedRes>* n = environment != nullptr ? environment->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorMappedRes* m = n->getInfo();
        if (m == nullptr || m->getMappedResType() != zorRes::RES_FONT)
            continue;
        if (m->getMappedRes() == font)
            return m;
        const char* name = m->getMappedResName();
        // compare is false when either name is missing.
        if (byName == nullptr && (zorString::compare(name, font->getCodedFontName(), true) ||
                                  zorString::compare(name, font->getCharacterSetName(), true) ||
                                  zorString::compare(name, font->getAfpFontName(), true)))
            byName = m;
    }
    return byName;
}

// A script font named by coded font draws with its character set: the
// character set is looked up in the script lists (global first, then the
// document's) and, when it is a found raster font, its code page is bound
// now so the text translates and measures with it.
void bindScriptFont(zorAFPFont* font)
{
    // Needs both names; a font with just one of them goes straight to the code page step at the
    // end.
    if (font->getCodedFontName() != nullptr && font->getCharacterSetName() != nullptr) {
        zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
        auto* charSet = dynamic_cast<zorAFPFont*>(
            pool != nullptr ? pool->findFontResource(font->getCharacterSetName(), true) : nullptr);
        if (charSet != nullptr && charSet->isCharSetFound() && !charSet->isOutlineFont()) {
            // The character set's own code page is preferred if it was found, else the font's is
            // tried. It is stored when the character set has none at all, so a page already set
            // there is not replaced.
            zorCodePage* codePage = charSet->getMappedCodePage();
            if (codePage == nullptr || !codePage->isFound())
                codePage = font->getMappedCodePage();
            if (codePage != nullptr && codePage->isFound() && charSet->getMappedCodePage() == nullptr)
                charSet->setMappedCodePage(codePage);
        }
    }
    // The returned page is not used here; the call is made so that the font's code page is fetched
    // at bind time.
    if (font->getCodePageName() != nullptr)
        font->getMappedCodePage();
}

void bindTexts(zorLinkedList<zorGraphicObject>* list, zorLinkedList<zorMappedRes>* environment)
{
    for (zorNode<zorGraphicObject>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr || object->getType() != GOT_TEXT)
            continue;
        auto* text = static_cast<zorTextObject*>(object);
        if (zorAFPFont* font = text->getAfpFont()) {
            // A script's font is bound through the script lists, any other through the page's
            // environment. A mapped font that is already set is kept, and without a matching entry
            // it stays null.
            if (font->isSFResource())
                bindScriptFont(font);
            else if (text->getMappedFont() == nullptr)
                text->setMappedFont(mappedFontOf(environment, font));
        }
        // A text has two forms, and the missing or outdated one is rebuilt from the other. If both
        // are present and both were changed, the readable text wins, because it is tested first.
        if (text->getText() != nullptr && (text->getOrgText() == nullptr || text->isAsciiTextChange()))
            text->rebuildOrgText();
        else if (text->getOrgText() != nullptr && (text->getText() == nullptr || text->isOrgTextChange()))
            text->rebuildText();
        // Cleared after the rebuild, so that binding the page again does not convert an unchanged
        // text once more.
        text->setAsciiTextChange(false);
        text->setOrgTextChange(false);
        // Comes after the rebuild so that it works on the text as it now stands.
        text->fillCodePageUsedChar();
    }
}

} // namespace

// Covers the texts a script added; the page's own objects are not touched.
void zorMedia::bindSFObjects()
{
    bindTexts(below, mappedRes);
    bindTexts(above, mappedRes);
}

void zorMedia::fetchMappedRes()
{
    zorMappedRes::bindAll(mappedRes);
}

// Takes over the list pointers of the other page without copying their contents, after letting go
// of its own. The other page must outlive this one or the call of dropSharedLists. Cursors are not
// taken, so both pages can be walked independently. Size, resolution, colour depth and the bound
// flag are not copied either.
void zorMedia::setCopyPage(const zorMedia& other)
{
    // For the page itself, deleteLists would free the very lists that are about to be taken.
    if (&other == this)
        return;
    deleteLists();
    copyPage = true;
    objects = other.objects;
    below = other.below;
    above = other.above;
    includes = other.includes;
    mediumIncludes = other.mediumIncludes;
    scriptIncludes = other.scriptIncludes;
    mappedRes = other.mappedRes;
    activeMappedRes = other.activeMappedRes;
    objectCount = other.objectCount;
    std::memcpy(typeCounts, other.typeCounts, sizeof typeCounts);
}

// Ends the sharing and leaves an empty page that owns whatever is added next; numbering starts at
// 1 again. On a page that is no copy it does nothing, so its own lists are not lost.
void zorMedia::dropSharedLists()
{
    if (!copyPage)
        return;
    deleteLists(); // a copy frees nothing, it only lets go
    copyPage = false;
    objectCount = 0;
    std::memset(typeCounts, 0, sizeof typeCounts);
}

// Common step of the object walks: starts at the head or after the cursor, and stops at the next
// object that passes the test. At the end the cursor becomes null, so further "next" calls keep
// returning null until a walk starts anew. Each kind has its own cursor, so a walk over texts does
// not disturb one over images.
zorGraphicObject* zorMedia::walkObjects(zorNode<zorGraphicObject>*& cursor, bool fromStart, ObjectTest test)
{
    zorNode<zorGraphicObject>* n;
    if (fromStart)
        n = objects != nullptr ? objects->getFirst() : nullptr;
    else
        n = cursor != nullptr ? cursor->getNextNodePtr() : nullptr;
    while (n != nullptr && (n->getInfo() == nullptr || !test(n->getInfo())))
        n = n->getNextNodePtr();
    cursor = n;
    return n != nullptr ? n->getInfo() : nullptr;
}

zorGraphicObject* zorMedia::getFirstText() { return walkObjects(textCursor, true, isLiveText); }
zorGraphicObject* zorMedia::getNextText() { return walkObjects(textCursor, false, isLiveText); }
zorGraphicObject* zorMedia::getFirstImage()
{
    zorGraphicObject* o = walkObjects(imageCursor, true, isImageOrPlaceholder);
    if (o == nullptr)
        return nullptr;
    zorGraphicObject* image = liveImageOf(o, includes);
    // The first candidate may be removed or an empty placeholder; the search then goes on from the
    // same cursor.
    return image != nullptr ? image : getNextImage();
}

zorGraphicObject* zorMedia::getNextImage()
{
    // Passes over candidates that show nothing, so null means the end of the list and not an image
    // that was removed.
    for (zorGraphicObject* o = walkObjects(imageCursor, false, isImageOrPlaceholder); o != nullptr;
         o = walkObjects(imageCursor, false, isImageOrPlaceholder))
        if (zorGraphicObject* image = liveImageOf(o, includes))
            return image;
    return nullptr;
}
zorGraphicObject* zorMedia::getFirstLine() { return walkObjects(lineCursor, true, isLiveLine); }
zorGraphicObject* zorMedia::getNextLine() { return walkObjects(lineCursor, false, isLiveLine); }
zorGraphicObject* zorMedia::getFirstVector() { return walkObjects(vectorCursor, true, isLiveVector); }
zorGraphicObject* zorMedia::getNextVector() { return walkObjects(vectorCursor, false, isLiveVector); }
// Steps to the next include bound to an object container. The flag tells a walk not yet begun from
// one that is over, as the cursor is null in both cases.
zorRes* zorMedia::nextContainerResource()
{
    bool fromStart = !containerResStarted;
    containerResStarted = true;
    zorRes* res = walkIncludes(includes, containerResCursor, fromStart, zorRes::RES_OBJECTCONTAINER);
    // walkIncludes leaves the cursor on the last hit when it finds no more, so it is cleared here;
    // otherwise getNextContainer would go back into that last resource.
    if (res == nullptr)
        containerResCursor = nullptr;
    return res;
}

// Resets both halves of the walk, the included resources and the page's own objects, before taking
// the first step.
zorGraphicObject* zorMedia::getFirstContainer()
{
    containerCursor = nullptr;
    containerObjectsStarted = false;
    containerResCursor = nullptr;
    containerResStarted = false;
    return getNextContainer();
}

// Gives the containers inside included resources first, then those among the page's objects. With
// an include A holding two containers, an include B holding none and one container on the page,
// the calls return A's two, then the page's, then null.
zorGraphicObject* zorMedia::getNextContainer()
{
    while (!containerObjectsStarted) {
        zorResObjectContainer* res = nullptr;
        zorGraphicObject* found = nullptr;
        if (containerResStarted && containerResCursor != nullptr) {
            res = dynamic_cast<zorResObjectContainer*>(containerResCursor->getInfo()->getIncludeRes());
            found = res != nullptr ? res->getNextContainer() : nullptr;
        }
        // Resources without a container are skipped here, so an empty one does not end the walk.
        while (found == nullptr) {
            zorRes* next = nextContainerResource();
            if (next == nullptr)
                break;
            res = dynamic_cast<zorResObjectContainer*>(next);
            found = res != nullptr ? res->getFirstContainer() : nullptr;
        }
        if (found == nullptr) {
            // The resources are used up; later calls go straight to the page's objects.
            containerObjectsStarted = true;
            return target(walkObjects(containerCursor, true, isLiveContainer));
        }
        zorIncludedRes* inc = containerResCursor->getInfo();
        // A container of a shared resource takes the position and number of the include it was
        // reached through. When one resource is included twice, the second pass overwrites these
        // values, so they are to be used before the next step.
        found->setIncludePos(inc->getIncludePos());
        found->setSequenceId(inc->getSequenceId());
        return found;
    }
    return target(walkObjects(containerCursor, false, isLiveContainer));
}

// Common step over a list of includes: finds the next one bound to a resource of the given type.
// It writes the include's position, rotation and number into the resource itself, which several
// includes may share, so the caller must use them before stepping on. When nothing more is found
// the cursor stays where it was, and a repeated "next" call searches the same rest again and
// returns null.
zorRes* zorMedia::walkIncludes(zorLinkedList<zorIncludedRes>* list, zorNode<zorIncludedRes>*& cursor,
                               bool fromStart, int resType)
{
    if (list == nullptr)
        return nullptr;
    zorNode<zorIncludedRes>* n;
    if (fromStart)
        n = list->getFirst();
    else if (cursor != nullptr)
        n = cursor->getNextNodePtr();
    else
        return nullptr;
    for (; n != nullptr; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        zorRes* res = inc->getIncludeRes();
        if (res != nullptr && res->getType() == resType) {
            cursor = n;
            // The resource carries the include it is walked for.
            res->setIncludePos(inc->getIncludePos());
            res->setIncludedRotation(inc->getXOrientation());
            res->setSequenceId(inc->getSequenceId());
            return res;
        }
    }
    return nullptr;
}

// Overlays and page segments are walked in the same list but with separate cursors, so the two
// walks may be interleaved.
zorRes* zorMedia::getFirstOverlay() { return walkIncludes(includes, overlayCursor, true, zorRes::RES_OVERLAY); }
zorRes* zorMedia::getNextOverlay() { return walkIncludes(includes, overlayCursor, false, zorRes::RES_OVERLAY); }
zorRes* zorMedia::getFirstPageSegment() { return walkIncludes(includes, segmentCursor, true, zorRes::RES_PAGESEGMENT); }
zorRes* zorMedia::getNextPageSegment() { return walkIncludes(includes, segmentCursor, false, zorRes::RES_PAGESEGMENT); }
zorRes* zorMedia::getFirstMediumOverlay() { return walkIncludes(mediumIncludes, mediumOverlayCursor, true, zorRes::RES_OVERLAY); }
zorRes* zorMedia::getNextMediumOverlay() { return walkIncludes(mediumIncludes, mediumOverlayCursor, false, zorRes::RES_OVERLAY); }

// Searches the medium's and the page's includes, not the script's. The name compared is that of
// the bound resource, without regard to case, so an overlay that is included but not yet bound, or
// was not found in the pool, gives false.
bool zorMedia::isOverlayFound(const char* name) const
{
    if (name == nullptr)
        return false;
    for (zorLinkedList<zorIncludedRes>* list : {mediumIncludes, includes}) {
        if (list == nullptr)
            continue;
        for (zorNode<zorIncludedRes>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            zorRes* res = n->getInfo()->getIncludeRes();
            if (res != nullptr && res->getType() == zorRes::RES_OVERLAY && res->getName() != nullptr &&
                strcasecmp(res->getName(), name) == 0)
                return true;
        }
    }
    return false;
}
