// zorPDFVisitor: the document's extras. NOP comments of documents and pages
// as PDF comment lines, attachments from the [PDFOutput] settings and from
// the document, and a PKCS#7 signature made with a PKCS#12 certificate.

#include "zorPDFVisitor.h"

#include <strings.h>

#include "MetainfoComment.h"
#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPDFOutAttachment.h"
#include "zorPDFOutConfig.h"
#include "zorPage.h"

namespace {
// /SigFlags: signatures exist, append only.
const uint8_t SIGNATURES_APPEND_ONLY = 3;

// The /AFRelationship code of a relationship text; 4 is unspecified.
int relationshipCode(const char* text)
{
    static const char* const names[] = {"source", "data", "alternative", "supplement"};
    for (int i = 0; text != nullptr && i < 4; ++i)
        if (strcasecmp(text, names[i]) == 0)
            return i;
    return 4;
}

// Adds the comments one after the other; the first one refused ends the
// list with a log line naming it.
template <class Owner, class Add>
void addComments(Owner* owner, const char* failure, Add add)
{
    for (auto* comment = owner->getFirstComment(); comment != nullptr; comment = owner->getNextComment()) {
        const char* text = comment->getValue();
        if (text == nullptr)
            continue;
        int rc = add(text);
        if (rc < 0) {
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
                log->log(failure, text, rc);
            return;
        }
    }
}

void addAttachments(_zpdf_doc* doc, const _conf_pdfout_attachment_list* list)
{
    if (list == nullptr)
        return;
    for (const _conf_pdfout_attachment* entry = list->first; entry != nullptr; entry = entry->next) {
        if (entry->filename == nullptr)
            continue;
        // The library reads the file when it writes the document; a
        // failure reaches its handlers and the next check.
        zpdf_addAttachment(doc, entry->filename, entry->description, entry->mimeType,
                           relationshipCode(entry->relationship));
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->log("\n==>ATT Filename=%s Description=%s", entry->filename,
                     entry->description != nullptr ? entry->description : "null");
    }
}
} // namespace

void zorPDFVisitor::addDocumentComments(_zpdf_doc* doc, zorDocument* document)
{
    if (doc == nullptr || document == nullptr)
        return;
    addComments(document, "Error! Unable to add document comment (%s), rc=%d",
                [doc](const char* text) { return zpdf_addDocumentComment(doc, text); });
}

void zorPDFVisitor::addPageComments(_zpdf_doc* doc, zorPage* page, int pageNumber)
{
    if (doc == nullptr || page == nullptr || pageNumber < 0)
        return;
    addComments(page, "Error! Unable to add page comment (%s), rc=%d",
                [doc, pageNumber](const char* text) { return zpdf_addPageComment(doc, text, pageNumber); });
}

int zorPDFVisitor::addDocumentAttachments(_zpdf_doc* doc, zorIni* ini)
{
    if (doc == nullptr || ini == nullptr)
        return -1;
    addAttachments(doc, ini->getPDFOutConfig()->getAttachmentsList());
    return 0;
}

int zorPDFVisitor::addDocumentAttachments(_zpdf_doc* doc, zorDocument* document)
{
    if (doc == nullptr || document == nullptr)
        return -1;
    addAttachments(doc, document->getAttachmentsList());
    return 0;
}

const char* zorPDFVisitor::getDecryptedPassword()
{
    zorPDFOutConfig* config = settings->getPDFOutConfig();
    if (config->getSignDecryptedPassword() != nullptr)
        return config->getSignDecryptedPassword();
    char* plain = config->getSignEncryptedPassword() != nullptr
                      ? velmora_decryptPassword(config->getSignEncryptedPassword())
                      : nullptr;
    // An empty text is no password either: the certificate would be tried
    // without one.
    if (plain != nullptr && *plain == '\0') {
        velmora_freePassword(plain);
        plain = nullptr;
    }
    if (plain == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::CRYPT_LIBRARY_ERROR, zorException::SEVERITY_ERROR,
                               true, "OpenSSL", "Password decryption failed.");
    // The settings keep (and later wipe) their own copy; this one is wiped
    // at once.
    config->setSignDecryptedPassword(plain);
    velmora_freePassword(plain);
    return config->getSignDecryptedPassword();
}

int zorPDFVisitor::signDocument()
{
    const char* password = getDecryptedPassword();
    ZPDFSign request = {};
    request.options[0] = 0;
    request.options[1] = 0;
    request.sigFlags = SIGNATURES_APPEND_ONLY;
    request.callerData = nullptr;
    request.contentsSize = 0;
    zorPDFOutConfig* config = settings->getPDFOutConfig();
    request.certificateFile = config->getSignCerficateFile();
    request.password = password;
    request.signerName = config->getSignName();
    request.reason = config->getSignReason();
    request.location = config->getSignLocation();
    int rc = zpdf_sign(pdfDoc, &request);
    checkLibraryCall("signDocument()->zpdf_sign()", rc);
    return rc;
}
