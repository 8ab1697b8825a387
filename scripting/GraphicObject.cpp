// vmr::GraphicObject: the kind, sequence id and tag ids every page object
// has, called as plain subs with a text, line, image, container or vector
// object as THIS.
#include "vmrsfObjects.h"

namespace {

using namespace vmrsfGraphic;
const unsigned refused = VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT;
const unsigned kinds = VMRSF_KIND_PAGE_OBJECTS;

} // namespace

const vmrsfMethod vmrsfGraphicObjectMethods[] = {
    {"getType", "Usage: vmr::GraphicObject::getType(THIS)", 1, 1, refused, "GraphicObject->getType",
     vmrsfFor<getType, kinds>},
    {"getSequenceId", "Usage: vmr::GraphicObject::getSequenceId(THIS)", 1, 1, refused, "GraphicObject->getSequenceId",
     vmrsfFor<getSequenceId, kinds>},
    {"getTagId", "Usage: vmr::GraphicObject::getTagId(THIS)", 1, 1, refused, "GraphicObject->getTagId",
     vmrsfFor<getTagId, kinds>},
    {"getTagClassificationId", "Usage: vmr::GraphicObject::getTagClassificationId(THIS)", 1, 1, refused,
     "GraphicObject->getTagClassificationId", vmrsfFor<getTagClassificationId, kinds>},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
