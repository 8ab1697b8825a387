#include "zorScriptVisitor.h"

#include <string>

#include "zorBarcodeObject.h"
#include "zorDocument.h"
#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorTextObject.h"
#include "zorVisitorMethodsFactory.h"

namespace {
// Log mask bits of the script's answers and the origin lines.
const uint32_t LOG_SCRIPT = 0x10F;

// The page origin a script code asks for: its name and the coordinate
// system's native axis origin. The first is the default.
struct Origin {
    int code;
    const char* name;
    int axisOrigin;
};
const Origin kOrigins[] = {
    {zorVisitorMethodsFactory::ORIGIN_TOP_LEFT, "TOP-LEFT", zorCoordinateSystem::ORIGIN_TOP_LEFT},
    {zorVisitorMethodsFactory::ORIGIN_BOTTOM_LEFT, "BOTTOM-LEFT", zorCoordinateSystem::ORIGIN_BOTTOM_LEFT},
    {zorVisitorMethodsFactory::ORIGIN_TOP_RIGHT, "TOP-RIGHT", zorCoordinateSystem::ORIGIN_TOP_RIGHT},
    {zorVisitorMethodsFactory::ORIGIN_LOWER_RIGHT, "LOWER-RIGHT", zorCoordinateSystem::ORIGIN_BOTTOM_RIGHT},
};

// Gives an object its absolute position back when the script is done with
// it, also when the script fails.
class zorAbsPosGuard {
public:
    explicit zorAbsPosGuard(zorGraphicObject* o) : object(o), saved(o->getAbsolutePos()) {}
    ~zorAbsPosGuard() { object->setAbsolutePos(saved); }
    zorAbsPosGuard(const zorAbsPosGuard&) = delete;
    zorAbsPosGuard& operator=(const zorAbsPosGuard&) = delete;

private:
    zorGraphicObject* object;
    _zorFloatPoint saved;
};
} // namespace

zorScriptVisitor::zorScriptVisitor() : scriptHandler(nullptr), initialized(false)
{
    setVisitorType("script");
}

zorScriptVisitor::~zorScriptVisitor()
{
    scriptHandler = nullptr;
}

void zorScriptVisitor::logResult(const char* sub, int rc)
{
    if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_SCRIPT))
        l->logInfo("Info: %s of script returned %d", sub, rc);
}

bool zorScriptVisitor::follow(zorGraphicObject* object)
{
    moveAbsolutePosition(object);
    return isPresentable(object) >= 1;
}

void zorScriptVisitor::setCoordinateSystemAxisOrigin()
{
    int code = scriptHandler != nullptr ? scriptHandler->getPresentationOrigin() : 0;
    const Origin* origin = &kOrigins[0];
    bool known = false;
    for (const Origin& o : kOrigins)
        if (o.code == code) {
            origin = &o;
            known = true;
        }
    zorLogStream* l = zorGlobalDSPool::logWith(LOG_SCRIPT);
    if (l != nullptr && !known)
        l->logInfo("Warning! Invalid presentation origin (%d), using default origin TOP-LEFT\n", code);
    if (coordinateSystem != nullptr)
        coordinateSystem->setNativeAxisOrgin(origin->axisOrigin);
    if (l != nullptr)
        l->logInfo("Info: Script instruct to use %s as page origin", origin->name);
}

int zorScriptVisitor::initializeDoc(zorDocument* document)
{
    if (document == nullptr) {
        if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_SCRIPT))
            l->logInfo("Error! NULL document to script visitor initializeDoc");
        return -1;
    }
    zorVisitor::initializeDoc(document);
    // A script that writes a file of its own names it as the document's
    // output file: the run reports it, and a failed run removes it (also
    // when the script fails right after naming it).
    const std::string named = document->getOutputFilename() != nullptr ? document->getOutputFilename() : "";
    auto takeOverName = [&] {
        const char* written = document->getOutputFilename();
        if (written != nullptr && *written != '\0' && named != written) {
            setOutputFileName(written);
            noteOutputFile(written);
        }
    };
    int rc = 0;
    try {
        rc = scriptHandler != nullptr ? scriptHandler->initializeDoc(document) : 0;
    } catch (...) {
        takeOverName();
        throw;
    }
    takeOverName();
    if (rc >= 0)
        initialized = true;
    logResult("initializeDoc", rc);
    return rc;
}

void zorScriptVisitor::initializePage(zorPage* page)
{
    zorVisitor::initializePage(page);
    logResult("initializePage", scriptHandler != nullptr ? scriptHandler->initializePage(page) : 0);
}

void zorScriptVisitor::writeTextObject(zorTextObject* text)
{
    if (follow(text))
        logResult("writeText", scriptHandler != nullptr ? scriptHandler->writeText(text) : 0);
}

void zorScriptVisitor::writeLineObject(zorLineObject* line)
{
    if (follow(line))
        logResult("writeLine", scriptHandler != nullptr ? scriptHandler->writeLine(line) : 0);
}

void zorScriptVisitor::beginAreaObject(zorAreaObject* area)
{
    if (follow(area))
        logResult("writeVector", scriptHandler != nullptr ? scriptHandler->writeVector(area) : 0);
}

void zorScriptVisitor::writeImageObject(zorImageObject* image)
{
    // The script reads an image at its native position; suppression is the
    // script's own affair.
    int rc = 0;
    if (scriptHandler != nullptr && image != nullptr) {
        zorAbsPosGuard guard(image);
        image->setAbsolutePos(image->getNativeAbsPos());
        rc = scriptHandler->writeImage(image);
    }
    logResult("writeImage", rc);
}

// The shapes a script is not handed still move the current position, so
// that the objects after them land where they belong.
void zorScriptVisitor::writeCurveObject(zorCurveObject* curve) { follow(curve); }
void zorScriptVisitor::writeBoxObject(zorBoxObject* box) { follow(box); }
void zorScriptVisitor::writeFilletObject(zorFilletObject* fillet) { follow(fillet); }
void zorScriptVisitor::writeFullArcObject(zorFullArcObject* arc) { follow(arc); }
void zorScriptVisitor::writeMarkerObject(zorMarkerObject* marker) { follow(marker); }
void zorScriptVisitor::writePartialArcObject(zorPartialArcObject* arc) { follow(arc); }
void zorScriptVisitor::writeBarcodeObject(zorBarcodeObject* barcode) { follow(barcode); }

void zorScriptVisitor::finalizePage()
{
    logResult("finalizePage", scriptHandler != nullptr ? scriptHandler->finalizePage() : 0);
}

void zorScriptVisitor::finalizeDoc()
{
    if (!initialized)
        return;
    initialized = false;
    logResult("finalizeDoc", scriptHandler != nullptr ? scriptHandler->finalizeDoc() : 0);
    zorVisitor::finalizeDoc();
}
