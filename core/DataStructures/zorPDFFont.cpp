/*
 * Entries start empty; destruction frees the name, never the AFP font.
 */
#include "zorPDFFont.h"

tagZOR_PDFFONT::tagZOR_PDFFONT()
    : id(0), name(nullptr), afpFont(nullptr), height(0.0f)
{
}

tagZOR_PDFFONT::~tagZOR_PDFFONT()
{
    delete[] name;
    name = nullptr;
    afpFont = nullptr;
}
