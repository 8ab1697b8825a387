// Line data converted whole, through the kernel, into each output: the first
// byte picks the record format (low three bits, 1 to 6), the carriage-control
// kind (bits 3 to 5: ASA, machine code, ASCII, none) and the output (the top
// two bits: text, PDF, AFP or PNG), the second the record length and whether
// the data is EBCDIC with table reference characters; the rest is the spool.
#include <vector>

#include "vmrFuzzKernel.h"
#include "vmrFuzzLineData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const outputs[] = {"ASCII", "PDF", "AFP", "PNG"};
    static const zorSpoolFileType::CarriageControlType kinds[] = {
        zorSpoolFileType::CC_ASA, zorSpoolFileType::CC_MACHINECODE, zorSpoolFileType::CC_ASCII,
        zorSpoolFileType::CC_ASA};
    std::vector<unsigned char> spool(data + 2, data + size);
    vmrFuzzConvertInMemory(spool, size, outputs[data[0] >> 6], [&](zorIni* ini) {
        vmrFuzz::setSpoolFileType("LD", data);
        zorSpoolFileType* sft = ini->getSpoolFileType();
        const int kind = (data[0] >> 3) & 3;
        sft->setType(kinds[kind]);
        if (kind == 3)
            sft->setCC(false);
        // The spool file type is the one set here, not a section of an INI
        // file.
        ini->setSFTSectionName("LD");
        ini->addSectionLoaded(zorVelmora::SECTION_SPOOL_FILE_TYPE);
        // Given by name, as the user gives it: a format set by its code alone
        // stays marked as not given, and the kernel then converts whatever
        // it detects in the bytes instead of reading them as line data.
        ini->setInputFormat("LPDIN");
    });
    return 0;
}
