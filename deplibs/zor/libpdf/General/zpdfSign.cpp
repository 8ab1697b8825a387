// Signing: zpdf_sign adds an invisible signature field whose value
// dictionary is written with a blank /ByteRange and a /Contents placeholder
// of zeros; once the whole file is written its byte range is filled in and
// a detached PKCS#7 signature (SHA-512) over everything but the placeholder,
// made with the key and certificates of a PKCS#12 file, goes into it as
// hexadecimal digits.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include "zorLazyCrypto.h"

#include "zpdfForm.h"
#include "zpdfPrivate.h"

namespace {

// Works in three stages on one ZPDFSignature, which carries the state between them. The request is
// copied into it; writing the field sizes the placeholder and records where the two gaps lie; the
// finishing call, made once all bytes are out, patches those gaps in place. The same signing
// routine serves a trial over a single byte, to learn the size, and the real run over the output,
// with a callback supplying the data. The byte range must be patched before hashing, because its
// array lies inside the signed bytes.
const char* const signAllocationModule = ZPDF_FORM_ALLOCATION_MODULE;

// PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOSMIMECAP.
const int signFlags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOSMIMECAP;

// Room kept beyond the length of the trial signature: the real one differs
// by a few bytes (ECDSA values, DER lengths).
const uint32_t signatureMargin = 64;
// Capacity when neither the request, the certificate file nor a trial
// signature gives one.
const uint32_t defaultCapacity = 8192;
// Key derivations of a PKCS#12 file above this many iterations are refused:
// a damaged or hostile file could otherwise keep the signing busy for hours.
const int64_t maxIterations = 1000000;
// The signed ranges are read back from a file in pieces of this size.
const size_t readPiece = 1 << 20;

// The blanks after "/ByteRange" that the array is written into later.
const char byteRangeBlanks[] = "                                                               ";

void signAllocationFailure(const char* message)
{
    zpdfFormAllocationFailure(message);
}

bool emptyText(const char* text)
{
    return zpdfEmpty(text);
}

// The default provider and the legacy one, so that files protected with
// RC2 or 3DES (older tools, pkcs12 -legacy) still open. Once.
OSSL_PROVIDER* defaultProvider = nullptr;
// Stays null when it cannot be loaded; files that need only the default algorithms still open
// then.
OSSL_PROVIDER* legacyProvider = nullptr;

void loadProviders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading a provider by name turns off OpenSSL's automatic fallback to the default one, so
        // that has to be loaded by name too.
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        // A legacy provider that is not installed is no failure, and its entries must not show up
        // in a later report.
        ERR_clear_error();
        // Released before OpenSSL's own clean-up, which runs after this.
        std::atexit([] {
            if (legacyProvider != nullptr)
                OSSL_PROVIDER_unload(legacyProvider);
            if (defaultProvider != nullptr)
                OSSL_PROVIDER_unload(defaultProvider);
        });
    });
}

