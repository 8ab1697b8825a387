// Version, release and single-option functions of the exported interface.

#include "velmora.h"
#include "velmoraFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <gd.h>
#include <openssl/crypto.h>
#include "zorLazyCrypto.h"
#include <ossp/uuid.h>

#include "zorBarcodeProcessor.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImgProcessor.h"
#include "zorIni.h"
#include "zorPERLEngine.h"
#include "zorUtils.h"
#include "zorXPDF.h"
#include "vmrsfState.h"
#include "zpdflib.h"

// Reports the library's version, its release numbers and the versions of the components it uses,
// and reads or sets single options. The component list is put together by small append helpers,
// one line per component, and kept in a static string for later calls. The version functions
// return text that stays the library's, so callers must not free it. The two option functions work
// on the process-wide option model and turn whatever is thrown into a plain failure value.
#define VMR_BUILD_VERSION "5.0.51"
#define VMR_BUILT_FOR "[Built for Linux 64-bit on " __DATE__ " at " __TIME__ "]"

// The compiler's date ("Dec  4 2019") and time ("12:08:33") of this file are
// the library's build date and time.
const char sVelmora_Version[] = "Velmora v" VMR_BUILD_VERSION " " VMR_BUILT_FOR;
const char sVelmoraSDK_Version[] = "Velmora SDK v" VMR_BUILD_VERSION " " VMR_BUILT_FOR;
const char* pcVersionString = sVelmoraSDK_Version;

namespace
{

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments from the third on against the format.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends one printf-formatted line, whatever its length.
void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring the length uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        // vsnprintf also writes a terminating null: a line of 10 characters needs 11 bytes, and
        // the resize then drops the extra one.
        std::string line(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(&line[0], line.size(), format, again);
        line.resize(static_cast<size_t>(n));
        out += line;
    }
    // Stands outside the condition because the copy must be ended even when nothing was formatted.
    va_end(again);
}

void appendComponent(std::string& out, const char* name, const char* version)
{
    // Names are padded to 36 columns so that the colons line up; a longer name is not cut. A null
    // version leaves a bare "V".
    appendf(out, "%-36s: V%s\n", name, version != nullptr ? version : "");
}

void appendFreeType(std::string& out)
{
    FT_Library library = nullptr;
    // A failed start leaves the FreeType line out, and there is no handle to release.
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    const char* engine = "";
    switch (FT_Get_TrueType_Engine_Type(library)) {
    case FT_TRUETYPE_ENGINE_TYPE_NONE:
        engine = " (Truetype Engine: No Bytecode Interpreter)";
        break;
    case FT_TRUETYPE_ENGINE_TYPE_UNPATENTED:
        engine = " (Truetype Engine: Unpatented Bytecode Interpreter)";
        break;
    case FT_TRUETYPE_ENGINE_TYPE_PATENTED:
        engine = " (Truetype Engine: Patented Bytecode Interpreter)";
        break;
    // An engine type not listed here adds no remark to the version.
    default:
        break;
    }
    appendf(out, "%-36s: V%d.%d.%d%s\n", "Freetype Library", major, minor, patch, engine);
    FT_Done_FreeType(library);
}

// uuid_version() is 0xMNNPP-like: the last two hexadecimal digits are the
// patch level, the two before the skipped digit the minor number, the rest
// the major number.
void appendUuid(std::string& out)
{
    char hex[32];
    snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(uuid_version()));
    std::string digits = hex;
    size_t n = digits.size();
    auto part = [&](size_t from, size_t count) -> long {
        if (from >= n)
            return 0;
        return static_cast<long>(zorUtils::strToHex(digits.substr(from, count).c_str()));
    };
    // The groups are counted from the right, so the major number may have any width. "106203" has
    // six digits: major "1", minor "06", the "2" skipped, patch "03". With five digits the major
    // number is 0, with fewer the minor number is 0 too.
    long major = n > 5 ? part(0, n - 5) : 0;
    long minor = n >= 5 ? part(n - 5, 2) : 0;
    long patch = n >= 2 ? part(n - 2, 2) : 0;
    appendf(out, "%-36s: V%ld.%ld.%ld\n", "UUID Library", major, minor, patch);
}

// The second word of OpenSSL's version text ("OpenSSL 3.0.x 1 Jan 2024").
void appendOpenssl(std::string& out)
{
    std::string text = OpenSSL_version(OPENSSL_VERSION);
    size_t start = text.find(' ');
    std::string number;
    if (start != std::string::npos) {
        // In "OpenSSL 3.0.2 15 Mar 2022" the word starts at 8 and the next space is at 13, giving
        // five characters. Without a later space, find returns npos and substr takes the rest of
        // the text.
        start = text.find_first_not_of(' ', start);
        if (start != std::string::npos)
            number = text.substr(start, text.find(' ', start) - start);
    }
    appendComponent(out, "OpenSSL Library", number.c_str());
}

} // namespace

