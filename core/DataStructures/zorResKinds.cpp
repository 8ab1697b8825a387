/*
 * Walks a resource's object list for its owner in two separate passes: one hands each object its
 * media and resolution and positions it, the other lends it the resource as parent while it draws.
 * The lists stay the caller's, and a null list means there is nothing to do. Warnings and the
 * trace switch are read from the global pool.
 */
#include "zorResKinds.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorRes.h"
#include "zorResPSEG.h"

namespace zorResKinds {

void positionObjects(zorLinkedList<zorGraphicObject>* objects, zorGraphicObject::MediaType media,
                     unsigned short resolution)
{
    if (!objects)
        return;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n; n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (!o)
            continue;
        // Media and resolution go in before fixAbsPosition(), so they are in place when the object
        // is positioned.
        o->setPresentationMedia(media);
        if (resolution != 0)
            o->setContainerResolution(resolution);
        o->fixAbsPosition();
    }
}

void positionIncluded(zorRes* res, unsigned short includerResolution)
{
    if (!res)
        return;
    if (res->getType() == zorRes::RES_PAGESEGMENT)
        static_cast<zorResPSEG*>(res)->setContainerResolution(includerResolution);
    res->fixAbsPosition();
}

void writeObjects(zorLinkedList<zorGraphicObject>* objects, zorVisitor* visitor,
                  _zorFloatPoint position, zorRes* res, bool markSF, const char* nullWarning)
{
    if (!objects)
        return;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n; n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (!o) {
            warn(nullWarning, true);
            continue;
        }
        o->setIncludePos(position);
        o->setParent(res);
        o->setContainerSequenceId(res->getSequenceId());
        // The mark is set but not cleared after the write, unlike the parent and the container
        // sequence id.
        if (markSF)
            o->setSFObject(true);
        o->write(visitor);
        o->setParent(nullptr);
        o->setContainerSequenceId(0);
    }
}

void warn(const char* text, bool lineEnd)
{
    // QuietMode silences the console alone; the log line below does not depend on it.
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, lineEnd ? "%s\n" : "%s", text);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("%s", text);
}

bool isTraced()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Without an ini, tracing counts as off.
    return ini && (ini->getDevTestLevel() & 0x1) != 0;
}

} // namespace zorResKinds
