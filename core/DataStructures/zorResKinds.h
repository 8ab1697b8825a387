// zorResKinds: the steps that the resource kinds holding objects (overlays,
// page segments, GOCA resources, object containers) share when they
// position and write their objects.
#ifndef ZORRESKINDS_H
#define ZORRESKINDS_H

#include "zorFloatPoint.h"
#include "zorGraphicObject.h"

class zorRes;
class zorVisitor;
template <class T> class zorLinkedList;

namespace zorResKinds {

// Gives each object the presentation media and, unless it is 0, the
// container resolution, and positions it.
void positionObjects(zorLinkedList<zorGraphicObject>* objects, zorGraphicObject::MediaType media,
                     unsigned short resolution);
// Positions an included resource before it is drawn; a page segment takes
// the includer's resolution first. Nothing for null.
void positionIncluded(zorRes* res, unsigned short includerResolution);
// Writes each object at position with res as parent and res's sequence id as
// container sequence id, then resets both; marks the objects as scripting
// facility objects when asked. An empty entry warns with nullWarning and is
// skipped.
void writeObjects(zorLinkedList<zorGraphicObject>* objects, zorVisitor* visitor,
                  _zorFloatPoint position, zorRes* res, bool markSF, const char* nullWarning);
// A warning to the console (unless QuietMode; with a line end when asked)
// and to the log (mask bit 0x2).
void warn(const char* text, bool lineEnd);
// True when DevTestLevel has level "1,": resources trace their writes.
bool isTraced();

} // namespace zorResKinds

#endif
