#include "zorVisitor.h"

zorVisitor::zorVisitor() : fontLocalMapId(256), etFontLocalMapId(256) {}

zorVisitor::~zorVisitor() {}

void zorVisitor::setCurrentFontLocalMapId(int id)
{
    fontLocalMapId = id;
    etFontLocalMapId = id;
}

void zorVisitor::logContainerBegin(zorRes*, _zorFloatPoint, float, bool) {}

void zorVisitor::logContainerEnd(zorRes*) {}
