#include "zorImgAFPEncoder.h"

#include "zorImgVisitor.h"

zorImgAFPEncoder::zorImgAFPEncoder() : visitor(nullptr) {}

zorImgAFPEncoder::zorImgAFPEncoder(zorImgIOStream* stream) : zorImgEncoder(stream), visitor(nullptr) {}

zorImgAFPEncoder::~zorImgAFPEncoder()
{
    delete visitor;
}

void zorImgAFPEncoder::setVisitor(zorImgVisitor* value)
{
    // Handing in the present writer again must not destroy it.
    if (value == visitor)
        return;
    delete visitor;
    visitor = value;
}
