#include "zorReferenceObjectList.h"

zorReferenceObjectList::zorReferenceObjectList() : objects(nullptr), includedRotation(0) {}
