// Reports of the PDF writing library: the document's handler and the two
// process-wide handlers. The library never prints on its own; the default
// handlers print one line on standard error and return. A report of a
// negative (fatal) level marks the document failed, so the caller learns it
// from the results instead of the process ending.
#include <cstdio>
#include <cstdlib>

#include "zpdfPrivate.h"

namespace {

zpdf_GlobalHandler globalErrorHandler = nullptr;
zpdf_GlobalHandler globalWarningHandler = nullptr;

int printReport(const char* module, const char* format, va_list args)
{
    if (module != nullptr)
        std::fprintf(stderr, "%s: ", module);
    std::vfprintf(stderr, format, args);
    std::fputs(".\n", stderr);
    return 0;
}

void forward(zpdf_GlobalHandler handler, int level, const char* module, const char* format,
             va_list args)
{
    if (handler != nullptr && format != nullptr)
        handler(level, module, format, args);
}

} // namespace

extern "C" {

zpdf_ErrorHandler zpdf_setErrorHandler(_zpdf_doc* doc, zpdf_ErrorHandler handler)
{
    if (doc == nullptr)
        return nullptr;
    zpdf_ErrorHandler previous = doc->errorHandler;
    doc->errorHandler = handler;
    return previous;
}

void zpdf_Error(_zpdf_doc* doc, int level, const char* module, const char* format, ...)
{
    if (doc == nullptr || format == nullptr)
        return;
    if (level < 0)
        zpdfFail(doc);
    if (doc->errorHandler == nullptr)
        return;
    va_list args;
    va_start(args, format);
    doc->errorHandler(doc, level, module, format, args);
    va_end(args);
}

int _zpdf_defaultErrorHandler(_zpdf_doc*, int, const char* module, const char* format,
                              va_list args)
{
    return printReport(module, format, args);
}

zpdf_GlobalHandler zpdf_setGlobalErrorHandler(zpdf_GlobalHandler handler)
{
    zpdf_GlobalHandler previous = globalErrorHandler;
    globalErrorHandler = handler;
    return previous;
}

zpdf_GlobalHandler zpdf_setGlobalWarnHandler(zpdf_GlobalHandler handler)
{
    zpdf_GlobalHandler previous = globalWarningHandler;
    globalWarningHandler = handler;
    return previous;
}

void zpdf_GlobalError(int level, const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    forward(globalErrorHandler, level, module, format, args);
    va_end(args);
}

void zpdf_GlobalWarning(int level, const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    forward(globalWarningHandler, level, module, format, args);
    va_end(args);
}

int _zpdf_defaultGlobalErrorHandler(int, const char* module, const char* format, va_list args)
{
    return printReport(module, format, args);
}

void zpdf_setTIFFErrorHandler(_zpdf_doc* doc, zpdf_TIFFHandler handler)
{
    if (doc != nullptr && handler != nullptr)
        doc->tiffErrorHandler = handler;
}

void zpdf_setTIFFWarningHandler(_zpdf_doc* doc, zpdf_TIFFHandler handler)
{
    if (doc != nullptr && handler != nullptr)
        doc->tiffWarningHandler = handler;
}

void _zpdf_malloc_check(void* pointer)
{
    if (pointer == nullptr)
        zpdf_GlobalError(-99, "zorPDFLib malloc", "Memory allocation failure");
}

} // extern "C"

void zpdfFail(_zpdf_doc* doc)
{
    if (doc != nullptr)
        doc->failed = 1;
}