// OpenSSL's error queue as text (emptied); "" when it holds nothing.
std::string sslErrors()
{
    std::string text;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr)
        return text;
    ERR_print_errors(bio);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied before it is freed.
    if (data != nullptr && length > 0)
        text.assign(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

// Reports of one signing attempt; a trial attempt keeps quiet and leaves
// the reporting to the real one.
struct Reporter {
    _zpdf_doc* doc;
    bool quiet;

    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

void Reporter::operator()(const char* format, ...) const
{
    if (quiet)
        return;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the formatting pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // One element more than the length for the terminating zero; an empty or failed format leaves
    // an empty text.
    std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    // Passed as an argument and not as the format, so a percent sign in a file name or an OpenSSL
    // message is printed as it stands.
    zpdf_Error(doc, 1, ZPDF_MODULE, "%s", text.data());
}

// ------------------------------------------------------- PKCS#12 files

struct KeyMaterial {
    // All three are owned here once PKCS12_parse has filled them in. Copying is deleted because
    // two owners would free the same objects twice.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;

    KeyMaterial() = default;
    KeyMaterial(const KeyMaterial&) = delete;
    KeyMaterial& operator=(const KeyMaterial&) = delete;
    ~KeyMaterial()
    {
        // Frees the certificates together with the stack that holds them.
        if (chain != nullptr)
            sk_X509_pop_free(chain, X509_free);
        // Both calls accept null, so a parse that failed needs no special handling.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// An absent count passes. A count too large for 64 bits fails the conversion and is refused like
// one above the limit: 1000000 passes, 1000001 does not.
bool iterationsAcceptable(const ASN1_INTEGER* iterations)
{
    int64_t value = 0;
    return iterations == nullptr || (ASN1_INTEGER_get_int64(&value, iterations) == 1 && value <= maxIterations);
}

// The iteration count of a password-based encryption algorithm (PKCS#12
// PBE or PBES2 with PBKDF2) within the limit.
bool algorithmAcceptable(const X509_ALGOR* algorithm)
{
    if (algorithm == nullptr)
        return true;
    const ASN1_OBJECT* oid = nullptr;
    int type = 0;
    const void* parameter = nullptr;
    X509_ALGOR_get0(&oid, &type, &parameter, algorithm);
    // The counts read below sit in a parameter sequence; without one there is nothing to compare.
    if (type != V_ASN1_SEQUENCE || parameter == nullptr)
        return true;
    const ASN1_TYPE* asn = algorithm->parameter;
    bool ok = true;
    // PBES2 keeps the count one level deeper, in the parameter of its key derivation function,
    // while the PKCS#12 schemes have it directly in their own parameter.
    if (OBJ_obj2nid(oid) == NID_pbes2) {
        auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), asn));
        if (pbe2 != nullptr && pbe2->keyfunc != nullptr && OBJ_obj2nid(pbe2->keyfunc->algorithm) == NID_id_pbkdf2 &&
            pbe2->keyfunc->parameter != nullptr && pbe2->keyfunc->parameter->type == V_ASN1_SEQUENCE) {
            // Unpacking creates a separate structure, which must be freed here; the one it was
            // read from stays with the bag.
            auto* kdf = static_cast<PBKDF2PARAM*>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter));
            ok = kdf == nullptr || iterationsAcceptable(kdf->iter);
            PBKDF2PARAM_free(kdf);
        }
        PBE2PARAM_free(pbe2);
    } else {
        auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), asn));
        ok = pbe == nullptr || iterationsAcceptable(pbe->iter);
        PBEPARAM_free(pbe);
    }
    return ok;
}

// Checks the bags of one safe and calls itself for safes nested inside. The outermost call passes
// depth 0, so depths 0 to 8 are examined and a safe at depth 9 refuses the whole file, which
// bounds the recursion.
bool bagsAcceptable(const STACK_OF(PKCS12_SAFEBAG)* bags, int depth)
{
    if (depth > 8)
        return false;
    // The count of a null stack is -1, so the loop does not run and the result is true.
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int nid = PKCS12_SAFEBAG_get_nid(bag);
        if (nid == NID_pkcs8ShroudedKeyBag) {
            const X509_ALGOR* algorithm = nullptr;
            // The algorithm is lent by the bag and must not be freed.
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
            if (!algorithmAcceptable(algorithm))
                return false;
        } else if (nid == NID_safeContentsBag && !bagsAcceptable(PKCS12_SAFEBAG_get0_safes(bag), depth + 1)) {
            return false;
        }
    }
    return true;
}

