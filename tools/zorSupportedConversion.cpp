/*
 * Turns three arrays of on/off switches into two files in the current folder. One step walks the
 * listed inputs and writes, for each that is on, those of its allowed outputs that are on too. The
 * other copies a template line by line and empties the assignments of modules the switches leave
 * out. The switches must be filled before either step runs, since they start at zero, which means
 * everything off. Both steps close their output through the same helper, which deletes a file that
 * was not written completely.
 */
#include "zorSupportedConversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Indexed by zorConvFormat, so the order must follow the enum.
const char sFormatsName[CONV_FORMAT_COUNT][64] = {"AFP", "LPD",  "MMD",  "ASCII", "PDF",   "TIFF",
                                                  "BMP", "JPEG", "PCX",  "GIF",   "RASTER"};

// Only the value 1 counts as on; the code below treats any other value as off.
int32_t iKernelInput[CONV_FORMAT_COUNT];
int32_t iKernelOutput[CONV_FORMAT_COUNT];
int32_t iKernelAddons[CONV_ADDON_COUNT];

namespace {

const char kConversionFile[] = "SupportedConversion.txt";
const char kMakefile[] = "Makefile.am";
const char kTemplate[] = "Makefile.am.tpl";
const char kDependencyPrefix[] = "libvmrs_a_dep";
const char kLibraryPrefix[] = "libvmrs_a_add_libs";
// Template lines are read in pieces of at most this many characters.
const int LINE_SIZE = 1024;

// The outputs each input allows, in the order they are listed.
const int piAFPAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG, CONV_RASTER, CONV_ASCII};
const int piLPDAllowedFormats[] = {CONV_PDF};
const int piMMDAllowedFormats[] = {CONV_PDF};
const int piASCIIAllowedFormats[] = {CONV_RASTER};
const int piPDFAllowedFormats[] = {CONV_AFP};
const int piTIFFAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG};
const int piBMPAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG};
const int piJPEGAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG};
const int piPCXAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG};
const int piGIFAllowedFormats[] = {CONV_AFP, CONV_PDF, CONV_TIFF, CONV_JPEG};
const int piRASTERAllowedFormats[] = {CONV_RASTER};

// A list and its length travel together, because the lists differ in size and a bare pointer loses
// it.
struct Allowed {
    const int* formats;
    size_t count;
};
// Takes the length from the array's type, so a list can grow without a count to update.
template <size_t N> Allowed allowed(const int (&a)[N]) { return Allowed{a, N}; }

// By input format index. ASCII and RASTER input have conversions but no
// line in the list.
const Allowed kAllowed[CONV_FORMAT_COUNT] = {
    allowed(piAFPAllowedFormats),  allowed(piLPDAllowedFormats),  allowed(piMMDAllowedFormats),
    allowed(piASCIIAllowedFormats), allowed(piPDFAllowedFormats),  allowed(piTIFFAllowedFormats),
    allowed(piBMPAllowedFormats),  allowed(piJPEGAllowedFormats), allowed(piPCXAllowedFormats),
    allowed(piGIFAllowedFormats),  allowed(piRASTERAllowedFormats)};
// Gives the order of the lines in the list, and is also the set of inputs that
// processAndFillKernelConf turns on.
const int kListedInputs[] = {CONV_AFP, CONV_LPD, CONV_MMD, CONV_PDF, CONV_TIFF,
                             CONV_BMP, CONV_JPEG, CONV_PCX, CONV_GIF};

// Both ends are included: CONV_TIFF to CONV_GIF tests indexes 5 to 9.
bool anyOn(const int32_t* switches, int from, int to)
{
    for (int i = from; i <= to; ++i)
        if (switches[i] == 1)
            return true;
    return false;
}

// Whether the configuration leaves the module out.
bool isSkipped(const char* module)
{
    if (std::strcmp(module, "PDFIN") == 0)
        return iKernelInput[CONV_PDF] != 1;
    if (std::strcmp(module, "XML2") == 0 || std::strcmp(module, "PDFOUT") == 0)
        return iKernelOutput[CONV_PDF] != 1;
    // These two stay as long as one format from TIFF to GIF is an output.
    if (std::strcmp(module, "FT2") == 0 || std::strcmp(module, "GD") == 0)
        return !anyOn(iKernelOutput, CONV_TIFF, CONV_GIF);
    if (std::strcmp(module, "AFPOUT") == 0)
        return iKernelOutput[CONV_AFP] != 1;
    if (std::strcmp(module, "SCRIPT") == 0)
        return iKernelAddons[CONV_ADDON_SCRIPT] != 1;
    // Matches by the first six characters, so lm_vb_x and lm_vb_y share one switch.
    if (std::strncmp(module, "lm_vb_", 6) == 0)
        return iKernelAddons[CONV_ADDON_LM_VB] != 1;
    // A module no rule names is kept, as CORE would be.
    return false;
}

void reportError(const char* format, int err)
{
    // The format must take the number first and the text second.
    std::fprintf(stderr, format, err, std::strerror(err));
}

// Closes a written file; a write that failed on the way, or a close that
// fails, leaves no file behind: a short list must not pass for a whole one.
bool finish(FILE* file, const char* name)
{
    // The stream's error flag has to be read before fclose, after which the stream is gone.
    bool ok = std::ferror(file) == 0;
    // EIO stands in when errno is 0, so a failure is not reported with code 0.
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    // fclose comes first in the condition so that it runs even after a failed write. It flushes
    // the buffer, so a full disk may show only here; an earlier error keeps its own code.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        std::remove(name);
        reportError("Error (rc=%d, msg=%s)\n", err);
    }
    return ok;
}

} // namespace

