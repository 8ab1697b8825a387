#include "zorFontConverter.h"

#include "zorFontBuilder.h"
#include "zorType1PFBBuilder.h"
#include "zorType1PFMBuilder.h"
#include "zorUtils.h"

zorFontConverter::zorFontConverter() : builder(nullptr), opFontName(nullptr) {}

zorFontConverter::~zorFontConverter()
{
    delete builder;
    delete[] opFontName;
}

void zorFontConverter::setOPFontName(const char* name)
{
    opFontName = zorUtils::copyText(opFontName, name);
}

zorFontBuilder* zorFontConverter::getFontBuilder(ZOR_REP_TYPE type)
{
    switch (type) {
    case ZOR_REP_PFM:
        return new zorType1PFMBuilder;
    case ZOR_REP_PFB:
        return new zorType1PFBBuilder;
    default:
        return nullptr;
    }
}

zorRepresentation* zorFontConverter::convert(zorRepresentation* input, ZOR_REP_TYPE type)
{
    zorUtils::takeOver(builder, getFontBuilder(type));
    if (builder == nullptr)
        return nullptr;
    builder->setQuiet(quiet);
    builder->setLogStream(logStream);
    builder->setOPFontName(opFontName);
    zorRepresentation* result = builder->build(input);
    zorUtils::takeOver(builder, (zorFontBuilder*)nullptr);
    return result;
}
