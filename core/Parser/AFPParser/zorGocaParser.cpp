// The framing of a graphics object: the field loop, the object environment
// group and the graphics data descriptor. The drawing orders are read in
// zorGocaParserOrders.cpp, the figures they make in zorGocaParserFigures.cpp.
#include "zorGocaParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "velmora.h"
#include "zorAEGParser.h"
#include "zorDataBufferList.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGOCAObjects.h"
#include "zorGraphicObject.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorPtocaMedia.h"
#include "zorResGOCA.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorTripletParser.h"

namespace
{

// The standard drawing defaults.
const zorGocaParser::Attributes kStandard = {
    0, 2, 5, 0, 16, 1.0f, 7, 2, 0, 1, {0, 1}, {1, 0}, 0, 2, 1, 0, 0, 0,
};

// The offset of the last byte read, for the warnings that carry it.
unsigned long lastOffset(zorStructuredField* field)
{
    // Warnings may be logged with no field at hand, so a missing field or missing data gives
    // offset 0.
    if (field == nullptr || field->getSFData() == nullptr)
        return 0;
    return (unsigned long)field->getLastDataFileOffset();
}

void showOnConsole(const char* text)
{
    // Quiet mode silences the console alone; the callers log the same text separately.
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
}
} // namespace

zorGocaParser::zorGocaParser()
    : goca(nullptr), parentMedia(nullptr), inPage(false), gadList(nullptr), segmentOpen(false), prolog(false),
      inArea(false), pendingArea(nullptr), boundaryX(-1), boundaryY(-1), cpX(0), cpY(0), objectX(0), objectY(0),
      xRotation(0), yRotation(90), areaWidth(0), areaHeight(0), window{}, resolution(0), lineWidthFactor(0.01f),
      defaults(kStandard), current(kStandard), image(nullptr), imageRows(0), imageList(nullptr),
      spill(nullptr), orderCount(0), pendingSkip(0)
{
}

zorGocaParser::~zorGocaParser()
{
    dropImage();
    delete pendingArea;
    delete gadList;
    // Non-null here only when a parse did not run to its end: parse() hands the finished resource
    // to its caller and clears this pointer.
    delete goca;
}

zorLogStream* zorGocaParser::logAt(uint32_t bits) const
{
    return zorGlobalDSPool::logWith(bits);
}

// Puts the parser back to a blank state so that one instance can read many objects. parse() calls
// it before setting names, location-dependent state and goca, since the names and goca are cleared
// here.
void zorGocaParser::initialize()
{
    segmentOpen = prolog = inArea = false;
    defaults = kStandard;
    setColorSpecSpace(zorGraphicObject::COLOR_SPACE_SOCA);
    cpX = cpY = 0;
    objectX = objectY = 0;
    xRotation = 0;
    yRotation = 90;
    // An image or area left open by an earlier object never reaches this one.
    dropImage();
    delete pendingArea;
    pendingArea = nullptr;
    delete goca;
    goca = nullptr;
    window = Window{};
    areaWidth = areaHeight = 0;
    // areaX and areaY hold the area's position as the file gives it, while objectX and objectY
    // hold where the drawing starts. centreWindow() derives the second pair from the first, so
    // both must start at zero together.
    areaX = areaY = 0;
    // Zero means the area descriptor gave no units of its own; the area is then measured in the
    // drawing's resolution.
    areaUnits = 0;
    scaleX = scaleY = 1;
    resolution = 0;
    // Copies defaults into current, so it has to come after defaults was put back to kStandard
    // above.
    setToDefaults();
    boundaryX = boundaryY = -1;
    setResName(nullptr);
    setResPhysicalName(nullptr);
    orderCount = 0;
    pendingSkip = 0;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    lineWidthFactor = ini != nullptr ? ini->getGOCALineWidthFactor() : 0.01f;
    // Written as a negated test so that NaN is replaced as well as zero and negative factors.
    if (!(lineWidthFactor > 0))
        lineWidthFactor = 0.01f;
    delete gadList;
    gadList = nullptr;
}

// Drops whatever the orders changed and starts again from the defaults, which are kStandard until
// a graphics data descriptor alters them.
void zorGocaParser::setToDefaults()
{
    current = defaults;
}