void processAndFillKernelConf()
{
    // Every listed input; ASCII and RASTER input stay off.
    static const int outputs[] = {CONV_AFP, CONV_ASCII, CONV_PDF, CONV_TIFF,
                                  CONV_BMP, CONV_JPEG,  CONV_PCX, CONV_GIF};
    for (int i = 0; i < CONV_FORMAT_COUNT; ++i)
        iKernelInput[i] = iKernelOutput[i] = 0;
    for (int i : kListedInputs)
        iKernelInput[i] = 1;
    // LPD, MMD and RASTER are not among the outputs, which is why the AFP line reads
    // AFP/PDF/TIFF/JPEG/ASCII although its allowed list also has RASTER.
    for (int i : outputs)
        iKernelOutput[i] = 1;
    iKernelAddons[CONV_ADDON_SCRIPT] = 1;
    iKernelAddons[CONV_ADDON_LM_VB] = 0;
}

int writeSupportedConversion()
{
    std::fprintf(stderr, "Generating %s file: ", kConversionFile);
    // Clears any older value, which finish could otherwise report as the cause of a failed write.
    errno = 0;
    FILE* file = std::fopen(kConversionFile, "w");
    if (file == nullptr) {
        reportError("Error (rc=%d, msg=%s)\n", errno);
        return -1;
    }
    for (int input : kListedInputs) {
        if (iKernelInput[input] != 1)
            continue;
        std::fprintf(file, "%-6s 2", sFormatsName[input]);
        // A blank goes before the first output and a slash before each later one. Changing it only
        // after a write keeps outputs that are off from leaving stray slashes.
        char separator = ' ';
        for (size_t i = 0; i < kAllowed[input].count; ++i) {
            int output = kAllowed[input].formats[i];
            if (iKernelOutput[output] != 1)
                continue;
            std::fprintf(file, "%c%s", separator, sFormatsName[output]);
            separator = '/';
        }
        std::fputc('\n', file);
    }
    if (!finish(file, kConversionFile))
        return -1;
    std::fprintf(stderr, "Ok\n");
    return 0;
}

int writeMakefileAM()
{
    // Both checks come before any file is opened, so an existing Makefile.am keeps its content.
    if (!anyOn(iKernelInput, 0, CONV_FORMAT_COUNT - 1)) {
        std::fprintf(stderr, "%s not generated as no input format is configured in kernel conf\n", kMakefile);
        return 0;
    }
    if (!anyOn(iKernelOutput, 0, CONV_FORMAT_COUNT - 1)) {
        std::fprintf(stderr, "%s not generated as no output format is configured in kernel conf\n", kMakefile);
        return 0;
    }
    errno = 0;
    FILE* in = std::fopen(kTemplate, "r");
    if (in == nullptr) {
        reportError("Error (rc=%d, msg=%s)\n", errno);
        return -1;
    }
    // Opening for writing empties the file, so it waits until the template is known to be
    // readable.
    FILE* out = std::fopen(kMakefile, "w");
    if (out == nullptr) {
        // Saved first, because fclose may change errno.
        int err = errno;
        std::fclose(in);
        std::fprintf(stderr, "Error, Unable to open %s (rc=%d, msg=%s)\n", kMakefile, err, std::strerror(err));
        return -2;
    }
    // sizeof counts the closing zero, hence the minus one: 13 and 18 characters.
    const size_t depLength = sizeof kDependencyPrefix - 1;
    const size_t libLength = sizeof kLibraryPrefix - 1;
    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        const char* prefix = nullptr;
        size_t skip = 0;
        if (std::strncmp(line, kDependencyPrefix, depLength) == 0) {
            prefix = kDependencyPrefix;
            // One more than the prefix, to step over the '_': in "libvmrs_a_dep_PDFIN" the name
            // starts at index 14.
            skip = depLength + 1;
        } else if (std::strncmp(line, kLibraryPrefix, libLength) == 0) {
            prefix = kLibraryPrefix;
            skip = libLength + 1;
        }
        if (prefix == nullptr) {
            std::fputs(line, out);
            continue;
        }
        // The module name runs from after the prefix and its '_' to the
        // first blank or '='.
        size_t length = std::strlen(line);
        // A line that ends with the prefix gives an empty name instead of a pointer past its end:
        // for a bare "libvmrs_a_dep", skip is 14 but length 13.
        const char* name = line + (skip < length ? skip : length);
        char module[LINE_SIZE];
        // For "lm_vb_y=-lvb" this is 7. The name is part of line, and module is as large, so the
        // name and its closing zero fit.
        size_t n = std::strcspn(name, " =");
        std::memcpy(module, name, n);
        module[n] = '\0';
        if (isSkipped(module)) {
            // The line is built anew from prefix and name, so all that followed the name is
            // dropped.
            std::fprintf(out, "%s_%s =\n", prefix, module);
            std::fprintf(stderr, "Module: %s <== Skipped\n", module);
        } else {
            std::fputs(line, out);
            std::fprintf(stderr, "Module: %s\n", module);
        }
    }
    std::fclose(in);
    if (!finish(out, kMakefile))
        return -2;
    // Written only once the file is closed without error.
    std::fprintf(stderr, "Generating %s file: Ok\n", kMakefile);
    return 0;
}
