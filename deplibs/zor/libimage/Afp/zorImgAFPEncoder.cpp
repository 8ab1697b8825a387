/*
 * Holds the single writer shared by the AFP encoders, deleting it when it is replaced or when the
 * encoder goes, and rejects pixel depths the AFP formats here do not take.
 */
#include "zorImgAFPEncoder.h"

#include "zorImgException.h"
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
    // Pointers obtained earlier from getVisitor() are dead after this.
    delete visitor;
    visitor = value;
}

void zorImgAFPEncoder::chkAFPDepth(const _zorImgInfo* description, const char* what)
{
    if (description == nullptr)
        return;
    int depth = description->BitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_CANNOT_CONVERT, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth, what);
}
