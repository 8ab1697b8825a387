/*
 * Parses one overlay, from Begin Overlay to End Overlay, into an overlay resource. One parse entry
 * takes a name and brackets its work with beginParse and endParse; the other takes a Begin Overlay
 * field that was already read. Both go through parseOverlay, which creates the overlay and sends
 * each embedded object to the parser for its kind with the overlay as target. The member overlay
 * holds the unfinished result until a parse hands it to the caller, and conditions holds the text
 * settings of the latest environment group for the text after it.
 */
#include "zorOverlayParser.h"

#include <cstdio>
#include <string>

#include "velmora.h"
#include "zorAEGParser.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorIOStream.h"
#include "zorImImageParser.h"
#include "zorImageObject.h"
#include "zorIocaParser.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorModcaParser.h"
#include "zorPresentationTextParser.h"
#include "zorResOverlay.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorTripletParser.h"
#include "zorSFIds.h"

namespace {
// Gives the document parser only if the pool already has one. Callers must expect null and then
// leave the structure flags alone.
zorModcaParser* documentParser()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER) ? pool->getModcaParser() : nullptr;
}
} // namespace

zorOverlayParser::zorOverlayParser() : conditions(nullptr), levelToShift(0), overlay(nullptr) {}

zorOverlayParser::~zorOverlayParser()
{
    delete conditions;
    delete overlay;
}

bool zorOverlayParser::isSFTypeMatching(unsigned int id)
{
    return id == kBMO;
}

void zorOverlayParser::trace(const char* edge, const char* routine)
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[OverlayParser]: (%s): %s\n", edge, routine);
}

// Clears both names, so each parse has to set them after this call.
void zorOverlayParser::initialize()
{
    overlay = nullptr;
    setObjectType(OBJ_OVERLAY);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    setResExtension(ini->getOverLayExtension());
    setUpPathList(0, "Overlay", "Overlay");
    setResName(nullptr);
    setResPhysicalName(nullptr);
}

zorRes* zorOverlayParser::parse(const char* name, ResLocation where, const char* physical)
{
    trace("Begin", "parse");
    setResLocation(where);
    initialize();
    zorResOverlay* result = nullptr;
    try {
        beginParse(name, where, physical);
        currentField = getSFIBlock();
        if (currentField->getSFTypeID() == kBMO) {
            parseOverlay();
            overlay->setPhysicalName(getResPhysicalName());
        } else {
            // No overlay has been created on this path, so the caller gets null.
            unknownSFIId((int)currentField->getSFTypeID());
        }
        // The member is cleared as the result is handed over, so that the destructor cannot delete
        // an overlay the caller now owns.
        result = overlay;
        overlay = nullptr;
        endParse();
    } catch (zorException* e) {
        // An error of the overlay ends here: the partial overlay is deleted, endParse still runs,
        // and the caller gets null.
        delete e;
        delete overlay;
        overlay = nullptr;
        delete conditions;
        conditions = nullptr;
        endParse();
    } catch (...) {
        delete overlay;
        overlay = nullptr;
        endParse();
        throw;
    }
    trace("End", "parse");
    return result;
}

zorResOverlay* zorOverlayParser::parse(zorStructuredField* bmo)
{
    trace("Begin", "parse(Overloaded)");
    setResLocation(SPOOL_LEVEL);
    initialize();
    // The empty name lets beginOverlay take the name from the Begin Overlay field, since it fills
    // in a name only where the overlay has none.
    setResName("");
    setResPhysicalName("");
    currentField = bmo;
    try {
        if (bmo != nullptr && bmo->getSFTypeID() == kBMO)
            parseOverlay();
        else if (bmo != nullptr)
            unknownSFIId((int)bmo->getSFTypeID());
    } catch (zorException* e) {
        delete overlay;
        overlay = nullptr;
        delete conditions;
        conditions = nullptr;
        // The end of the input goes on to the document parser, whose
        // structure check names the overlay left open.
        if (zorStream::isEndOfInput(e))
            throw;
        // Deleted only when it is not passed on, because the rethrow above hands the same pointer
        // to the caller. The parse then returns null.
        delete e;
    }
    trace("End", "parse(Overloaded)");
    zorResOverlay* result = overlay;
    overlay = nullptr;
    return result;
}

void zorOverlayParser::parseOverlay()
{
    trace("Begin", "parseOverlay");
    // Stored in the member at once, so that an error in a later field finds the partial overlay
    // there and can delete it.
    overlay = new zorResOverlay(getResName() != nullptr ? getResName() : "");
    nameNewResource(overlay);
    beginOverlay();
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    long looseTextFields = 0; // PTX fields outside BPT ... EPT
    // The first function handles the fields inside the overlay, the second its end. Both work on
    // the members, and unknown fields are reported without ending the overlay.
    readFieldsUntil(
        kEMO,
        [this, pool, &looseTextFields](unsigned int id, zorStructuredField* field) {
            switch (id) {
            case kBII: pool->getImImageParser()->parseInto(this, field, overlay); break;
            case kBIM: pool->getIocaParser()->parseInto(this, field, overlay, false); break;
            case kBBC: parseBarcodeObject(overlay, field); break;
            case kBOC: parseObjectContainer(overlay, field); break;
            // conditions is null until an environment group has been read, so the group has to
            // come before the text it applies to.
            case kBPT: pool->getPresentationTextParser()->readPtocaText(field, overlay, conditions); break;
            case kPTX:
                // Text data outside Begin/End Presentation Text is shown as
                // a text object of its own, never dropped.
                ++looseTextFields;
                pool->getPresentationTextParser()->readTextData(field, overlay);
                break;
            case kBGR: beginGraphicObject(); break;
            case kBAG: {
                zorAEGParser* aeg = pool->getAEGParser();
                aeg->parse(overlay, field);
                // This parser owns the conditions it gets from the group. A second group replaces
                // those of the first, which must be freed here.
                delete conditions;
                conditions = aeg->getTextCondition();
                break;
            }
            case kIPS: includePageSegment(); break;
            case kIOB: includeObject(getResLocation()); break;
            default: unknownSFIId((int)id); break;
            }
        },
        [this] { endOverlay(); });
    // Reported once for the whole overlay: three loose fields give one warning with the count 3.
    // The exception is built and deleted without being thrown, so the overlay is kept.
    if (looseTextFields > 0) {
        const std::string where = std::string("overlay ") + (getResName() != nullptr ? getResName() : "");
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, LOOSE_TEXT_FIELDS,
                                zorException::SEVERITY_WARNING, true, looseTextFields, where.c_str());
    }
    // The conditions end with their overlay, or text in the next one would start with them.
    delete conditions;
    conditions = nullptr;
    trace("End", "parseOverlay");
}

