#include "zorOverlayParser.h"

#include <cstdio>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorModcaParser.h"
#include "zorResOverlay.h"
#include "zorSFIBlock.h"
#include "zorStream.h"

namespace {
const unsigned int kBMO = 0xA8DF;
const unsigned int kEMO = 0xA9DF;

const unsigned int kIPS = 0xAF5F;
const unsigned int kIOB = 0xAFC3;

zorModcaParser* documentParser()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER) ? pool->getModcaParser() : nullptr;
}
} // namespace

zorOverlayParser::zorOverlayParser() : levelToShift(0), overlay(nullptr) {}

zorOverlayParser::~zorOverlayParser() {}

void zorOverlayParser::trace(const char* edge, const char* routine)
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[OverlayParser]: (%s): %s\n", edge, routine);
}

void zorOverlayParser::initialize()
{
    overlay = nullptr;
    setObjectType(OBJ_OVERLAY);
}

zorResOverlay* zorOverlayParser::parse(zorStructuredField* bmo)
{
    trace("Begin", "parse(Overloaded)");
    initialize();
    currentField = bmo;
    try {
        if (bmo != nullptr && bmo->getSFTypeID() == kBMO)
            parseOverlay();
        else if (bmo != nullptr)
            unknownSFIId((int)bmo->getSFTypeID());
    } catch (zorException* e) {
        delete overlay;
        overlay = nullptr;
        // The end of the input goes on to the document parser, whose
        // structure check names the overlay left open.
        if (zorStream::isEndOfInput(e))
            throw;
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
    overlay = new zorResOverlay("");
    beginOverlay();
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        try {
            if (id == kEMO) {
                endOverlay();
                break;
            }
            // The objects are read over until their parsers read them;
            // included segments and objects are named by the overlay's
            // includes once those are read.
            if (isObjectBegin(id))
                readObjectOver(id);
            else if (id != kIPS && id != kIOB)
                unknownSFIId((int)id);
        } catch (zorException* e) {
            if (e->getErrorCode() == 199 && e->getExceptionType() == zorException::TYPE_INFO) {
                delete e; // the field's data ended early: only that field is lost
                continue;
            }
            throw;
        }
    }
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
    if (zorModcaParser* modca = documentParser())
        modca->setSFIFound(zorModcaParser::FOUND_EMO);
    trace("End", "endOverlay");
}