// Reads from the begin field, already current, through the end field, and returns a resource the
// caller owns. Descriptors act as they arrive, but graphics data is only collected; its orders run
// at the end field, when the area, the window and the mapping option have been read. A field cut
// short is dropped and reading goes on, while another exception destroys the resource and reaches
// the caller.
zorRes* zorGocaParser::parse(const char* name, ResLocation location, const char* physical)
{
    const bool trace = devTrace(2);
    if (trace)
        std::fprintf(pSTDERR, "[GocaParser]: (Begin): parse");
    setResLocation(location);
    // Held across initialize() so that beginGraphicObject() still reads its name and triplets from
    // the begin field.
    zorStructuredField* begin = currentField;
    initialize();
    currentField = begin;
    setObjectType(OBJ_GOCA);
    setResName(name);
    setResPhysicalName(physical != nullptr ? physical : name);
    goca = new zorResGOCA(name != nullptr ? name : "");
    goca->setPhysicalName(physical != nullptr ? physical : name);
    // The content keeps the object's own resolution until OBD or the window
    // gives one: a malformed object without either is drawn at 1440.
    resolution = 1440;
    goca->setResolution(resolution);
    if (currentField != nullptr)
        beginGraphicObject();
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        // Taken outside the try because the loop's exit test needs it even when handling the field
        // has failed.
        const unsigned int id = field->getSFTypeID();
        try {
            switch (id) {
            case kBOG: objectEnvironmentGroup(); break;
            case kGDD: graphicsDataDescriptor(); break;
            case kGAD: graphicsData(); break;
            case kEGR: {
                // The list leaves the member before the orders run, so the local unique_ptr is its
                // one owner: it is freed on every way out, and a later initialize() or the
                // destructor cannot free it again.
                tagZOR_DATA_BUFFER_LIST* list = gadList;
                gadList = nullptr;
                std::unique_ptr<tagZOR_DATA_BUFFER_LIST> owned(list);
                // An exception from the orders is held here rather than passed on at once, so that
                // open objects are dropped, the clip is closed and the end field is read first.
                zorException* stop = nullptr;
                // A trimmed drawing's figures are held between the two
                // brackets of its area's clip.
                zorGraphicObject* clip = areaClip(true);
                if (clip != nullptr) {
                    goca->addObject(clip);
                    clip->setIncludePos(_zorFloatPoint{(float)areaX, (float)areaY});
                }
                try {
                    parseGraphicsDataCollection(list);
                } catch (zorException* e) {
                    stop = e;
                }
                dropOpenObjects();
                // The closing bracket is added only if an opening one was, and only after the open
                // objects are gone, so the two always enclose the figures as a pair.
                if (clip != nullptr) {
                    zorGraphicObject* end = areaClip(false);
                    goca->addObject(end);
                    end->setIncludePos(_zorFloatPoint{(float)areaX, (float)areaY});
                }
                // endGraphicObject() reads the current field, so the end field is put back in case
                // the orders left another one there.
                currentField = field;
                endGraphicObject();
                if (stop != nullptr) {
                    // Orders cut short keep the figures made so far. Another exception goes to the
                    // catch below, which destroys the resource and passes it on.
                    if (!isFieldCutShort(stop))
                        throw stop;
                    delete stop;
                }
                break;
            }
            default: unknownSFIId((int)id); break;
            }
        } catch (zorException* e) {
            if (!isFieldCutShort(e)) {
                dropOpenObjects();
                delete goca;
                goca = nullptr;
                throw;
            }
            // Exceptions travel as pointers, so one that is swallowed has to be deleted here.
            delete e;
        }
        // Tested after the catch so that an end field which is itself cut short still ends the
        // object.
        if (id == kEGR)
            break;
    }
    if (trace)
        std::fprintf(pSTDERR, "[GocaParser]: (End): parse");
    zorResGOCA* result = goca;
    // Ownership moves to the caller; clearing the member keeps the destructor and the next
    // initialize() from deleting the result.
    goca = nullptr;
    return result;
}

// Parses an object met inside another parser's data and passes its figures one by one to add, in
// list order. The caller's presentation default colour goes in before the parse and comes back
// after it, because an object area descriptor can change it on the way.
void zorGocaParser::parseInto(zorAFPParser* caller, zorPtocaMedia* parent, bool inPageParse,
                              zorStructuredField* begin, const std::function<void(zorGraphicObject*)>& add)
{
    setSFIBlock(begin);
    setParentMediaReference(parent);
    setInPageParse(inPageParse);
    if (caller != nullptr) {
        setPPDefColor(caller->getPPDefColor());
        setPPDefColorSpace(caller->getPPDefColorSpace());
    }
    // Undoes the borrowed state in its destructor, so it also happens when parse() or add throws.
    // It is declared before res and is therefore destroyed after it: the parent reference and page
    // flag are still in place while add runs.
    struct Reset {
        zorGocaParser* parser;
        zorAFPParser* caller;
        ~Reset()
        {
            parser->setParentMediaReference(nullptr);
            parser->setInPageParse(false);
            if (caller != nullptr) {
                caller->setPPDefColor(parser->getPPDefColor());
                caller->setPPDefColorSpace(parser->getPPDefColorSpace());
            }
        }
    } reset{this, caller};
    std::unique_ptr<zorRes> res(parse(nullptr, SPOOL_LEVEL, nullptr));
    auto* read = dynamic_cast<zorResGOCA*>(res.get());
    zorLinkedList<zorGraphicObject>* list = read != nullptr ? read->getObjectList() : nullptr;
    if (list == nullptr)
        return;
    // Each object is the caller's from now on; the resource's list lets go.
    list->setDeleteInfoMode(false);
    for (zorNode<zorGraphicObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        // The node forgets the object before add receives it, so the list never points at
        // something that already belongs to the caller.
        n->setInfo(nullptr);
        add(object);
    }
}

