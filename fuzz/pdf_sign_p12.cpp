// A PKCS#12 file handed to zpdf_sign: the document is written and signed
// with it, in memory or into a file. The first byte picks the output (bit 0)
// and the password (bit 1: empty, else "secret", the seeds' password); the
// rest is the file. Damaged files, wrong passwords and hostile key
// derivation settings must end in a report, never a crash or a hang.
#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        FuzzedDataProvider input(data, size);
        const uint8_t flags = input.ConsumeIntegral<uint8_t>();
        const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
        const std::string p12 = vmrFuzz::writeFile("in.p12", rest.data(), rest.size());

        _zpdf_doc* doc = zpdf_open(0, nullptr);
        vmrFuzz::quietPdfDoc(doc);
        if (flags & 1)
            zpdf_setOutputFilename(doc, (vmrFuzz::scratch() + "/out.pdf").c_str());
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        ZPDFSign request{};
        request.sigFlags = 3;
        request.certificateFile = p12.c_str();
        request.password = (flags & 2) ? "" : "secret";
        request.signerName = "Fuzz";
        zpdf_sign(doc, &request);
        zpdf_finalizeAll(doc);
        zpdf_close(doc);
    });
    return 0;
}
