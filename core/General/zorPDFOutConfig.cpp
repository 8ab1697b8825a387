/*
 * Holds the PDF output options as owned C strings and turns them into usable values in two stages.
 * Named attributes first pass through one key table that trims and stores the raw text without
 * judging it. validateSelf, to be called after the last setting, then checks the signing data,
 * parses the attachment text into a list whose files must be readable, and splits the version into
 * numbers. Bad signing data or attachments end in an exception, while a bad version is only
 * reported and dropped. The quiet flag silences the stderr messages but not the log or the
 * exceptions.
 */
#include "zorPDFOutConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorPDFOutAttachment.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// The field is passed by reference because setMutator returns the pointer to keep. freeAll
// releases these texts with delete[], so they must come from new[].
void storeText(char*& field, const char* value) { field = zorUtils::setMutator(field, value, 1); }

// The order matters: the index here is the index into values in processAttachments, where entry 0
// is the mandatory file name and the four are passed on to addAttachment in this order.
const char* const kAttachmentKeys[4] = {"filename", "desc", "relation", "mime"};

} // namespace

// The pointers must be null before the body runs, since initialize starts by freeing whatever they
// hold.
zorPDFOutConfig::zorPDFOutConfig()
    : sign(false), signEncryptedPassword(nullptr), signCertificateFile(nullptr), signName(nullptr),
      signReason(nullptr), signLocation(nullptr), signDecryptedPassword(nullptr), quiet(false),
      attachments(nullptr), attachmentsList(nullptr), pageMode(nullptr), version(nullptr), majorVersion(-1),
      minorVersion(-1)
{
    initialize();
}

zorPDFOutConfig::~zorPDFOutConfig() { freeAll(); }

// Nulls each pointer after deleting it, so it can run again: initialize calls it to reset a used
// object and the destructor calls it once more.
void zorPDFOutConfig::freeAll()
{
    delete[] signEncryptedPassword;
    delete[] signCertificateFile;
    delete[] signName;
    delete[] signReason;
    delete[] signLocation;
    if (signDecryptedPassword != nullptr) {
        // Do not leave the plain password in freed memory.
        memset(signDecryptedPassword, 0, strlen(signDecryptedPassword));
        delete[] signDecryptedPassword;
    }
    delete[] attachments;
    delete attachmentsList;
    delete[] pageMode;
    delete[] version;
    signEncryptedPassword = signCertificateFile = signName = signReason = signLocation = nullptr;
    signDecryptedPassword = attachments = pageMode = version = nullptr;
    attachmentsList = nullptr;
}

void zorPDFOutConfig::initialize()
{
    freeAll();
    sign = false;
    quiet = false;
    majorVersion = -1;
    minorVersion = -1;
}

// Anything but "on" switches signing off, null, "yes" and "1" included.
void zorPDFOutConfig::setSign(const char* value) { sign = value != nullptr && strcasecmp(value, "on") == 0; }
void zorPDFOutConfig::setSignEncryptedPassword(const char* value) { storeText(signEncryptedPassword, value); }
void zorPDFOutConfig::setSignCerficateFile(const char* value) { storeText(signCertificateFile, value); }
void zorPDFOutConfig::setSignName(const char* value) { storeText(signName, value); }
void zorPDFOutConfig::setSignReason(const char* value) { storeText(signReason, value); }
void zorPDFOutConfig::setSignLocation(const char* value) { storeText(signLocation, value); }
void zorPDFOutConfig::setPageMode(const char* value) { storeText(pageMode, value); }
// Stores the text only; majorVersion and minorVersion are filled in when validateSelf accepts it.
void zorPDFOutConfig::setVersion(const char* value) { storeText(version, value); }