// ------------------------------------------------------------ begin and end

void zorGocaParser::beginGraphicObject()
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[GocaParser]: (Begin): beginGraphicObject");
    char name[9];
    readFieldName(currentField, name);
    // An object without a name in its begin field keeps the one given to parse().
    if (name[0] != 0)
        goca->setName(name);
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("BGR", "Begin Graphics Object", name);
    // Triplets are optional on the begin field, so an exhausted field is no cause for the
    // missing-triplet warning used elsewhere.
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x183);
    if (devTrace(1))
        std::fprintf(pSTDERR, "[GocaParser]: (End): beginGraphicObject");
}

void zorGocaParser::endGraphicObject()
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[GocaParser]: (Begin): endGraphicObject");
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    // The order count is written at the full log level only, unlike the field messages, which go
    // by their own log bits.
    if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
        log->logInfo("GOCA Order Count=%d", (int)orderCount);
    beginOrEndField("EGR", "End Graphics Object", 2);
    if (devTrace(1))
        std::fprintf(pSTDERR, "[GocaParser]: (End): endGraphicObject");
}

// ------------------------------------------------------------ environment group

void zorGocaParser::objectEnvironmentGroup()
{
    // Runs its own field loop up to the end of the group, so these fields never reach the loop in
    // parse(). The fields may come in different orders, which is why each one that affects
    // placement calls centreWindow() again.
    beginOrEndField("BOG", "Begin Object Enviroment Group", 0x101);
    readFieldsUntil(
        kEOG,
        [this](unsigned int id, zorStructuredField*) {
            switch (id) {
            case kOBD: objectAreaDescriptor(); break;
            // The descriptor is accepted both here and directly in parse(), with the same
            // handling.
            case kGDD: graphicsDataDescriptor(); break;
            case kMCF: zorGlobalDSPool::getSingleton()->getAEGParser()->parseMapCodedFont(goca, currentField); break;
            case kMGO: mapGraphicsObject(); break;
            case kOBP: objectAreaPosition(); break;
            default: unknownSFIId((int)id); break;
            }
        },
        [this] {
            char name[9];
            readFieldName(currentField, name);
            if (logAt(ZOR_LOG_SF) != nullptr)
                logStructuredField("EOG", "End Object Enviroment Group", name);
        });
}

void zorGocaParser::missingTriplet()
{
    char text[96];
    snprintf(text, sizeof text, "Warning! Missing mandatory triplet. (at 0x%lx )",
             (long)pmIOStream->getCurrentFileOffset());
    showOnConsole(text);
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("%s", text);
}

// Takes the area's units, size and colour from the triplets. An empty field changes nothing beyond
// the warning, so the size stays 0 and centreWindow() has no area to scale to.
void zorGocaParser::objectAreaDescriptor()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBD", "Object Area Descriptor", "");
    if (bytesLeft(currentField) == 0) {
        missingTriplet();
        return;
    }
    decodeFieldTriplets(0x70, 0x20000200);
    zorTripletParser* decoder = tripletDecoder();
    // Without a resolution triplet, resolution keeps its earlier value and areaUnits its 0. Both
    // are set here because a later window may replace resolution, while areaUnits must go on
    // describing the area's own size.
    if (decoder->getObjectResolution() > 0) {
        resolution = (unsigned short)decoder->getObjectResolution();
        areaUnits = resolution;
    }
    goca->setResolution(resolution);
    tagSIZE size = decoder->getObjectSize();
    areaWidth = size.cx;
    areaHeight = size.cy;
    goca->setSize(size);
    // Until a window specification arrives, the window's edges are those of the area. Its width
    // and height are left alone, as setWindow() works them out.
    window.right = (int32_t)areaWidth;
    window.top = (int32_t)areaHeight;
    setPPDefColor(decoder->getColorSpecValue());
    setPPDefColorSpace(decoder->getColorSpecSpace());
    centreWindow();
}

