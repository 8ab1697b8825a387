// The private image file of the PDF writing library: its header read when
// the image is imported, then its dictionary lines and data copied when the
// document is written to memory. Reports are formatted and dropped.
#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        const std::string path = vmrFuzz::writeFile("in.pdfimg", data, size);
        _zpdf_image record{};
        zpdf_readPDFimageHeader(path.c_str(), &record);

        _zpdf_doc* doc = zpdf_open(0, nullptr);
        vmrFuzz::quietPdfDoc(doc);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        float w = 0, h = 0, sx = 0, sy = 0;
        zpdf_rawImportImage(doc, path.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1);
        zpdf_finalizeAll(doc);
        zpdf_close(doc);
    });
    return 0;
}
