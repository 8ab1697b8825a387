// The GD library's functions as the raster writers call them, the library
// itself loaded on the first call. GD brings the readers of every image
// format it knows (HEIF and AVIF with their video codecs among them), whose
// loading and set-up would otherwise cost every run at start, text and PDF
// output included, while only the raster paths draw with GD.
#include <dlfcn.h>
#include <gd.h>

#include <atomic>
#include <string>

#include "zorException.h"

#ifndef VMR_GD_SONAME
#define VMR_GD_SONAME "libgd.so.3"
#endif

namespace {

// Whether a forwarder has loaded the library.
std::atomic<bool> loaded{false};

// The library's handle, or null with the loader's reason in failure.
void* gdLibrary(std::string& failure)
{
    static std::string reason;
    static void* const handle = [] {
        void* h = dlopen(VMR_GD_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            const char* text = dlerror();
            reason = text != nullptr ? text : VMR_GD_SONAME;
        }
        loaded = h != nullptr;
        return h;
    }();
    failure = reason;
    return handle;
}

// The address of a GD function; a library that cannot be loaded, or lacks
// the function, is an image library error.
void* gdFunction(const char* name)
{
    std::string failure;
    void* handle = gdLibrary(failure);
    void* function = nullptr;
    if (handle != nullptr) {
        function = dlsym(handle, name);
        if (function == nullptr)
            failure = std::string(VMR_GD_SONAME) + " has no " + name;
    }
    if (function == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::IMAGE_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               failure.c_str());
    return function;
}

} // namespace

// Each forwarder finds its function once; a forwarder's own declaration is
// GD's (gd.h), so a signature that differs does not compile.
#define VMR_GD_FORWARD(name, ...)                                                                                      \
    static const auto function = reinterpret_cast<decltype(&::name)>(gdFunction(#name));                              \
    return function(__VA_ARGS__)

extern "C" {

int gdAlphaBlend(int dest, int src) { VMR_GD_FORWARD(gdAlphaBlend, dest, src); }

void gdFree(void* m) { VMR_GD_FORWARD(gdFree, m); }

gdImagePtr gdImageCreate(int sx, int sy) { VMR_GD_FORWARD(gdImageCreate, sx, sy); }

gdImagePtr gdImageCreateTrueColor(int sx, int sy) { VMR_GD_FORWARD(gdImageCreateTrueColor, sx, sy); }

void gdImageDestroy(gdImagePtr im) { VMR_GD_FORWARD(gdImageDestroy, im); }

void gdImageAlphaBlending(gdImagePtr im, int alphaBlendingArg) { VMR_GD_FORWARD(gdImageAlphaBlending, im, alphaBlendingArg); }

void gdImageSaveAlpha(gdImagePtr im, int saveAlphaArg) { VMR_GD_FORWARD(gdImageSaveAlpha, im, saveAlphaArg); }

int gdImageColorAllocate(gdImagePtr im, int r, int g, int b) { VMR_GD_FORWARD(gdImageColorAllocate, im, r, g, b); }

int gdImageColorResolve(gdImagePtr im, int r, int g, int b) { VMR_GD_FORWARD(gdImageColorResolve, im, r, g, b); }

void gdImageColorTransparent(gdImagePtr im, int color) { VMR_GD_FORWARD(gdImageColorTransparent, im, color); }

void gdImagePaletteCopy(gdImagePtr dst, gdImagePtr src) { VMR_GD_FORWARD(gdImagePaletteCopy, dst, src); }

int gdImageGetPixel(gdImagePtr im, int x, int y) { VMR_GD_FORWARD(gdImageGetPixel, im, x, y); }

void gdImageSetPixel(gdImagePtr im, int x, int y, int color) { VMR_GD_FORWARD(gdImageSetPixel, im, x, y, color); }

int gdImageGetTrueColorPixel(gdImagePtr im, int x, int y) { VMR_GD_FORWARD(gdImageGetTrueColorPixel, im, x, y); }

void gdImageSetClip(gdImagePtr im, int x1, int y1, int x2, int y2) { VMR_GD_FORWARD(gdImageSetClip, im, x1, y1, x2, y2); }

char* gdImageStringFTEx(gdImagePtr im, int* brect, int fg, const char* fontlist, double ptsize, double angle, int x, int y,
                        const char* string, gdFTStringExtraPtr strex)
{
    VMR_GD_FORWARD(gdImageStringFTEx, im, brect, fg, fontlist, ptsize, angle, x, y, string, strex);
}

void gdImageSetStyle(gdImagePtr im, int* style, int noOfPixels) { VMR_GD_FORWARD(gdImageSetStyle, im, style, noOfPixels); }

void gdImageSetThickness(gdImagePtr im, int thickness) { VMR_GD_FORWARD(gdImageSetThickness, im, thickness); }

void gdImageSetTile(gdImagePtr im, gdImagePtr tile) { VMR_GD_FORWARD(gdImageSetTile, im, tile); }

void gdImageLine(gdImagePtr im, int x1, int y1, int x2, int y2, int color)
{
    VMR_GD_FORWARD(gdImageLine, im, x1, y1, x2, y2, color);
}

void gdImageRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color)
{
    VMR_GD_FORWARD(gdImageRectangle, im, x1, y1, x2, y2, color);
}

void gdImageFilledRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color)
{
    VMR_GD_FORWARD(gdImageFilledRectangle, im, x1, y1, x2, y2, color);
}

void gdImagePolygon(gdImagePtr im, gdPointPtr p, int n, int c) { VMR_GD_FORWARD(gdImagePolygon, im, p, n, c); }

void gdImageFilledPolygon(gdImagePtr im, gdPointPtr p, int n, int c) { VMR_GD_FORWARD(gdImageFilledPolygon, im, p, n, c); }

void gdImageArc(gdImagePtr im, int cx, int cy, int w, int h, int s, int e, int color)
{
    VMR_GD_FORWARD(gdImageArc, im, cx, cy, w, h, s, e, color);
}

void gdImageFilledArc(gdImagePtr im, int cx, int cy, int w, int h, int s, int e, int color, int style)
{
    VMR_GD_FORWARD(gdImageFilledArc, im, cx, cy, w, h, s, e, color, style);
}

void gdImageFill(gdImagePtr im, int x, int y, int color) { VMR_GD_FORWARD(gdImageFill, im, x, y, color); }

void gdImageCopy(gdImagePtr dst, gdImagePtr src, int dstX, int dstY, int srcX, int srcY, int w, int h)
{
    VMR_GD_FORWARD(gdImageCopy, dst, src, dstX, dstY, srcX, srcY, w, h);
}

void gdImageCopyResampled(gdImagePtr dst, gdImagePtr src, int dstX, int dstY, int srcX, int srcY, int dstW, int dstH,
                          int srcW, int srcH)
{
    VMR_GD_FORWARD(gdImageCopyResampled, dst, src, dstX, dstY, srcX, srcY, dstW, dstH, srcW, srcH);
}

void gdImageCopyRotated(gdImagePtr dst, gdImagePtr src, double dstX, double dstY, int srcX, int srcY, int srcWidth,
                        int srcHeight, int angle)
{
    VMR_GD_FORWARD(gdImageCopyRotated, dst, src, dstX, dstY, srcX, srcY, srcWidth, srcHeight, angle);
}

// A run that never loaded GD has no font cache to release.
void gdFontCacheShutdown(void)
{
    if (!loaded)
        return;
    VMR_GD_FORWARD(gdFontCacheShutdown);
}

} // extern "C"