// Reads the area's origin and rotations, then the content's, which are only logged. Past the end
// of the field the helpers give 0 instead of failing, so a short field still yields a complete
// position.
void zorGocaParser::objectAreaPosition()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBP", "Object Area Position", "");
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    auto byte = [this] { return bytesLeft(currentField) > 0 ? (unsigned int)currentField->getByte() : 0u; };
    // The high byte is read in a statement of its own, since C++ does not fix the order of two
    // calls within one expression. Bytes 2D 00 give 0x2D00.
    auto word = [&byte] { unsigned int h = byte(); return (h << 8) | byte(); };
    // Offsets are three-byte signed values; X'FFFFFF' stays "not given".
    auto offset = [this] {
        int v = 0;
        // When the offset cannot be read, the rest of the field is skipped, so the values after it
        // read as 0 rather than from shifted positions.
        if (!readOffset(currentField, v))
            currentField->skipBytes((int)bytesLeft(currentField));
        return v;
    };
    auto rotation = [&](const char* warning, const char* shown) {
        unsigned int code = word();
        int degrees = getAngleInDegress((uint16_t)code);
        if (log != nullptr) {
            if (degrees < 0)
                log->logInfo(lastOffset(currentField), warning, (int)code);
            else
                log->logInfo(shown, degrees);
        }
        return degrees;
    };
    unsigned int id = byte();
    if (log != nullptr)
        log->logInfo("Object area position ID : %d (0x%x)", id, id);
    unsigned int rgLength = byte();
    // 0x17 is 23, the bytes from this length on: 1 for itself, 3+3 for the origin, 2+2 for the
    // rotations, 1 reserved, 3+3 and 2+2 for the content, 1 for the reference system. A different
    // length is only logged; the layout is read all the same.
    if (rgLength != 0x17 && log != nullptr)
        log->logInfo("Warning! Invalid RG length (0x%02x)", rgLength);
    objectX = offset();
    objectY = offset();
    if (log != nullptr) {
        log->logInfo("X axis origin of the object area (XoaOset) : %ld (0x%lx)", (long)objectX, (long)objectX);
        log->logInfo("Y axis origin of the object area (YoaOset) : %ld (0x%lx)", (long)objectY, (long)objectY);
    }
    xRotation = rotation("Warning! Illegal value for object area's X axis rotation: %d",
                         "object area's X axis rotation (XoaOrent) : %d degrees");
    yRotation = rotation("Warning! Illegal value for object area's Y axis rotation : %d",
                         "object area's Y axis rotation (YoaOrent) : %d degrees");
    // An illegal rotation (logged above) leaves the object area upright,
    // as an absent position does: the figures take these as whole degrees.
    if (xRotation < 0)
        xRotation = 0;
    // Needs the corrected X rotation from just above. The Y axis is put a quarter turn on from it:
    // X at 0 gives 90, and X at 270 gives 360 % 360 = 0.
    if (yRotation < 0)
        yRotation = (xRotation + 90) % 360;
    if (bytesLeft(currentField) > 0 && byte() != 0) {
        if (log != nullptr)
            log->logInfo("Warning! Reseved bytes not equal to 0x00");
        showOnConsole("Warning! Reseved bytes not equal to 0x00");
    }
    int xContent = offset();
    int yContent = offset();
    if (log != nullptr) {
        log->logInfo("X axis origin for object content (XocaOset): %d (0x%x)", xContent, xContent);
        log->logInfo("Y axis origin for object content (YocaOset): %d (0x%x)", yContent, yContent);
    }
    rotation("Warning! Illegal value for object content's  X axis rotation: %d",
             "object content's  X axis rotation (XocaOrent): %d degrees");
    rotation("Warning! Illegal value for object content's Y axis rotation: %d",
             "object content's Y axis rotation (YocaOrent) : %d degrees");
    unsigned int refCSys = byte();
    if (log != nullptr)
        log->logInfo("Reference coordinate system (RefCSys) : %d", refCSys);
    // The position as read is kept apart, because centreWindow() may move objectX and objectY and
    // has to start from the unmoved values each time.
    areaX = objectX;
    areaY = objectY;
    goca->setIncludePos(_zorFloatPoint{(float)objectX, (float)objectY});
    // A window centred before the position was known moves with it.
    centreWindow();
}