void zorPDFOutConfig::setSignDecryptedPassword(const char* value)
{
    // The plain password is wiped before its memory is freed; the new one is
    // copied first, as it may be the stored one.
    char* old = signDecryptedPassword;
    // Null is passed instead of the field so that the old buffer stays in this method's hands
    // until it has been overwritten. Going through storeText would give up that control.
    signDecryptedPassword = zorUtils::setMutator(nullptr, value, 1);
    if (old != nullptr)
        memset(old, 0, strlen(old));
    delete[] old;
}

void zorPDFOutConfig::setAttachments(const char* value)
{
    // The list was built from the previous text. Dropping it makes the next validateSelf parse and
    // check again, because that step is skipped while a list exists.
    storeText(attachments, value);
    delete attachmentsList;
    attachmentsList = nullptr;
}

const zorPDFOutConfig::Key* zorPDFOutConfig::findKey(const char* name)
{
    // A new key needs just a row here, as both attribute methods work through this table. A null
    // text member marks a switch instead of a stored string, and getAttribute then reports sign,
    // so a second switch would need more than a row.
    static const Key kKeys[] = {
        {"Sign", &zorPDFOutConfig::setSign, nullptr},
        {"SignPassword", &zorPDFOutConfig::setSignEncryptedPassword, &zorPDFOutConfig::signEncryptedPassword},
        {"SignCertificateFile", &zorPDFOutConfig::setSignCerficateFile, &zorPDFOutConfig::signCertificateFile},
        {"SignName", &zorPDFOutConfig::setSignName, &zorPDFOutConfig::signName},
        {"SignReason", &zorPDFOutConfig::setSignReason, &zorPDFOutConfig::signReason},
        {"SignLocation", &zorPDFOutConfig::setSignLocation, &zorPDFOutConfig::signLocation},
        {"Attachments", &zorPDFOutConfig::setAttachments, &zorPDFOutConfig::attachments},
        {"PageMode", &zorPDFOutConfig::setPageMode, &zorPDFOutConfig::pageMode},
        {"PDFVersion", &zorPDFOutConfig::setVersion, &zorPDFOutConfig::version},
    };
    if (name == nullptr)
        return nullptr;
    for (const Key& key : kKeys)
        if (strcasecmp(name, key.name) == 0)
            return &key;
    return nullptr;
}

int zorPDFOutConfig::setAttribute(const char* name, char* value, bool /*fromIni*/)
{
    // Trimming writes into the caller's buffer, so a string literal must not be passed. It comes
    // before the setter because setSign compares the whole text: " on " would otherwise count as
    // off.
    if (value != nullptr && name != nullptr)
        zorString::stripSpaces(value);
    const Key* key = findKey(name);
    if (key == nullptr)
        return -1;
    (this->*(key->set))(value);
    return 0;
}

const char* zorPDFOutConfig::getAttribute(const char* name) const
{
    const Key* key = findKey(name);
    if (key == nullptr)
        return nullptr;
    if (key->text == nullptr)
        return sign ? "on" : "off";
    // This is the object's own buffer, not a copy; it must not be freed and does not outlive the
    // next change of that key.
    return this->*(key->text);
}

