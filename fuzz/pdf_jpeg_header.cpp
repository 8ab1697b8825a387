// The JPEG header scan of the PDF writing library over a buffer and over a
// file, then the same bytes placed as JPEG image data in a document that
// is written to memory. Reports are formatted and dropped.
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        // An exact copy, so that a read past the end is seen.
        std::vector<unsigned char> bytes(data, data + size);
        _zpdf_image record{};
        _zpdf_read_buffer_JPEG_header(bytes.empty() ? nullptr : bytes.data(), (int64_t)bytes.size(), &record);
        const std::string path = vmrFuzz::writeFile("in.jpg", data, size);
        _zpdf_image fromFile{};
        _zpdf_read_JPEG_header(path.c_str(), &fromFile);

        _zpdf_doc* doc = zpdf_open(0, nullptr);
        vmrFuzz::quietPdfDoc(doc);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        zpdf_rawPlaceImageData(doc, "img", bytes.empty() ? nullptr : bytes.data(), (int64_t)bytes.size(), 0, 0, 0,
                               0, 0, 10, 10, 0, 0, 1, nullptr, 0, -1, nullptr, nullptr, -1, nullptr);
        float w = 0, h = 0, sx = 0, sy = 0;
        zpdf_rawImportImage(doc, path.c_str(), 0, &w, &h, &sx, 0, 0, 0, &sy, 1);
        zpdf_finalizeAll(doc);
        zpdf_close(doc);
    });
    return 0;
}
