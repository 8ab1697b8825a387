// What vmr::Image and vmr::Container share: the methods that read the input
// picture's description (decoded on first use) of an image or an object
// container. Included only by those package sources, after vmrsfObjects.h.
#ifndef VMRSFPICTURE_H
#define VMRSFPICTURE_H

#include <cstdint>

#include "zorImgRecords.h"
#include "vmrsfObjects.h"

// Object is the page object class of the package, Kind its argument kind;
// the object needs getIPImgInfo() and getUnitsPerInch().
template <class Object, unsigned Kind> struct vmrsfPicture {
    static Object* object(vmrsfCall& call)
    {
        return static_cast<Object*>(vmrsfGraphicArg(call, 0, "THIS", Kind));
    }

    // A field of the description, -1 while there is none (the model tries
    // again at the next call).
    template <int32_t _zorImgInfo::*Field> static int field(vmrsfCall& call)
    {
        Object* o = object(call);
        if (o == nullptr)
            return call.undef();
        const _zorImgInfo* info = o->getIPImgInfo();
        return call.integer(info != nullptr ? static_cast<int64_t>(info->*Field) : -1);
    }

    static int compression(vmrsfCall& call)
    {
        Object* o = object(call);
        if (o == nullptr)
            return call.undef();
        const _zorImgInfo* info = o->getIPImgInfo();
        return call.integer(info != nullptr ? static_cast<int64_t>(info->Compression) : -1);
    }

    // A resolution of the description; the object's units per inch when
    // there is none or it is unknown (-1).
    template <int32_t _zorImgInfo::*Field> static int resolution(vmrsfCall& call)
    {
        Object* o = object(call);
        if (o == nullptr)
            return call.undef();
        const _zorImgInfo* info = o->getIPImgInfo();
        if (info == nullptr || info->*Field == -1)
            return call.integer(o->getUnitsPerInch());
        return call.integer(info->*Field);
    }
};

#endif