// Reads how the drawing is fitted into its area. The option is stored on the resource, where
// centreWindow() and areaClip() look it up.
void zorGocaParser::mapGraphicsObject()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MGO", "Map graphic Object", "");
    if (bytesLeft(currentField) == 0) {
        missingTriplet();
        return;
    }
    // With fewer than two bytes left the length counts as 0, which brings the same warning as a
    // wrong one. The triplets are still read afterwards if there are bytes for them.
    unsigned int rgLength = bytesLeft(currentField) >= 2 ? currentField->getShort() : 0;
    if (rgLength != 5) {
        char text[64];
        snprintf(text, sizeof text, "Warning! Invalid RG length (0x%x)", rgLength);
        if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
            log->logInfo("%s", text);
        showOnConsole(text);
    }
    if (bytesLeft(currentField) == 0) {
        missingTriplet();
        return;
    }
    decodeFieldTriplets(0x800000, 0);
    goca->setMappingOption(tripletDecoder()->getMappingOption());
    centreWindow();
}

// ------------------------------------------------------------ descriptor

void zorGocaParser::graphicsDataDescriptor()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("GDD", "Graphics Data Descriptor", "");
    long left = bytesLeft(currentField);
    if (left <= 0)
        return;
    const unsigned char* data = currentField->getSFData() + currentField->getSFDataIndex();
    // The instructions are read through a separate cursor over the field's bytes. The field's own
    // position does not move with it, hence the skip of the whole length after the loop.
    Params in{data, left};
    while (in.left > 0) {
        switch (in.u8()) {
        // The code byte has been consumed at this point, so each handler starts at its
        // instruction's length byte.
        case 0x21: setCurrentDefaults(in); break;
        case 0xF6: windowSpecification(in); break;
        case 0xF7: drawingOrderSubset(in); break;
        default: break;
        }
    }
    currentField->skipBytes((int)left);
}

// Changes the starting attributes of one attribute set. The mask picks the attributes, from its
// high bit down, and the values follow in that same order, so the tests below must not be
// rearranged.
void zorGocaParser::setCurrentDefaults(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo("GDD - Current defaults");
    // The instruction's own length bounds its values: what it lacks reads
    // 0, what it has beyond them is passed over.
    unsigned int length = in.u8();
    Params own = in.take((long)length);
    unsigned int set = own.u8();
    unsigned int mask = own.u16();
    unsigned int flag = own.u8();
    // With 0x0F the picked attributes return to their standard values and no value bytes are read.
    // With another flag, a value is read for each picked attribute.
    const bool standard = flag == 0x0F;
    if (!standard && flag != 0x8F && log != nullptr)
        log->logInfo(lastOffset(currentField), "Warning! Illegal reserved bits in flag parameter (0x%02X)", flag);
    auto reserved = [&](unsigned int bits) {
        if ((mask & bits) != 0 && log != nullptr)
            log->logInfo(lastOffset(currentField), "Warning! Reserved bits not equal to zero in mask : 0x%X",
                         mask & bits);
    };
    Attributes& d = defaults;
    switch (set) {
    case 0:
        // With set 0, mask 0xA000 and flag 0x8F, two bytes are read for the colour and then one
        // for the foreground mix; the background mix is not picked and keeps its value.
        if (mask & 0x8000)
            d.color = standard ? 0 : own.u16();
        if ((mask & 0x4000) != 0 && log != nullptr)
            log->logInfo(lastOffset(currentField), "Warning! Reserved bits not equal to zero in mask byte : 0x%X",
                         mask & 0x4000);
        if (mask & 0x2000)
            d.foreMix = standard ? 2 : (int)own.u8();
        if (mask & 0x1000)
            d.backMix = standard ? 5 : (int)own.u8();
        reserved(0x0FFF);
        break;
    case 1:
        if (mask & 0x8000)
            d.lineType = standard ? 7 : lineType(own);
        if (mask & 0x4000)
            d.lineWidth = standard ? 1.0f : lineWidth(own, false, 1.0f);
        reserved(0x3FFF);
        break;
    case 2:
        if (mask & 0x8000)
            d.charAngle = standard ? 0 : charAngle(own);
        if (mask & 0x4000) {
            if (standard)
                d.cellWidth = d.cellHeight = 0;
            else
                charCellSize(own, 4, &d.cellWidth, &d.cellHeight);
        }
        if (mask & 0x2000)
            d.charDirection = standard ? 1 : charDirection(own);
        if (mask & 0x1000)
            d.charPrecision = standard ? 2 : charPrecision(own);
        if (mask & 0x0800)
            d.charSet = standard ? 0 : charSet(own);
        if ((mask & 0x0400) != 0 && !standard)
            own.skip(4);
        reserved(0x03FF);
        break;
    case 3:
        reserved(0xE000);
        if (mask & 0x1000)
            d.markerPrecision = standard ? 2 : markerPrecision(own);
        if (mask & 0x0800)
            d.markerSet = standard ? 0 : markerSet(own);
        if ((mask & 0x0600) == 0x0600)
            reserved(0x0600);
        if (mask & 0x0100)
            d.markerSymbol = standard ? 1 : markerSymbol(own);
        reserved(0x00FF);
        break;
    case 4:
        reserved(0xF000);
        if (mask & 0x0800)
            d.patternSet = standard ? 0 : (int)own.u8();
        if ((mask & 0x0600) == 0x0600)
            reserved(0x0600);
        if (mask & 0x0100)
            d.patternSymbol = standard ? 16 : patternSymbol(own);
        reserved(0x00FF);
        break;
    case 11:
        // The axis values are signed, so an axis can point in a negative direction. Each
        // coordinate has its own mask bit and can change without the others.
        if (mask & 0x8000)
            d.majorAxis.x = standard ? 1 : (float)own.s16();
        if (mask & 0x4000)
            d.majorAxis.y = standard ? 0 : (float)own.s16();
        if (mask & 0x2000)
            d.minorAxis.x = standard ? 0 : (float)own.s16();
        if (mask & 0x1000)
            d.minorAxis.y = standard ? 1 : (float)own.s16();
        reserved(0x0FFF);
        break;
    default:
        if (log != nullptr)
            log->logInfo(lastOffset(currentField), "Warning! Illeagal Attribute Set Id : 0x%X", set);
        // An unknown set leaves both defaults and current as they were; the caller's cursor is
        // already past the instruction.
        return;
    }
    // The defaults are what the orders start from: they take effect at once.
    setToDefaults();
    if (standard && log != nullptr)
        log->logInfo(" Attributes are set to standard defaults");
}

