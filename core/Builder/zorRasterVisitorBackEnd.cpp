// The raster visitor's back end is made here, apart from the visitor: the
// GD back end's header and the image library's name colour-table records of
// their own.
#include "zorGDImplementor.h"
#include "zorRasterVisitor.h"

zorRasterImplementor* zorRasterVisitor::getRMImp() { return new zorGDImplementor(this); }