extern "C" const char* velmora_getVersion(void)
{
    return pcVersionString;
}

extern "C" const char* velmora_getVersionAll(void)
{
    // Built on the first call and kept: a later change of the current
    // version text does not change it.
    static std::string all;
    // Once filled, the string is not changed again, so pointers handed out earlier stay valid.
    if (!all.empty())
        return all.c_str();
    std::string list = pcVersionString;
    list += "\n";
    appendComponent(list, _zpdf_getLibraryName(), _zpdf_getVersionNumber());
    // This list is released with free, the image library's list below with delete[]; the two must
    // not be exchanged. A null list adds nothing.
    if (char* pdfParts = zpdf_subComponentsVersionList()) {
        list += pdfParts;
        free(pdfParts);
    }
    appendComponent(list, "Tovi Image Library", zorImgProcessor::getVersionNr());
    if (char* imageParts = zorImgProcessor::getSubComponentList()) {
        list += imageParts;
        delete[] imageParts;
    }
    appendComponent(list, "Tovi AFP Library", "1.1");
    appendf(list, "%-36s: V%d.%d.%d\n", "GD Library", GD_MAJOR_VERSION, GD_MINOR_VERSION, GD_RELEASE_VERSION);
    appendFreeType(list);
    appendComponent(list, "Script Library", vmrsf_getVersion());
    int perlRevision = 0;
    int perlVersion = 0;
    int perlSubversion = 0;
    zorPERLEngine::getLinkedVersion(perlRevision, perlVersion, perlSubversion);
    appendf(list, "%-36s: V%d.%d.%d\n", "Perl", perlRevision, perlVersion, perlSubversion);
    appendUuid(list);
    appendComponent(list, "XPDF Library", xpdf_getVersion());
    appendComponent(list, "Tovi Barcode Library", zorBarcodeProcessor::getVersion());
    const char* name = nullptr;
    const char* version = nullptr;
    // A null name ends the walk. The indent of 4 and the name width of 32 add up to the 36 columns
    // of the other lines; no "V" is put before these versions.
    for (zorBarcodeProcessor::getFirstDependentVersion(name, version); name != nullptr;
         zorBarcodeProcessor::getNextDependentVersion(name, version))
        appendf(list, "%4s%-32s: %s\n", "", name, version != nullptr ? version : "");
    appendOpenssl(list);
    // Stored only when complete: an exception on the way leaves the static string empty, and the
    // next call builds the list afresh.
    all = list;
    return all.c_str();
}

extern "C" const char* velmora_getBuildVersion(void)
{
    return VMR_BUILD_VERSION;
}

// The release functions hold their own literals, not parts of VMR_BUILD_VERSION. For 5.0.51 they
// give 5, 0 and 51, as text and as numbers, so a new version must be entered in both places.
extern "C" const char* velmora_getMajorRelease(void)
{
    return "5";
}

extern "C" int velmora_getMajorReleaseAsInt(void)
{
    return 5;
}

extern "C" const char* velmora_getMinorRelease(void)
{
    return "0";
}

extern "C" int velmora_getMinorReleaseAsInt(void)
{
    return 0;
}

extern "C" const char* velmora_getPatchRelease(void)
{
    return "51";
}

extern "C" int velmora_getPatchReleaseAsInt(void)
{
    return 51;
}

extern "C" int setParameter(char* name, char* value)
{
    if (name == nullptr)
        return -1;
    // Nothing thrown may cross the C boundary: an invalid value has been
    // reported by its own message.
    try {
        // Any negative result becomes -1 and any other 0, so callers see only these two values.
        return zorGlobalDSPool::getSingleton()->getIni()->setAttribute(name, value, false) < 0 ? -1 : 0;
    } catch (zorException* e) {
        // Library exceptions are thrown as pointers made with new, so the handler that catches one
        // must delete it.
        delete e;
    } catch (...) {
    }
    return -1;
}

extern "C" char* getParameter(char* name)
{
    if (name == nullptr)
        return nullptr;
    try {
        // The pointer is passed on exactly as the option model returns it; a null name or an
        // exception gives null.
        return zorGlobalDSPool::getSingleton()->getIni()->getAttribute(name);
    } catch (zorException* e) {
        delete e;
    } catch (...) {
    }
    return nullptr;
}