// Sets the window's edges and the resolution in which the drawing's coordinates count. It also
// replaces the resolution taken from the area descriptor, whose units live on in areaUnits.
void zorGocaParser::windowSpecification(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo("GDD - Window Specification");
    unsigned int length = in.u8();
    unsigned int flags = in.u8();
    unsigned int reservedByte = in.u8();
    unsigned int format = in.u8();
    unsigned int unitBase = in.u8();
    unsigned int xUnits = in.u16();
    unsigned int yUnits = in.u16();
    unsigned int imageUnits = in.u16();
    // The edges are stored as left, right, bottom, top. Declarators are evaluated from left to
    // right, so this order is the reading order.
    int32_t left = in.s16(), right = in.s16(), bottom = in.s16(), top = in.s16();
    if (log != nullptr) {
        log->logInfo(" Length : %u (0x%X)", length, length);
        log->logInfo((flags & 0x80) ? "Invalid picture presentation space" : "2D Picture presentation space");
        if (flags & 0x20)
            log->logInfo("Invalid reserved bit (0x%02X)", flags);
        if (reservedByte != 0)
            log->logInfo(" Invalid reserverd byte (0x%02X)", reservedByte);
        log->logInfo(" Picture coordinate format : 0x%02X", format);
        log->logInfo(unitBase == 0 ? " Unit base : ten inches" : " Unit base : 0x%02X (invalid, ten centimetres)",
                     unitBase);
        log->logInfo(" X units per unit base : %u", xUnits);
        log->logInfo(" Y units per unit base : %u", yUnits);
        if (xUnits != yUnits)
            log->logInfo(" Warning! X and Y resolution are not same");
        log->logInfo(" Image resolution : %u", imageUnits);
        log->logInfo(" Window : left %d right %d bottom %d top %d", left, right, bottom, top);
    }
    setWindow(left, right, bottom, top);
    if (log != nullptr)
        log->logInfo(" GOCA in %d (0x%02X) quadrant", window.quadrant, window.quadrant);
    // Units per ten inches, or per ten centimetres for any other unit base.
    float scale = unitBase == 0 ? 0.1f : 0.254f;
    float xResolution = (float)xUnits * scale;
    if (imageUnits != 0)
        window.imageResolution = (int32_t)((float)imageUnits * scale);
    // Values that do not fit the unsigned short are ignored and the earlier resolution stands;
    // converting such a float would be undefined. The X value serves both axes, and a differing Y
    // value is only logged.
    if (xResolution >= 1 && xResolution <= 65535)
        resolution = (unsigned short)xResolution;
    goca->setResolution(resolution);
    // The window in the drawing's units is known: place or scale it.
    centreWindow();
}