// Every key derivation the parse would run (the MAC, the encrypted safes,
// the shrouded keys) within the iteration limit.
bool derivationsAcceptable(PKCS12* p12, const char* password)
{
    // Stays null when the file has no MAC, which the check accepts.
    const ASN1_INTEGER* macIterations = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIterations, p12);
    if (!iterationsAcceptable(macIterations))
        return false;
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
    if (safes == nullptr)
        return true; // the parse reports the damage
    bool ok = true;
    // A refusal ends the loop through ok, not by a return, so that the bags and the safes are
    // still freed below.
    for (int i = 0; ok && i < sk_PKCS7_num(safes); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        if (PKCS7_type_is_data(safe)) {
            bags = PKCS12_unpack_p7data(safe);
        } else if (PKCS7_type_is_encrypted(safe)) {
            const PKCS7_ENC_CONTENT* content =
                safe->d.encrypted != nullptr ? safe->d.encrypted->enc_data : nullptr;
            // Has to come before the safe is unpacked: decrypting it already runs the derivation
            // whose count is being limited.
            ok = content == nullptr || algorithmAcceptable(content->algorithm);
            // The bags of an encrypted safe can be seen only after decryption, hence the password.
            // Shrouded keys inside are just inspected, not decrypted.
            if (ok)
                bags = PKCS12_unpack_p7encdata(safe, password, static_cast<int>(std::strlen(password)));
        }
        if (ok && bags != nullptr)
            ok = bagsAcceptable(bags, 0);
        // Accepts null, which is what remains for a refused safe, one of another type or one that
        // could not be decrypted.
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    // A wrong password leaves entries from the unpacking. They are dropped because PKCS12_parse
    // meets the same failure and its caller reports it.
    ERR_clear_error();
    return ok;
}

// Returns a container that the caller must free, or null after a report.
PKCS12* loadPKCS12(const Reporter& report, const ZPDFSignature* sig)
{
    if (emptyText(sig->certificateFile)) {
        report("Certificate filename is NULL or empty in Signature structure");
        return nullptr;
    }
    // The "e" asks the C library for close-on-exec, so that a child process does not inherit the
    // open certificate file.
    FILE* file = std::fopen(sig->certificateFile, "rbe");
    if (file == nullptr) {
        report("Cannot open file for reading. FileName: %s. Error:%s", sig->certificateFile, std::strerror(errno));
        return nullptr;
    }
    // Empties the queue first, so that the report below shows only what this load raised.
    ERR_clear_error();
    PKCS12* p12 = d2i_PKCS12_fp(file, nullptr);
    std::fclose(file);
    if (p12 == nullptr) {
        const std::string errors = sslErrors();
        report("Error while loading PKCS#12 file. FileName: %s. Error:1000%s", sig->certificateFile, errors.c_str());
    }
    return p12;
}

// Fills keys from the container, which stays the caller's. True means that both a key and its
// certificate are there; the chain may still be null.
bool parsePKCS12(const Reporter& report, const ZPDFSignature* sig, PKCS12* p12, KeyMaterial& keys)
{
    if (emptyText(sig->password)) {
        report("Certificate password is NULL or empty in Signature structure");
        return false;
    }
    // Must precede PKCS12_parse, which runs the derivations itself.
    if (!derivationsAcceptable(p12, sig->password)) {
        report("Error while loading PKCS#12 file. FileName: %s. Error:1000%s", sig->certificateFile,
               "key derivation of more than 1000000 iterations refused");
        return false;
    }
    ERR_clear_error();
    if (PKCS12_parse(p12, sig->password, &keys.key, &keys.cert, &keys.chain) != 1) {
        const std::string errors = sslErrors();
        report("Error while parsing PKCS#12 file, ensure correct password is given. FileName: %s. SSL Error Msg:1024%s",
               sig->certificateFile, errors.c_str());
        return false;
    }
    // A file without a key would give a signature without a signer, which
    // no reader accepts.
    if (keys.key == nullptr || keys.cert == nullptr) {
        report("PKCS#12 file holds no private key with its certificate. FileName: %s", sig->certificateFile);
        return false;
    }
    return true;
}

// The data to sign, written into the digesting BIO; false when it cannot be
// read (reported).
using Feeder = std::function<bool(BIO*)>;