// Exceptions are thrown as pointers, so a handler has to catch zorException*. The method never
// returns false; a plain return means the run can go on, even if the version was discarded.
bool zorPDFOutConfig::validateSelf(const char* iniFolder)
{
    // 1. Signing needs the password and an existing certificate file.
    if (sign) {
        if (signEncryptedPassword == nullptr || *signEncryptedPassword == '\0')
            throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER, zorException::SEVERITY_ERROR,
                                   true, "PDFOutput", "SignPassword", "null");
        if (signCertificateFile == nullptr || *signCertificateFile == '\0')
            throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER, zorException::SEVERITY_ERROR,
                                   true, "PDFOutput", "SignCertificateFile", "null");
        if (!zorUtils::isFileExists(signCertificateFile, nullptr))
            throw new zorException(__FILE__, __LINE__, zorException::FILE_NOT_FOUND, zorException::SEVERITY_ERROR,
                                   true, "PFX Certificate", signCertificateFile);
    }

    // 2. Attachments.
    if (attachments != nullptr && attachmentsList == nullptr) {
        char errorText[1024];
        // Stays empty when validateAttachments fails without giving a reason, as it does for a
        // null iniFolder; the exception then quotes the raw attachment text instead.
        errorText[0] = '\0';
        bool ok = processAttachments();
        if (ok && attachmentsList != nullptr)
            ok = validateAttachments(iniFolder, errorText, sizeof(errorText));
        if (!ok)
            throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER, zorException::SEVERITY_ERROR,
                                   true, "PDFOutput", "Attachments",
                                   errorText[0] != '\0' ? errorText : (attachments ? attachments : "null"));
    }

    // 3. to 6. The PDF version: "1.0" to "1.6"; anything else is dropped and
    // the output chooses the version itself.
    if (version == nullptr)
        return true;
    // Each refusal below fills in the reason and falls through to the warning, while the accepted
    // case returns early. The %.200s limit keeps a long version text from pushing the rest of the
    // message out of the buffer.
    char reason[256];
    reason[0] = '\0';
    const char* dot = strchr(version, '.');
    // Exactly one dot is required, so "14" and "1.4.1" are both refused here.
    if (dot == nullptr || zorString::getCharCount(version, '.') != 1) {
        snprintf(reason, sizeof(reason), "Missing '%c' separator", '.');
    } else if (dot == version) {
        snprintf(reason, sizeof(reason), "Version (%.200s) starts with '%c' separator", version, '.');
    } else {
        // The last argument is the index of the last character wanted: for "1.4" the dot is at 1,
        // so 0 is passed. A leading dot would make it -1, which is why that case is handled first.
        std::unique_ptr<char[]> major(zorString::extractString(version, 0, static_cast<int>(dot - version) - 1));
        const char* minor = dot + 1;
        if (!major || !zorUtils::isInt(major.get())) {
            snprintf(reason, sizeof(reason), "Major version is not number");
        } else if (atoi(major.get()) != 1) {
            snprintf(reason, sizeof(reason), "Invalid major version (%d)", atoi(major.get()));
        } else if (!zorUtils::isInt(minor)) {
            // "1.4" gives 1 and 4; "2.0" has already failed on the major number, and "1.7" fails
            // in the next test.
            snprintf(reason, sizeof(reason), "Minor version is not number");
        } else if (atoi(minor) < 0 || atoi(minor) > 6) {
            snprintf(reason, sizeof(reason), "Invalid minor version (%d)", atoi(minor));
        } else {
            majorVersion = 1;
            minorVersion = atoi(minor);
            return true;
        }
    }
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("Warning! Ignored invalid PDFVersion (%s). Reason: %s. Using the default (PDF version auto "
                     "determined on demand)",
                     version, reason);
    if (!quiet)
        fprintf(pSTDERR,
                "Warning! Ignored invalid PDFVersion (%s). Reason: %s. Using the default (PDF version auto determined "
                "on demand)\n",
                version, reason);
    // Freed only now because both warnings print it. With no text and -1 for both numbers, the
    // object looks as if no version had been set.
    delete[] version;
    version = nullptr;
    majorVersion = -1;
    minorVersion = -1;
    return true;
}