// Stores the edges and derives from them the quadrant, the quadrant of the left top corner, and
// the size. Windows lying wholly on one side of each axis and windows crossing an axis are
// measured differently.
void zorGocaParser::setWindow(int32_t left, int32_t right, int32_t bottom, int32_t top)
{
    window.left = left;
    window.right = right;
    window.bottom = bottom;
    window.top = top;
    // Edges on an axis count as inside, and the first match wins: 0 to 500 across and 0 to 300 up
    // is quadrant 1. A window from -200 to 300 across matches no quadrant.
    if (left >= 0 && right >= 0 && top >= 0 && bottom >= 0)
        window.quadrant = 1;
    else if (left <= 0 && right <= 0 && top >= 0 && bottom >= 0)
        window.quadrant = 2;
    else if (left <= 0 && right <= 0 && top <= 0 && bottom <= 0)
        window.quadrant = 3;
    else if (left >= 0 && right >= 0 && top <= 0 && bottom <= 0)
        window.quadrant = 4;
    // Looks at the left top corner alone and strictly: left -200 with top 300 gives 2. A corner on
    // an axis belongs to no quadrant of its own, so the window's quadrant is used.
    if (left > 0 && top > 0)
        window.originQuadrant = 1;
    else if (left < 0 && top > 0)
        window.originQuadrant = 2;
    else if (left < 0 && top < 0)
        window.originQuadrant = 3;
    else if (left > 0 && top < 0)
        window.originQuadrant = 4;
    else
        window.originQuadrant = window.quadrant;
    // Subtracts the smaller distance from zero from the larger, which is the length when both
    // edges lie on the same side: -500 and -100 give 500 - 100 = 400. The 64-bit values keep the
    // negation from overflowing.
    auto extent = [](int32_t a, int32_t b) {
        int64_t x = a < 0 ? -(int64_t)a : a, y = b < 0 ? -(int64_t)b : b;
        return (int32_t)(x > y ? x - y : y - x);
    };
    if (window.quadrant != 0) {
        window.width = extent(left, right);
        window.height = extent(top, bottom);
    } else {
        // Across an axis the signed difference is the length: left -200 and right 300 give 500.
        // Edges reversed across the axis, with left above 0 and right below, leave the width
        // unchanged.
        if (!(left > 0 && right < 0))
            window.width = (int32_t)((int64_t)right - left);
        if (!(top < 0 && bottom > 0))
            window.height = (int32_t)((int64_t)top - bottom);
    }
}

// Works out the drawing's scale and origin from the mapping option, the area and the window. It
// runs after each field that supplies one of these and begins again from scale 1 and the area's
// position, so repeated calls do not add up.
void zorGocaParser::centreWindow()
{
    scaleX = scaleY = 1;
    if (goca == nullptr)
        return;
    const unsigned char option = goca->getMappingOption();
    // Only scale to fit (0x20), centre and trim (0x30) and scale to fill (0x60) move or scale the
    // drawing. Other options keep scale 1 and the position already set.
    if (option != 0x20 && option != 0x30 && option != 0x60)
        return;
    // The area's size in the drawing's units (its descriptor may count in
    // other units than the window).
    const double units = areaUnits > 0 ? (double)areaUnits : (double)resolution;
    const double wide = resolution > 0 ? (double)areaWidth * resolution / units : (double)areaWidth;
    const double high = resolution > 0 ? (double)areaHeight * resolution / units : (double)areaHeight;
    const bool scales = (option == 0x20 || option == 0x60) && window.width > 0 && window.height > 0 && wide > 0 &&
                        high > 0;
    // Scale to fill: each axis to the area; without sizes to scale by, the
    // drawing stands at the area's origin.
    if (option == 0x60 && !scales)
        return;
    double across = 0, down = 0;
    if (scales) {
        // Scale to fit: one scale, the window's whole extent inside the
        // area, centred on the axis with room to spare.
        scaleX = (float)(wide / window.width);
        scaleY = (float)(high / window.height);
        // For an area of 240 by 240 and a window of 480 by 120 the scales are 0.5 and 2. Fit uses
        // 0.5 for both, so the drawing is 240 by 60, with across 0 and down (240 - 60) / 2 = 90.
        // Fill keeps both scales and leaves no margin.
        if (option == 0x20)
            scaleX = scaleY = std::min(scaleX, scaleY);
        across = (wide - window.width * (double)scaleX) / 2;
        down = (high - window.height * (double)scaleY) / 2;
    } else {
        // Reached by centre and trim, and by scale to fit when a size is missing. A window larger
        // than the area gives a negative shift, so it overhangs equally on both sides: 240 / 2 -
        // 480 / 2 = -120.
        across = (double)((int64_t)wide / 2 - window.width / 2);
        down = (double)((int64_t)high / 2 - window.height / 2);
    }
    // From the area's origin along the area's own axes: the drawing stays
    // in its own area however the area turns.
    objectX = areaX;
    objectY = areaY;
    // Moves the origin along a turned axis; the added 360 brings negative angles into range. With
    // the X axis at 90, an across of 50 adds 50 to objectY; with the Y axis at 180, a down of 20
    // takes 20 from objectX. Angles off the quarter turns move nothing.
    const auto along = [this](int32_t rotation, int64_t value) {
        switch (((rotation % 360) + 360) % 360) {
        case 0: objectX += value; break;
        case 90: objectY += value; break;
        case 180: objectX -= value; break;
        case 270: objectY -= value; break;
        default: break;
        }
    };
    along(xRotation, (int64_t)std::lround(across));
    along(yRotation, (int64_t)std::lround(down));
}

