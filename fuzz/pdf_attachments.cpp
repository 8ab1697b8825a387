// Files the PDF writing library takes in whole: attachments (streamed through
// the Flate file encoder or read as they are) and a note read from a text
// file, with the input's first line also as outline title and structure
// texts through the string writer. The flags byte picks compression, hex
// strings and PDF/A-3. Reports are formatted and dropped.
#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        FuzzedDataProvider input(data, size);
        const uint8_t flags = input.ConsumeIntegral<uint8_t>();
        const std::string text = input.ConsumeRandomLengthString(256);
        const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
        const std::string path = vmrFuzz::writeFile("in.bin", rest.data(), rest.size());

        _zpdf_flate_output out{};
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        vmrFuzz::quietPdfDoc(doc);
        zpdf_init(doc);
        zpdf_enableCompression(doc, flags & 1);
        zpdf_hexStringMode(doc, (flags >> 1) & 1);
        if (flags & 4)
            zpdf_generatePDFA(doc, 1, 3, 0, 0, 0, 0, 'B');
        if (_zpdf_zlib_encodeFile(doc, path.c_str(), &out) == 0)
            std::free(out.data);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        zpdf_addAttachment(doc, path.c_str(), text.c_str(), text.c_str(), flags >> 4);
        zpdf_rawIncludeTextFileAsAnnotation(doc, text.c_str(), path.c_str(), nullptr, 0, 0, 10, 10);
        zpdf_rawSetActionURL(doc, text.c_str(), nullptr, 0, 0, 10, 10);
        zpdf_addOutlineEntry(doc, nullptr, 0, 0, 1, text.c_str(), 0, 0, 0, 0, flags >> 4);
        _zpdf_struct_element* e = zpdf_createElement(doc);
        e->pcS = "P";
        e->iPageId = 1;
        e->pcAlt = _zpdf_copy_string_with_malloc(text.c_str());
        zpdf_tagElement(doc, e, nullptr);
        zpdf_finalizeAll(doc);
        zpdf_close(doc);
    });
    return 0;
}