// Scans for {...} entries with a tolerant search instead of a JSON parser. An existing list is
// extended, not replaced, and the result is true even when no entry was found.
bool zorPDFOutConfig::processAttachments()
{
    if (attachments == nullptr)
        return false;
    if (attachmentsList == nullptr)
        attachmentsList = new _conf_pdfout_attachment_list;
    const char* p = attachments;
    while (*p != '\0') {
        if (*p != '{') {
            // "[", "]", ",", blanks and anything else between entries.
            ++p;
            continue;
        }
        const char* open = p;
        const char* close = strchr(open + 1, '}');
        if (close == nullptr) {
            if (!quiet)
                fprintf(pSTDERR, "Warning! Invalid entry (at %s) on attachments list\n", open + 1);
            // Scanning resumes just behind the brace. No closing brace is left in the text, so any
            // further opening brace is reported too.
            p = open + 1;
            continue;
        }
        // Fresh for each entry, so a key that is absent stays null instead of inheriting the value
        // of the entry before.
        std::unique_ptr<char[]> values[4];
        for (int k = 0; k < 4; ++k) {
            // The search runs to the end of the whole text, so a hit at or behind the closing
            // brace belongs to a later entry and is ignored. Keys may come in any order.
            const char* key = zorString::subString(open + 1, kAttachmentKeys[k], false);
            if (key == nullptr || key >= close)
                continue;
            const char* start = key + strlen(kAttachmentKeys[k]);
            // For "filename":"a.txt" this skips the quote, colon and quote after the key, and the
            // value runs up to the next quote. Without quotes it runs to the closing brace, so
            // {filename:a.txt,desc:x} yields "a.txt,desc:x" as the file name.
            while (start < close && (*start == ':' || *start == ' ' || *start == '"'))
                ++start;
            const char* end = start;
            while (end < close && *end != '"')
                ++end;
            size_t n = static_cast<size_t>(end - start);
            values[k].reset(new char[n + 1]);
            memcpy(values[k].get(), start, n);
            values[k][n] = '\0';
        }
        // An entry without a file name is left out silently. The buffers are freed at the end of
        // this pass, so the list cannot rely on them afterwards.
        if (values[0])
            attachmentsList->addAttachment(values[0].get(), values[1].get(), values[2].get(), values[3].get());
        p = close + 1;
    }
    return true;
}

bool zorPDFOutConfig::validateAttachments(const char* iniFolder, char* errorText, int errorSize)
{
    if (iniFolder == nullptr)
        return false;
    if (attachmentsList == nullptr)
        return true;
    // Stops at the first bad file, so later entries stay unchecked and their relative names
    // unchanged. FTP paths are accepted without a test.
    for (_conf_pdfout_attachment* a = attachmentsList->first; a != nullptr; a = a->next) {
        if (a->filename == nullptr || zorUtils::isFTPPath(a->filename))
            continue;
        std::unique_ptr<char[]> joined;
        const char* tested = a->filename;
        bool ok;
        if (zorUtils::isAbsolutePath(a->filename)) {
            ok = zorUtils::isFile(a->filename) && zorUtils::isReadable(a->filename);
        } else {
            size_t f = strlen(iniFolder);
            size_t n = strlen(a->filename);
            bool slash = f > 0 && iniFolder[f - 1] == '/';
            // Two extra bytes hold the slash and the terminator. For "/etc/ini" and "a.txt" that
            // is 8 + 5 + 2 = 15: the slash goes to index 8 and the name with its terminator fills
            // 9 to 14.
            joined.reset(new char[f + n + 2]);
            memcpy(joined.get(), iniFolder, f);
            size_t at = f;
            if (!slash)
                joined[at++] = '/';
            memcpy(joined.get() + at, a->filename, n + 1);
            if (!quiet)
                fprintf(pSTDERR, "Info: Relative attachment file (%s) made absolute with INI path (%s)\n",
                        a->filename, joined.get());
            tested = joined.get();
            ok = zorUtils::isFile(tested) && zorUtils::isReadable(tested);
            // The entry takes the joined path only once the file has passed, so later users of the
            // list need not know the INI folder.
            if (ok)
                a->setFilename(joined.get());
        }
        if (!ok) {
            if (!quiet)
                fprintf(pSTDERR, "Error! Attachment file (%s) does not exist or not readable\n", tested);
            // Written even when quiet is set, since validateSelf puts this text into its
            // exception.
            if (errorText != nullptr && errorSize > 0)
                snprintf(errorText, static_cast<size_t>(errorSize), "Attachment file (%s) does not exist or not readable",
                         tested);
            return false;
        }
    }
    return true;
}
