/*
 * Turns one page segment into a zorResPSEG and hands it to the caller of parse. parse opens the
 * resource, checks that its first field is a BPS and lets parsePSEG walk the fields up to the EPS.
 * Images and graphics go to the pool's own parsers, which are given the segment, or a callback
 * that adds to it. The member segment holds the half-built resource only while this runs, and
 * parse clears it again on success and on failure.
 */
#include "zorPSEGParser.h"

#include <cstdio>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorIOStream.h"
#include "zorImImageParser.h"
#include "zorImageObject.h"
#include "zorIocaParser.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorResPSEG.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"

namespace {
// Objects that have no place in a segment: their fields are reported as
// unexpected one by one, and the object is counted as unsupported.
} // namespace

zorPSEGParser::zorPSEGParser() : segment(nullptr) {}

zorPSEGParser::~zorPSEGParser()
{
    delete segment;
}

bool zorPSEGParser::isSFTypeMatching(unsigned int id)
{
    return id == kBPS;
}

void zorPSEGParser::initialize()
{
    // The old pointer is dropped, not deleted: parse has by then handed the segment to its caller
    // or deleted it.
    segment = nullptr;
    setResName(nullptr);
    setResPhysicalName(nullptr);
    setObjectType(OBJ_PAGE_SEGMENT);
    setResExtension(zorGlobalDSPool::getSingleton()->getIni()->getPageSegExtension());
    setUpPathList(2, "PageSegment", "Page Segment");
}

zorRes* zorPSEGParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    zorResPSEG* result = nullptr;
    try {
        beginParse(name, where, physical);
        currentField = getSFIBlock();
        if (currentField->getSFTypeID() == kBPS) {
            parsePSEG();
            segment->setPhysicalName(getResPhysicalName());
        } else {
            unknownSFIId((int)currentField->getSFTypeID());
        }
        // Ownership moves to result before endParse runs. When the first field was no BPS, segment
        // is still null from initialize, and the caller gets null.
        result = segment;
        segment = nullptr;
        endParse();
    } catch (zorException* e) {
        // A zorException costs only this resource: the half-read segment is deleted and the caller
        // gets null. Other exceptions get the same cleanup but are passed on.
        delete e;
        delete segment;
        segment = nullptr;
        endParse();
    } catch (...) {
        delete segment;
        segment = nullptr;
        endParse();
        throw;
    }
    return result;
}

void zorPSEGParser::parsePSEG()
{
    segment = new zorResPSEG(getResName() != nullptr ? getResName() : "");
    nameNewResource(segment);
    beginPageSegment();
    readFieldsUntil(
        kEPS,
        [this](unsigned int id, zorStructuredField* field) {
            zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
            switch (id) {
            case kBII: pool->getImImageParser()->parseInto(this, field, segment); break;
            case kBIM: pool->getIocaParser()->parseInto(this, field, segment, false); break;
            case kBGR: beginGraphicObject(); break;
            case kBPT:
            case kBBC:
            case kBOC:
            case kIOB:
            case kIPS:
                countUnsupportedObject(id);
                unknownSFIId((int)id);
                break;
            default: unknownSFIId((int)id); break;
            }
        },
        [this] { endPageSegment(); });
}

void zorPSEGParser::addImageList(zorLinkedList<zorImageObject>* list)
{
    if (list == nullptr || segment == nullptr)
        return;
    for (zorNode<zorImageObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        // A segment's images are marked as not inline, where zorPageParser::addImageList marks a
        // page's own images as inline.
        n->getInfo()->setInline(false);
        segment->addObject(n->getInfo());
    }
}

void zorPSEGParser::beginPageSegment()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BPS", "Begin Page Segment", name);
    // The name in the BPS is only a fallback: a segment that already has a name keeps it.
    if (segment != nullptr && (segment->getName() == nullptr || segment->getName()[0] == '\0'))
        segment->setName(name);
    if (bytesLeft(currentField) >= 3)
        decodeFieldTriplets(0, 0x600181);
}

void zorPSEGParser::endPageSegment()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EPS", "End Page Segment", name);
}

void zorPSEGParser::beginGraphicObject()
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(~0u))
        log->logInfo("GOCA : Graphic Object in page segment ");
    // The callback captures this local copy, so it adds to the same segment whatever happens to
    // the member meanwhile.
    zorResPSEG* target = segment;
    zorGlobalDSPool::getSingleton()->getGOCAParser()->parseInto(
        this, nullptr, false, currentField, [target](zorGraphicObject* o) { target->addObject(o); });
}
