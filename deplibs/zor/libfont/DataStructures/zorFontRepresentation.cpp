#include "zorFontRepresentation.h"

#include <cstring>
#include "zorUtils.h"

zorFontRepresentation::zorFontRepresentation()
    : uniqueId(nullptr)
{
}

zorFontRepresentation::~zorFontRepresentation()
{
    delete[] uniqueId;
    uniqueId = nullptr;
}

int zorFontRepresentation::getType()
{
    return 0;
}

void zorFontRepresentation::setUniqueId(const char* id)
{
    uniqueId = zorUtils::copyText(uniqueId, id);
}
