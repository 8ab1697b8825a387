#include "zorFontRepresentation.h"

#include <cstring>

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
    delete[] uniqueId;
    uniqueId = nullptr;
    if (id != nullptr) {
        size_t n = std::strlen(id);
        uniqueId = new char[n + 1];
        std::memcpy(uniqueId, id, n + 1);
    }
}
