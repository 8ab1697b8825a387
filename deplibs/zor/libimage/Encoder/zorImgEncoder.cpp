#include "zorImgEncoder.h"

#include "zorImgLogger.h"

zorImgEncoder::zorImgEncoder()
    : encodeType(ZORIMG_ENCODETYPE_UNKNOWN), initialized(false), info(nullptr), outputPageNr(0), parameters(nullptr),
      outputStream(nullptr), lineNr(0), opInfo(nullptr)
{
    zorImgLogger::traceCall("zorImgEncoder", "zorImgEncoder");
}

zorImgEncoder::zorImgEncoder(zorImgIOStream* stream) : zorImgEncoder()
{
    outputStream = stream;
}

zorImgEncoder::~zorImgEncoder()
{
    outputStream = nullptr;
    delete opInfo;
}

void zorImgEncoder::pageInitialize(zorImgParamValue* params, _zorImgInfo* description)
{
    info = description;
    parameters = params;
}