// The detached signed data over what the feeder writes.
PKCS7* signedData(KeyMaterial& keys, const Feeder& feed)
{
    // Freed on failure below; on success it passes to the caller.
    PKCS7* p7 = PKCS7_new();
    if (p7 == nullptr) {
        ERR_raise(ERR_LIB_PKCS7, ERR_R_MALLOC_FAILURE);
        return nullptr;
    }
    bool ok = PKCS7_set_type(p7, NID_pkcs7_signed) == 1 && PKCS7_content_new(p7, NID_pkcs7_data) == 1;
    if (ok && keys.key != nullptr &&
        PKCS7_sign_add_signer(p7, keys.cert, keys.key, EVP_sha512(), signFlags) == nullptr) {
        ERR_raise(ERR_LIB_PKCS7, PKCS7_R_PKCS7_ADD_SIGNER_ERROR);
        ok = false;
    }
    // A file without further certificates gives a null chain and no passes. The signer's own
    // certificate is already in, added along with the signer.
    for (int i = 0; ok && i < sk_X509_num(keys.chain); ++i)
        ok = PKCS7_add_certificate(p7, sk_X509_value(keys.chain, i)) == 1;
    // Must be set before PKCS7_dataInit, which then puts a null sink under the digest: the data is
    // hashed but not kept in the structure.
    ok = ok && PKCS7_ctrl(p7, PKCS7_OP_SET_DETACHED_SIGNATURE, 1, nullptr) == 1;
    // What PKCS7_final does with a memory BIO, with the data streamed in
    // pieces instead of held in one buffer.
    BIO* digest = ok ? PKCS7_dataInit(p7, nullptr) : nullptr;
    // The order is fixed: all data in, flushed, and only then the digest taken and signed. A
    // feeder that returns false stops the chain, so no signature is made over part of the data.
    ok = digest != nullptr && feed(digest) && BIO_flush(digest) == 1 && PKCS7_dataFinal(p7, digest) == 1;
    BIO_free_all(digest);
    if (!ok) {
        PKCS7_free(p7);
        return nullptr;
    }
    return p7;
}

// BIO_write takes its length as an int, so a 64-bit length is cut into pieces of at most 1 GiB:
// 2.5 GiB goes out as 1, 1 and 0.5. A short write counts as failure.
bool writeAll(BIO* into, const unsigned char* data, uint64_t length)
{
    while (length > 0) {
        const int piece = static_cast<int>(std::min<uint64_t>(length, 1u << 30));
        if (BIO_write(into, data, piece) != piece)
            return false;
        data += piece;
        length -= static_cast<uint64_t>(piece);
    }
    return true;
}

// The DER signature over the fed data; empty when a step fails (reported).
std::vector<unsigned char> signature(const Reporter& report, const ZPDFSignature* sig, const Feeder& feed)
{
    std::vector<unsigned char> der;
    // Needed before the parse, whose ciphers may come from the legacy provider.
    loadProviders();
    PKCS12* p12 = loadPKCS12(report, sig);
    if (p12 == nullptr)
        return der;
    KeyMaterial keys;
    const bool parsed = parsePKCS12(report, sig, p12, keys);
    // The parsed key and certificates are objects of their own, so the container can go before
    // signing; keys frees them on every return from here on.
    PKCS12_free(p12);
    if (!parsed)
        return der;
    ERR_clear_error();
    PKCS7* p7 = signedData(keys, feed);
    if (p7 == nullptr) {
        const std::string errors = sslErrors();
        report("Error while creating PKCS#7 object. Error:1024%s", errors.c_str());
        return der;
    }
    // With a null target this only measures the encoding.
    const int length = i2d_PKCS7(p7, nullptr);
    if (length <= 0) {
        const std::string errors = sslErrors();
        report("Error while getting length of PKCS#7 Object in DER encoding. Error:1024%s", errors.c_str());
    } else {
        der.resize(static_cast<size_t>(length));
        // i2d_PKCS7 moves the pointer it is given past the written bytes, so it gets a separate
        // variable.
        unsigned char* out = der.data();
        // Any length but the measured one gives an empty result, which both callers take as no
        // signature.
        if (i2d_PKCS7(p7, &out) != length)
            der.clear();
    }
    PKCS7_free(p7);
    return der;
}

// ------------------------------------------------- reading the output back

