// The texts and passwords a caller hands the PDF writing library (titles,
// keywords, languages and passwords often come from the input documents)
// through the standard security handler and the XMP packets: any bytes give
// an encrypted file and well-formed UTF-8 packets. A packet that libxml2
// cannot parse back is a finding; reports are formatted and dropped.
#include <libxml/parser.h>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"
#include "zpdflib.h"

namespace
{
// Aborts unless the packet parses as XML.
void checkPacket(int64_t (*generate)(_zpdf_doc*, unsigned char**), _zpdf_doc* doc)
{
    unsigned char* packet = nullptr;
    const int64_t length = generate(doc, &packet);
    if (length <= 0)
        return;
    xmlDocPtr parsed = xmlReadMemory(reinterpret_cast<const char*>(packet), static_cast<int>(length), "packet.xml",
                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    free(packet);
    if (parsed == nullptr)
        abort();
    xmlFreeDoc(parsed);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::quietPdf();
        FuzzedDataProvider in(data, size);
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        vmrFuzz::quietPdfDoc(doc);
        const uint8_t flags = in.ConsumeIntegral<uint8_t>();
        zpdf_setTitle(doc, in.ConsumeRandomLengthString(256).c_str());
        zpdf_setSubject(doc, in.ConsumeRandomLengthString(256).c_str());
        zpdf_setKeywords(doc, in.ConsumeRandomLengthString(256).c_str());
        zpdf_setAuthor(doc, in.ConsumeRandomLengthString(128).c_str());
        zpdf_setCreator(doc, in.ConsumeRandomLengthString(128).c_str());
        zpdf_setLanguage(doc, in.ConsumeRandomLengthString(32).c_str());
        zpdf_setDocumentUUID(doc, in.ConsumeRandomLengthString(40).c_str());
        const std::string owner = in.ConsumeRandomLengthString(160);
        const std::string user = in.ConsumeRandomLengthString(160);
        const unsigned bits = in.ConsumeIntegral<uint16_t>();
        const unsigned long permissions = in.ConsumeIntegral<uint32_t>();
        if (flags & 1)
            zpdf_setEncryptOptions(doc, owner.c_str(), user.c_str(), permissions, bits);
        if (flags & 2)
            zpdf_generatePDFA(doc, 1, in.ConsumeIntegralInRange(1, 3), in.ConsumeIntegralInRange(0, 2),
                              in.ConsumeIntegralInRange(0, 3000), in.ConsumeIntegralInRange(0, 2),
                              in.ConsumeIntegralInRange(0, 3000), in.ConsumeIntegral<char>());
        if (flags & 4)
            zpdf_generatePDFUA(doc, 1, 1, 0, 0, 0, 0);
        if (flags & 8)
            zpdf_addOutputIntent(doc, 1, in.ConsumeRandomLengthString(32).c_str());
        zpdf_init(doc);
        zpdf_hexStringMode(doc, (flags & 16) ? 1 : 0);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        zpdf_finalizePage(doc, 1);
        if (!(flags & 32))
            zpdf_finalizeAll(doc);
        checkPacket(_zpdf_metadata_generateDocumentInfoForPDFA, doc);
        checkPacket(_zpdf_metadata_generateDocumentInfoForPDFUA, doc);
        checkPacket(_zpdf_metadata_generateDocumentInfoForPDFA_UA, doc);
        // Caller RDF is copied as it is: only the generator's own safety counts.
        const std::string rdf = in.ConsumeRemainingBytesAsString();
        zpdf_addRDFDescriptionToDocumentMetadata(doc, rdf.data(), static_cast<int64_t>(rdf.size()));
        unsigned char* packet = nullptr;
        if (_zpdf_metadata_generateDocumentInfoForPDFA(doc, &packet) > 0)
            free(packet);
        zpdf_close(doc);
    });
    return 0;
}
