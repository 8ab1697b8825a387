// TIFF pages imported into a PDF document: the header read at the import,
// then the data passed through, joined (JPEG strips) or decoded and encoded
// again when the document is written to memory, with compression off and
// on, for the first and the second page. Reports, the TIFF library's
// included, are formatted and dropped.
#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

namespace
{
void quietTIFF(const char*, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        const std::string path = vmrFuzz::writeFile("in.tif", data, size);
        for (int compress = 0; compress < 2; ++compress) {
            _zpdf_doc* doc = zpdf_open(0, nullptr);
            vmrFuzz::quietPdfDoc(doc);
            zpdf_setTIFFErrorHandler(doc, quietTIFF);
            zpdf_setTIFFWarningHandler(doc, quietTIFF);
            zpdf_enableCompression(doc, compress);
            zpdf_init(doc);
            zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
            for (int page = 0; page < 2; ++page) {
                zpdf_selectImage(doc, page);
                float w = 0, h = 0, sx = 0, sy = 0;
                zpdf_rawImportImage(doc, path.c_str(), 3, &w, &h, &sx, 0, 0, 0, &sy, 1);
            }
            zpdf_finalizeAll(doc);
            zpdf_close(doc);
        }
    });
    return 0;
}