// length bytes of the output from offset into the BIO, in pieces, straight
// from the memory stream or the file (whose position is kept).
bool feedOutput(_zpdf_doc* doc, BIO* into, uint64_t offset, uint64_t length)
{
    // An empty range succeeds even when there is no stream or file to read.
    if (length == 0)
        return true;
    if (doc->outputToMemory)
        return doc->outputStream != nullptr && writeAll(into, doc->outputStream->buffer + offset, length);
    FILE* f = doc->outputFile;
    // The position is remembered because the reading below moves the document's own file handle.
    const off_t back = f != nullptr ? ftello(f) : -1;
    // Seeking also writes out buffered output, and C requires such a call between writing to a
    // stream and reading from it.
    if (f == nullptr || back < 0 || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Error while reading data from output file to fill byte range buffer used for signing PDF. "
                   "Unable set file position at offset \"%d\".  Error:%s",
                   static_cast<int>(offset), std::strerror(f == nullptr ? EBADF : errno));
        return false;
    }
    // At most 1 MiB, and no more than the range itself, so memory stays bounded however large the
    // file is.
    std::vector<unsigned char> piece(static_cast<size_t>(std::min<uint64_t>(length, readPiece)));
    bool ok = true;
    while (ok && length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, piece.size()));
        const size_t got = std::fread(piece.data(), 1, want, f);
        if (got != want) {
            // A short read without a stream error means the file ended before the range did. errno
            // says nothing in that case, so EIO is reported instead.
            zpdf_Error(doc, 1, ZPDF_MODULE,
                       "Error while reading data from output file to fill byte range buffer used for signing PDF. "
                       "Error:%s",
                       std::strerror(std::ferror(f) ? errno : EIO));
            ok = false;
        } else {
            ok = writeAll(into, piece.data(), got);
            length -= got;
        }
    }
    // Done after a failed read too, so that the caller finds the file where it left it.
    fseeko(f, back, SEEK_SET);
    return ok;
}

// The signature's capacity before its placeholder is written: the largest
// of what was asked, the certificate file's size and a trial signature with
// some room; never 0.
uint32_t capacityFor(_zpdf_doc* doc, const ZPDFSignature* sig)
{
    // createSignatureValueDict has already raised this value to the size of the certificate file.
    uint32_t capacity = sig->contentsSize;
    if (!emptyText(sig->certificateFile) && !emptyText(sig->password)) {
        // One byte is enough: the detached signature holds a digest of the data, so its length
        // does not grow with the data.
        const unsigned char probe = 0;
        const std::vector<unsigned char> trial =
            signature(Reporter{doc, true}, sig, [&](BIO* into) { return writeAll(into, &probe, 1); });
        // A failed trial is not an error here; the real attempt runs into the same problem and
        // reports it.
        ERR_clear_error();
        // A trial of 1900 bytes asks for 1964: a request of 1000 is raised to that, one of 5000
        // stays.
        if (!trial.empty())
            capacity = std::max<uint32_t>(capacity, static_cast<uint32_t>(trial.size()) + signatureMargin);
    }
    return capacity != 0 ? capacity : defaultCapacity;
}

// ------------------------------------------------------------- writing

int64_t writeValueDictionary(_zpdf_doc* doc, _zpdf_signature_field* field)
{
    ZPDFSignature* sig = field->signature;
    const int number = field->base.valueObject;
    // Stored back because the finishing call computes the end of the placeholder from the same
    // number.
    sig->contentsSize = capacityFor(doc, sig);
    std::string placeholder;
    try {
        // Two characters per byte, with the brackets replacing the first and last. A capacity of
        // 8192 gives 16384 characters, of which 16382 are digits, enough for 8191 bytes. The
        // capacity is never 0, so both ends exist.
        placeholder.assign(2 * static_cast<size_t>(sig->contentsSize), '0');
    } catch (const std::bad_alloc&) {
        signAllocationFailure("Unable to allocate memory for dummy contents element while creating signature field");
        return -1;
    }
    placeholder.front() = '<';
    placeholder.back() = '>';
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    zpdfPrintf(doc, "<< /Type /Sig /Filter /%s /SubFilter /%s\n", sig->filter, sig->subFilter);
    // "/ByteRange" has 10 characters, so this is the position right behind the key. It is taken
    // before the write, which moves bytesWritten.
    sig->byteRangeOffset = static_cast<int64_t>(doc->bytesWritten) + 10;
    zpdfPrintf(doc, "/ByteRange %s\n", byteRangeBlanks);
    // "/Contents" has 9 characters, so this is the position of the opening bracket. Nothing may be
    // written between the key and the placeholder, or the offset would be wrong.
    sig->contentsOffset = doc->bytesWritten + 9;
    _zpdf_pdfWrite(doc, "/Contents");
    _zpdf_pdfBinaryWrite(doc, placeholder.data(), placeholder.size());
    if (!emptyText(sig->signerName))
        zpdfWriteKeyString(doc, "/Name", sig->signerName, number);
    char stamp[20];
    char date[32];
    std::snprintf(date, sizeof date, "D:%sZ", _zpdf_time_generateTimeStamp(std::time(nullptr), 0, stamp));
    zpdfWriteKeyString(doc, "/M", date, number);
    if (!emptyText(sig->reason))
        zpdfWriteKeyString(doc, "/Reason", sig->reason, number);
    if (!emptyText(sig->location))
        zpdfWriteKeyString(doc, "/Location", sig->location, number);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    // The position after the object doubles as the success value; negative results mean failure.
    return static_cast<int64_t>(doc->bytesWritten);
}

