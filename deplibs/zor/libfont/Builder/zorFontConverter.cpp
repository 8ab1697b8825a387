/*
 * Chooses a builder by the wanted representation type, passes it the converter's settings, runs it
 * once and hands its result to the caller. Fonts and code pages take separate converters; the font
 * converter holds the running builder in a member, the code page converter in a local unique_ptr
 * that frees it even when build throws.
 */
#include "zorFontConverter.h"

#include <memory>

#include "zorAFPCPBuilder.h"
#include "zorAFPCSBuilder.h"
#include "zorFontBuilder.h"
#include "zorType3FontBuilder.h"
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
    case ZOR_REP_TYPE3:
        return new zorType3FontBuilder;
    case ZOR_REP_AFP_CHARSET:
        return new zorAFPCSBuilder;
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
    // The result is kept aside while the builder goes, so it must not refer back to the builder.
    zorRepresentation* result = builder->build(input);
    zorUtils::takeOver(builder, (zorFontBuilder*)nullptr);
    return result;
}

zorCodePageBuilder* zorCodePageConverter::getCodePageBuilder(ZOR_REP_TYPE type)
{
    return type == ZOR_REP_AFP_CODEPAGE ? new zorAFPCPBuilder : nullptr;
}

zorRepresentation* zorCodePageConverter::convert(zorRepresentation* input, ZOR_REP_TYPE type)
{
    std::unique_ptr<zorCodePageBuilder> builder(getCodePageBuilder(type));
    if (!builder)
        return nullptr;
    builder->setQuiet(quiet);
    builder->setLogStream(logStream);
    return builder->build(input);
}

zorRepresentation* zorCodePageConverter::convert(zorCodePage* page, ZOR_REP_TYPE type)
{
    std::unique_ptr<zorCodePageBuilder> builder(getCodePageBuilder(type));
    if (!builder)
        return nullptr;
    builder->setQuiet(quiet);
    builder->setLogStream(logStream);
    // The overload for a zorCodePage is called on zorAFPCPBuilder, so the cast holds as long as
    // getCodePageBuilder makes no other class.
    return static_cast<zorAFPCPBuilder*>(builder.get())->build(page);
}
