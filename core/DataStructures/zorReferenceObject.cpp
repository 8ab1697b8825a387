#include "zorReferenceObject.h"

zorReferenceObject::zorReferenceObject() : object(nullptr), objectSize{0, 0}, leftTrim(0), topTrim(0) {}
