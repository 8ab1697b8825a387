/*
 * Starts without an object list and deletes the one it holds at destruction.
 */
#include "zorUserText.h"

#include "zorGraphicObject.h"

_zorUserText::_zorUserText()
    : objectList(nullptr)
{
}

_zorUserText::~_zorUserText()
{
    delete objectList;
    objectList = nullptr;
}