int64_t writeWidget(_zpdf_doc* doc, _zpdf_signature_field* field)
{
    _zpdf_field* f = &field->base;
    if (f->annotInfo == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Annotation of Sinature field instanace is null while writing signature field to PDF document");
        return -1;
    }
    char* normal = nullptr;
    // Made before the first write, so a failure here leaves no half-written object in the output.
    // Without appearances the /AP entry is left out.
    if (f->appearanceInfo != nullptr) {
        normal = _zpdf_acroform_field_createASRef(f->appearanceInfo->normal.first, f->appearanceInfo->normal.count);
        if (normal == nullptr)
            return -1;
    }
    {
        // The braces end the life of this object before the entries that follow are written.
        zpdfLiteralStrings literal(doc);
        zpdfWriteWidgetHead(doc, f);
        zpdfWriteDefaultAppearance(doc, f);
    }
    if (normal != nullptr)
        zpdfPrintf(doc, "/AP<</N%s>>\n", normal);
    std::free(normal);
    // A field without a value object gets no /V and so stays unsigned.
    if (f->valueObject > 0)
        zpdfPrintf(doc, "/V %d 0 R\n", f->valueObject);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

// ------------------------------------------------------------ the request

ZPDFSignature* createSignatureValueDict(const ZPDFSign* request)
{
    // Zeroed, so that texts not yet copied are null when a failed copy releases the structure.
    auto* sig = static_cast<ZPDFSignature*>(std::calloc(1, sizeof(ZPDFSignature)));
    if (sig == nullptr) {
        signAllocationFailure("Unable to create signature value dictionary");
        return nullptr;
    }
    sig->filter = "Adobe.PPKLite";
    sig->subFilter = "adbe.pkcs7.detached";
    // One row for each text of the request: its source, its target and the message for a failed
    // copy. A null source is skipped and leaves its target null.
    const struct {
        const char* from;
        char** to;
        const char* failure;
    } texts[] = {
        {request->signerName, &sig->signerName, "Unable to allocate memory for name string while creating signature field"},
        {request->reason, &sig->reason, "Unable to allocate memory for reason string while creating signature field"},
        {request->location, &sig->location, "Unable to allocate memory for location string while creating signature field"},
        {request->certificateFile, &sig->certificateFile,
         "Unable to allocate memory for certificate file name string while creating signature field"},
        {request->password, &sig->password, "Unable to allocate memory for Private key string while creating signature field"},
    };
    for (const auto& t : texts) {
        if (t.from == nullptr)
            continue;
        *t.to = zpdfCopy(t.from);
        if (*t.to == nullptr) {
            signAllocationFailure(t.failure);
            _zpdf_acroform_releaseSignatureDict(sig);
            return nullptr;
        }
    }
    sig->contentsSize = request->contentsSize;
    sig->callerData = request->callerData;
    if (request->certificateFile != nullptr) {
        // The size of the certificate file is a first estimate of the room needed. Limiting it to
        // a quarter of the 32-bit range, about 1 GiB, keeps the cast from wrapping.
        const uint64_t size = _zpdf_getPrivateFileSize(request->certificateFile);
        sig->contentsSize = std::max<uint32_t>(sig->contentsSize, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX / 4)));
    }
    return sig;
}