void zorOverlayParser::beginOverlay()
{
    trace("Begin", "beginOverlay");
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BMO", "Begin Overlay", name);
    // A named parse keeps the requested name.
    if (overlay != nullptr && (overlay->getName() == nullptr || overlay->getName()[0] == '\0'))
        overlay->setName(name);
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x183);
    // An overlay is marked open by BMO set and EMO cleared. Clearing matters because an earlier
    // overlay has left EMO set, which would hide that this one has no end.
    if (zorModcaParser* modca = documentParser()) {
        modca->setSFIFound(zorModcaParser::FOUND_BMO);
        modca->resetSFIFound(zorModcaParser::FOUND_EMO);
    }
    trace("End", "beginOverlay");
}

void zorOverlayParser::endOverlay()
{
    trace("Begin", "endOverlay");
    beginOrEndField("EMO", "End Overlay", 0x2);
    // Completes the pair begun in beginOverlay; an overlay cut short does not get here, so its EMO
    // flag stays cleared.
    if (zorModcaParser* modca = documentParser())
        modca->setSFIFound(zorModcaParser::FOUND_EMO);
    trace("End", "endOverlay");
}

void zorOverlayParser::includePageSegment()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IPS", "Include Page Segment", name);
    int x = 0, y = 0;
    readOffset(currentField, x);
    readOffset(currentField, y);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Include Page Segment at Position: (0x%x, 0x%x) ", (unsigned int)x, (unsigned int)y);
    // Offsets not given place the segment at the last text position.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Both offsets must be 0xFFFF, and the last text position must be above 0 on both axes;
    // otherwise the values read are used. A last position of (1200.7, 300.2) gives 1200 and 300,
    // as the casts cut off the fraction.
    if (x == 0xFFFF && y == 0xFFFF && pool->isInstanceCreated(zorGlobalDSPool::DS_PRESENTATIONTEXTPARSER)) {
        _zorFloatPoint last = pool->getPresentationTextParser()->getLastAbsolutePosition();
        if (last.x > 0 && last.y > 0) {
            x = (int)last.x;
            y = (int)last.y;
        }
    }
    // One or two bytes left over are not decoded as triplets.
    if (bytesLeft(currentField) >= 3) {
        long mandatory = 0, optional = 0x40000001L;
        tripletDecoder()->parse(mandatory, optional, currentField);
    }
    if (overlay != nullptr)
        recordInclude(overlay, name, (float)x, (float)y, zorRes::RES_PAGESEGMENT, zorGraphicObject::MEDIA_OVERLAY);
}

// Records page segments and object containers as includes for later; their content is not read
// here. Other types are counted as unsupported and leave the overlay unchanged.
void zorOverlayParser::includeObject(ResLocation)
{
    IncludeObjectFields io;
    readIncludeObject(io);
    int resType = 0;
    if (io.objectType == 0x5F) {
        resType = zorRes::RES_PAGESEGMENT;
    } else if (io.objectType == 0x92) {
        resType = zorRes::RES_OBJECTCONTAINER;
    } else {
        // Included images, graphics and bar codes of an overlay are not
        // drawn by this build.
        unsigned int kind = io.objectType == 0xFB ? 0xA8FB : io.objectType == 0xBB ? 0xA8BB
                            : io.objectType == 0xEB ? 0xA8EB : 0xAFC3;
        // Three types are counted under a field code of their own, so 0xBB counts as 0xA8BB; the
        // rest, such as 0x10, share 0xAFC3.
        countUnsupportedObject(kind);
        return;
    }
    if (overlay == nullptr)
        return;
    zorIncludedRes* include = recordInclude(overlay, io.name, (float)io.xOffset, (float)io.yOffset, resType,
                                            zorGraphicObject::MEDIA_OVERLAY);
    // The include has to be recorded first, because the details and the orientation are written
    // into the object that recordInclude returns.
    copyObjectDetails(include);
    setIncludeOrientation(include, io);
}

// Adds the images in list order and marks each as not inline. Neither the list nor its nodes are
// freed here, and a null argument makes the call do nothing.
void zorOverlayParser::addImageList(zorLinkedList<zorImageObject>* list, zorResOverlay* target)
{
    if (list == nullptr || target == nullptr)
        return;
    for (zorNode<zorImageObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        n->getInfo()->setInline(false);
        target->addObject(n->getInfo());
    }
}

void zorOverlayParser::beginGraphicObject()
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
        log->logInfo("GOCA : Graphic Object in overlay ");
    // The callback captures this local pointer rather than the member, so each graphic object goes
    // to the overlay that was current when the parse began.
    zorResOverlay* target = overlay;
    zorGlobalDSPool::getSingleton()->getGOCAParser()->parseInto(
        this, target, false, currentField, [target](zorGraphicObject* o) { target->addObject(o); });
}
