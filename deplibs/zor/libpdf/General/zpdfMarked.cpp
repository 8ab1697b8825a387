// Marked-content operators: the brackets around the content of a structure
// element (BDC with its marked-content id) or of an artifact (BMC).
#include "zpdfPrivate.h"

extern "C" {

void zpdf_beginMarkedContent(_zpdf_doc* doc, const _zpdf_marked_content* content)
{
    if (doc == nullptr || content == nullptr || content->tag == nullptr)
        return;
    const char* op = content->bmc ? "BMC" : "BDC";
    if (content->mcid < 0)
        zpdfContentPrintf(doc, "/%s %s\n", content->tag, op);
    else
        zpdfContentPrintf(doc, "/%s <</MCID %lld>> %s\n", content->tag,
                          static_cast<long long>(content->mcid), op);
}

void zpdf_endMarkedContent(_zpdf_doc* doc)
{
    if (doc != nullptr)
        zpdfContentWrite(doc, "EMC\n", 4);
}

} // extern "C"