// The invisible field of a request on page 1, with its one empty appearance;
// null when it cannot be made (reported; nothing stays in the form).
_zpdf_signature_field* createWidgetAnnot(_zpdf_doc* doc, const ZPDFSign* request)
{
    // Zeroed first, so the members not set below are 0 or null.
    _zpdf_signature_field_input input{};
    input.name = request->signerName;
    input.fontName = "Helvetica";
    input.color = 0xFF0000;
    input.fontSize = 10.0f;
    input.fieldFlags = 1;    // read-only
    input.annotFlags = 132;  // print, locked
    // Without a plot domain the rectangle is the point 0 0 either way; the
    // raw variant spares the report of the missing domain.
    const int result = doc->currentPlotDomain != nullptr ? zpdf_acroform_addSignatureField(doc, 1, &input)
                                                          : zpdf_acroform_rawAddSignatureField(doc, 1, &input);
    if (result < 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Error while creating widget annotation field for signing the pdf. ErrorCode:%d",
                   result);
        return nullptr;
    }
    _zpdf_acroform* form = doc->acroform;
    // Relies on the add call having put the new field at the end of the list.
    _zpdf_signature_field* field = form->last->signature;
    field->base.appearanceInfo =
        static_cast<_zpdf_appearance_info*>(std::calloc(1, sizeof(_zpdf_appearance_info)));
    // Stays null if either allocation fails, so the one test below covers both.
    _zpdf_appearance* blank = nullptr;
    if (field->base.appearanceInfo == nullptr)
        signAllocationFailure("Unable to allocate appearance info while creating Signature field for PDF Signing");
    else if ((blank = zpdfNewAppearance(nullptr, nullptr)) == nullptr)
        signAllocationFailure("Unable to allocate appearance while creating Signature field for PDF Signing");
    if (blank == nullptr) {
        // The field goes again: a half-made one must not be written.
        _zpdf_field_info* last = form->last;
        // Walks the pointers that lead to the nodes, so the first node needs no special case. With
        // A, B and the new field, last becomes B and B's next becomes null; with the new field
        // alone, first and last both become null.
        _zpdf_field_info** link = &form->first;
        form->last = nullptr;
        while (*link != last) {
            form->last = *link;
            link = &(*link)->next;
        }
        *link = nullptr;
        --form->fieldCount;
        zpdfReleaseFieldNode(last);
        return nullptr;
    }
    zpdfAppendAppearance(&field->base.appearanceInfo->normal, blank);
    return field;
}

} // namespace

// Writes the value dictionary if a signature is attached, then the widget, then the appearances,
// and stops with -1 at the first failure. On success the result is the number of bytes written to
// the document so far.
int64_t _zpdf_acroform_field_writeSignature(_zpdf_doc* doc, _zpdf_signature_field* field)
{
    if (field == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Text Field instance parameter passed to write acroform signature field is null");
        return -1;
    }
    int64_t result = 0;
    if (field->signature != nullptr && (result = writeValueDictionary(doc, field)) < 0)
        return -1;
    if ((result = writeWidget(doc, field)) < 0)
        return -1;
    if (field->base.appearanceInfo != nullptr &&
        _zpdf_acroform_field_writeAppearanceDictionary(doc, field->base.appearanceInfo, zpdfWidgetWidth(&field->base),
                                                       zpdfWidgetHeight(&field->base)) < 0)
        return -1;
    return static_cast<int64_t>(doc->bytesWritten);
}

// True once a signature is attached and its value object has a number. Until then there is nothing
// to patch.
bool zpdfSignaturePending(const _zpdf_doc* doc)
{
    return doc != nullptr && doc->acroform != nullptr && doc->acroform->signatureField != nullptr &&
           doc->acroform->signatureField->signature != nullptr && doc->acroform->signatureField->base.valueObject > 0;
}

