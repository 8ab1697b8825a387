/*
 * Clears an argument as it is destroyed and maps its type code to a script class name.
 */
#include "zorInterpreterParameter.h"

zorInterpreterParameter::~zorInterpreterParameter()
{
    // The values are the caller's: forget them, free nothing.
    type = PARAM_NONE;
    intValue = 0;
    longValue = 0;
    floatValue = 0;
    doubleValue = 0;
    stringValue = nullptr;
    binaryValue = nullptr;
    binaryLength = 0;
    objectValue = nullptr;
}

const char* zorInterpreterParameter::getTypeName() const
{
    static const char* const objectClasses[] = {
        "vmr::Config", "vmr::Kernel", "vmr::Document", "vmr::Page", "vmr::Text",
        "vmr::Line",   "vmr::Image",  "vmr::Vector",   "vmr::Barcode",
    };
    if (type < PARAM_NONE || type > PARAM_BARCODE)
        return nullptr;
    if (type < PARAM_CONFIG)
        return "";
    // The table must keep the enum's order from PARAM_CONFIG on: PARAM_IMAGE gives 16 - 10 = 6,
    // which is vmr::Image.
    return objectClasses[type - PARAM_CONFIG];
}