// Builds one bracket of the area's clip, or gives null when the option does not trim or the area
// has no size. parse() asks for the opening and the closing one separately, and each new object
// goes to the resource.
zorGraphicObject* zorGocaParser::areaClip(bool begin) const
{
    if (goca == nullptr)
        return nullptr;
    const unsigned char option = goca->getMappingOption();
    // Only 0x10 and 0x30 trim. The scaling options need no clip, since they bring the window to
    // the area's size or smaller.
    if ((option != 0x10 && option != 0x30) || areaWidth <= 0 || areaHeight <= 0 || resolution == 0)
        return nullptr;
    auto* bracket = new zorGOCAObject(begin ? zorGOCAObject::CLIP_BEGIN : zorGOCAObject::CLIP_END);
    // The area's size in the drawing's units, as its figures are placed.
    const float units = areaUnits > 0 ? (float)areaUnits : (float)resolution;
    bracket->setAreaSize((float)areaWidth * resolution / units, (float)areaHeight * resolution / units);
    bracket->setMappingOption(option);
    bracket->setIAbsolute(true);
    bracket->setBAbsolute(true);
    bracket->setAbsolutePos(_zorFloatPoint{0, 0});
    bracket->setUnitsPerInch(resolution);
    bracket->setTurnsAboutInclude(true);
    bracket->setIAxisRot((unsigned short)xRotation);
    bracket->setBAxisRot((unsigned short)yRotation);
    bracket->setRotation((float)(unsigned short)xRotation, 0);
    // Placed at the area's own position rather than objectX and objectY, because centring moves
    // the drawing but not the edges it is trimmed to.
    bracket->setIncludePos(_zorFloatPoint{(float)areaX, (float)areaY});
    return bracket;
}

// The values read here are only logged and change nothing in the parse. The instruction must still
// be taken with logging off, so that the cursor moves on to the next one.
void zorGocaParser::drawingOrderSubset(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo("GDD - Drawing order subset");
    unsigned int length = in.u8();
    Params own = in.take((long)length);
    unsigned int subset = own.u8();
    unsigned int reserved = own.u16();
    unsigned int level = own.u8();
    unsigned int version = own.u8();
    unsigned int formatLength = own.u8();
    unsigned int format = own.u8();
    if (log != nullptr) {
        log->logInfo(" Length of drawing order subset: %d (0x%X)", length, length);
        log->logInfo(" Drawing order subset: %d (0x%X)", subset, subset);
        if (reserved != 0)
            log->logInfo(" Invalid reserved bytes 0x%X", reserved);
        log->logInfo(" Drawing order subset level 2.0: %d (0x%X)", level, level);
        log->logInfo(" Version : %d (0x%X)", version, version);
        log->logInfo(" Length of Co-ordinate format field: %d (0x%X)", formatLength, formatLength);
        log->logInfo(" Co-ordinate format: %d (0x%X)", format, format);
    }
}

// Collects the drawing orders without reading them, since an order may run on from one data field
// into the next. parse() reads the joined list at the end field.
void zorGocaParser::graphicsData()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("GAD", "Graphic Data", "");
    long n = bytesLeft(currentField);
    // Created even for a field without data, so a null list means that no graphics data field came
    // at all.
    if (gadList == nullptr)
        gadList = new tagZOR_DATA_BUFFER_LIST();
    if (n <= 0)
        return;
    // The bytes are copied because they are needed after this field has given way to the next
    // ones.
    auto* bytes = new unsigned char[(size_t)n];
    memcpy(bytes, currentField->getSFData() + currentField->getSFDataIndex(), (size_t)n);
    // Copying does not move the field's read position, so the bytes are marked as consumed here.
    currentField->skipBytes((int)n);
    gadList->add(bytes, (uint64_t)n);
}