// To be called after the last byte is written, because the current length is taken as the end of
// the file and everything up to it is signed. Returns -1 when no signature is pending as well as
// on failure.
int _zpdf_sign_generateAndAddSignature(_zpdf_doc* doc)
{
    if (!zpdfSignaturePending(doc))
        return -1;
    ZPDFSignature* sig = doc->acroform->signatureField->signature;
    int result = -1;
    // Start and length of the placeholder, brackets included; the signed ranges lie on either side
    // of it.
    const uint64_t c = sig->contentsOffset;
    const uint64_t s = 2 * static_cast<uint64_t>(sig->contentsSize);
    const uint64_t length = doc->bytesWritten;
    if (doc->useStdout) {
        // Standard output cannot be positioned: nothing can be patched.
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Error while setting file position at offset \"%d\" to overwrite data on output file. Error:%s",
                   static_cast<int>(sig->byteRangeOffset), std::strerror(ESPIPE));
    } else if (c == 0 || c + s > length || length > static_cast<uint64_t>(INT32_MAX)) {
        // An offset of 0 means the placeholder was never written, and it must lie wholly inside
        // the output. The limit on the length keeps the int values of the byte range from
        // overflowing.
        zpdf_Error(doc, 1, ZPDF_MODULE, "The signature of a PDF file of %llu bytes cannot be completed",
                   static_cast<unsigned long long>(length));
    } else {
        char range[80];
        // With the placeholder at 1000, a capacity of 8192 and a file of 20000 bytes this gives [0
        // 1000 17384 2616].
        const int n = std::snprintf(range, sizeof range, "[%d %d %d %d]", 0, static_cast<int>(c),
                                    static_cast<int>(c + s), static_cast<int>(length - (c + s)));
        // n leaves out the terminating zero, and the unused blanks remain behind the array as
        // white space.
        if (_zpdf_pdfOverwrite(doc, static_cast<uint64_t>(sig->byteRangeOffset),
                               reinterpret_cast<const unsigned char*>(range), n) == 0) {
            const std::vector<unsigned char> der =
                signature(Reporter{doc, false}, sig, [&](BIO* into) {
                    // Feeds the two ranges in file order, exactly as the array just written names
                    // them, so a reader hashes the same bytes.
                    return feedOutput(doc, into, 0, c) && feedOutput(doc, into, c + s, length - (c + s));
                });
            if (der.empty()) {
                // reported
            } else if (der.size() > sig->contentsSize - 1) {
                // The brackets take the room of one byte, hence the capacity less 1. The
                // placeholder stays as it was.
                zpdf_Error(doc, 1, ZPDF_MODULE,
                           "PKCS#7 signature of %d bytes does not fit the %u bytes reserved for it; PDF not signed",
                           static_cast<int>(der.size()), sig->contentsSize - 1);
            } else {
                // Starts behind the opening bracket. Digits left over stay zeros after the
                // signature, whose DER encoding carries its own length.
                result = _zpdf_pdfOverwriteHexString(doc, c + 1, der.data(), static_cast<int>(der.size()));
            }
        }
    }
    // The password has served its one purpose.
    if (sig->password != nullptr) {
        // Overwritten before it is freed, so the text does not linger in released memory. This
        // happens after a failure too; another attempt at the same signature then stops at the
        // missing password.
        zpdfWipe(sig->password, std::strlen(sig->password));
        std::free(sig->password);
        sig->password = nullptr;
    }
    return result;
}

// Only prepares the signature: 0 means that the field and its data are in place, while the
// certificate file is first opened for its key when the field is written.
extern "C" int zpdf_sign(_zpdf_doc* doc, const ZPDFSign* request)
{
    if (doc == nullptr) {
        // Without a document there is nothing to attach the report to, so it goes to the global
        // handler.
        zpdf_GlobalError(-99, signAllocationModule, "zpdf_sign: NULL PDF document handle");
        return -1;
    }
    if (request == nullptr) {
        zpdf_GlobalError(-99, signAllocationModule, "zpdf_sign: NULL ZPDFSign input parameter");
        return -1;
    }
    _zpdf_signature_field* field = createWidgetAnnot(doc, request);
    if (field == nullptr)
        return -1;
    ZPDFSignature* sig = createSignatureValueDict(request);
    if (sig == nullptr)
        return -1;
    field->signature = sig;
    doc->acroform->sigFlags = request->sigFlags;
    // zpdfSignaturePending and the finishing call find the signature through this pointer, so it
    // is set only after everything before it has succeeded.
    doc->acroform->signatureField = field;
    return 0;
}
