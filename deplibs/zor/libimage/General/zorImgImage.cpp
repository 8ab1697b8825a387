#include "zorImgImage.h"

#include <algorithm>

#include "zorImgText.h"

zorImgImage::zorImgImage(const char* name)
    : Name(nullptr), Info(nullptr), ColorTable(nullptr), ColorTableSize(0), DIB(nullptr)
{
    setName(name);
}

zorImgImage::~zorImgImage()
{
    delete Name;
    delete Info;
    delete[] ColorTable;
    delete DIB;
}

void zorImgImage::setName(const char* name)
{
    zorImgSetText(Name, name);
}

const char* zorImgImage::getName() const
{
    return zorImgTextOf(Name);
}

void zorImgImage::setColorTable(const _zorRGBQuad* table, int count)
{
    _zorRGBQuad* copy = nullptr;
    if (table != nullptr && count > 0) {
        copy = new _zorRGBQuad[count];
        std::copy(table, table + count, copy);
    }
    delete[] ColorTable;
    ColorTable = copy;
}

void zorImgImage::setDIB(_zorImgDIB* dib)
{
    if (dib == DIB)
        return;
    delete DIB;
    DIB = nullptr;
    if (dib == nullptr)
        return;
    DIB = new _zorImgDIB();
    DIB->Buffer = dib->Buffer;
    DIB->Header = dib->Header;
    DIB->ColorTable = dib->ColorTable;
    DIB->Bits = dib->Bits;
    dib->Buffer = nullptr;
    dib->Header = nullptr;
    dib->ColorTable = nullptr;
    dib->Bits = nullptr;
}
