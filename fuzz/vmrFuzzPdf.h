#ifndef VMRFUZZPDF_H
#define VMRFUZZPDF_H

// What the harnesses of the PDF writing library share: the library's global
// and document reports go nowhere (they are its answer to bad input), and an
// external-font record is freed as the document frees it.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "zpdfPrivate.h"

namespace vmrFuzz
{
// Formatted (so that every argument is read) and dropped.
inline int quietPdfReport(int, const char*, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    return 0;
}

inline int quietPdfDocReport(_zpdf_doc*, int level, const char* module, const char* format, va_list args)
{
    return quietPdfReport(level, module, format, args);
}

inline void quietPdf()
{
    zpdf_setGlobalErrorHandler(quietPdfReport);
    zpdf_setGlobalWarnHandler(quietPdfReport);
}

inline void quietPdfDoc(_zpdf_doc* doc)
{
    zpdf_setErrorHandler(doc, quietPdfDocReport);
}

inline void freeExtFont(_zpdf_ext_font& record)
{
    zpdf_closeMemoryStream(record.program);
    std::free(record.copyright);
    std::free(record.vendor);
    std::free(record.rights);
    record = _zpdf_ext_font();
}
}

#endif
