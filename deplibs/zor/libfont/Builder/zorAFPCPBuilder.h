// zorAFPCPBuilder: turns a code page of the resource model into an AFP code
// page resource for the AFP output's resource group, wrapped in a
// zorAFPCPRepresentation. The AFP output sets the use flags (and whether
// they are forced) on the code page beforehand.
#ifndef ZORAFPCPBUILDER_H
#define ZORAFPCPBUILDER_H

#include "zorFontBuilder.h"

class zorCodePage;

class zorAFPCPBuilder : public zorCodePageBuilder {
public:
    zorAFPCPBuilder() {}
    ~zorAFPCPBuilder() override {}

    // Code pages are built from zorCodePage: null here.
    zorRepresentation* build(zorRepresentation*) override { return nullptr; }
    // A new zorAFPCPRepresentation owned by the caller; null for null.
    zorRepresentation* build(zorCodePage* page);
    void initialize() {}

    // qsort order of two pointers to mapping entry pointers: null first,
    // then by identifier (the different name, else the character name; a
    // missing one first), byte-wise.
    static int compare(const void* a, const void* b);
};

#endif
