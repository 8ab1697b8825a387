/*
 * Collects the objects of a GOCA resource and writes them at the position the caller passes in.
 * Only five output formats reach the visitor; for others the content is left out and a warning
 * goes to the log, if logging is detailed enough.
 */
#include "zorResGOCA.h"

#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorResKinds.h"

zorResGOCA::zorResGOCA() : mappingOption(0)
{
    setType(RES_GOCA);
    setMediaType(MEDIA_GOCA);
}

zorResGOCA::zorResGOCA(const char* name) : zorResGOCA() { setName(name); }

zorResGOCA::~zorResGOCA() {}

void zorResGOCA::addObject(zorGraphicObject* object)
{
    if (!object)
        return;
    // Taken at the moment of adding, so the include position has to be set on the resource before
    // its objects are added.
    object->setIncludePos(getIncludePos());
    zorLinkedList<zorGraphicObject>* list = getObjectList();
    zorAppendOwned(list, object);
    setObjectList(list);
    if (object->getType() != GOT_OBJECTCONTAINER)
        incrementObjectCount(object->getType());
}

void zorResGOCA::fixAbsPosition()
{
    zorResKinds::positionObjects(getObjectList(), zorGraphicObject::MEDIA_GOCA, 0);
}

void zorResGOCA::write(zorVisitor* visitor, _zorFloatPoint position)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Without settings the format is 0, which matches none of the formats below, so nothing is
    // drawn.
    uint64_t format = ini ? ini->getOutputFormat() : 0;
    if (format == 32 || format == 512 || format == 4096 || format == 128 || format == 16) {
        zorResKinds::writeObjects(getObjectList(), visitor, position, this, false,
                                  "Warning! Cannot display null goca object.");
        return;
    }
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL)) {
        const char* version = ini ? ini->getVelmoraVersion() : nullptr;
        log->logInfo("Warning! GOCA not yet supported for TIFF/JPEG output in %s V%s\n",
                     ini && ini->isSDKProcess() ? "Velmora SDK" : "Velmora", version ? version : "");
    }
}
