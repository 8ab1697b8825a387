// The private image file of the PDF writing library: its header read when
// the image is imported, then its dictionary lines and data copied when the
// document is written to memory. Reports go to handlers that drop them.
#include "vmrFuzz.h"
#include "zpdflib.h"

namespace
{
int dropGlobal(int, const char*, const char*, va_list) { return 0; }
int dropDoc(_zpdf_doc*, int, const char*, const char*, va_list) { return 0; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zpdf_setGlobalErrorHandler(dropGlobal);
        zpdf_setGlobalWarnHandler(dropGlobal);
        const std::string path = vmrFuzz::writeFile("in.pdfimg", data, size);
        _zpdf_image record{};
        zpdf_readPDFimageHeader(path.c_str(), &record);

        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_setErrorHandler(doc, dropDoc);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        float w = 0, h = 0, sx = 0, sy = 0;
        zpdf_rawImportImage(doc, path.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1);
        zpdf_finalizeAll(doc);
        zpdf_close(doc);
    });
    return 0;
}
