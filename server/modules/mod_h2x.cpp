/*
 * Turns option lists into a PDF or an image through the converter layer. Each transform call, in
 * its file or its memory form, ends in toPDF() or toImage(), which check the arguments, reset the
 * kept error, initialise their half of the layer on first use, fill the settings, convert and, in
 * memory mode, copy the result out before the converter is destroyed. The error callbacks write
 * into one global buffer that the thrown exception quotes and h2x_getErrorMessage() returns, so it
 * has to be read before the next conversion clears it.
 */
#include "mod_h2x.h"

#include "Exception.h"
#include "h2xConverter.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#define H2X_DEBUG(expr) SVR_DEBUG("mod_h2x", expr)
#define H2X_WARN(expr) SVR_WARN("mod_h2x", expr)
#define H2X_ERROR(expr) SVR_ERROR("mod_h2x", expr)

// Set at the first conversion of each kind and cleared by h2x_finalize(), so that init and deinit
// are called in pairs.
bool bPDFInitialized = false;
bool bImageInitialized = false;
int iErrorCode = 0;
char sErrorMsg[1024] = "";

namespace {
char sH2XVersion[256] = "";
char sH2XVersionAll[1024] = "";

const char* buildVersion(char* buffer, size_t size)
{
    // An empty buffer means not built yet; later calls return the same static text, which the
    // caller must not free.
    if (buffer[0] == '\0')
        snprintf(buffer, size, "wkhtmltox v%s", wkhtmltopdf_version());
    return buffer;
}

void keepError(const char* text)
{
    if (text == nullptr)
        return;
    H2X_ERROR(text);
    // The last error of the conversion, cut to the buffer.
    snprintf(sErrorMsg, sizeof(sErrorMsg), "%s", text);
}

void startConversion()
{
    iErrorCode = 0;
    // Without this a conversion that fails without a message would be reported with that of an
    // earlier one.
    sErrorMsg[0] = '\0';
}

[[noreturn]] void badH2XArgument(const char* text)
{
    // A pointer is thrown, so a handler has to catch Exception* and not Exception&.
    throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_PARAMETER, true, text);
}

// Does not return, so the caller must have read the HTTP code and destroyed its converter before.
[[noreturn]] void conversionFailed(const char* kind, int rc, int httpCode)
{
    iErrorCode = rc;
    char text[2048];
    snprintf(text, sizeof(text), "HTML to %s transformation failed. Reason: %s rc: %d, HttpErrorCode: %d", kind,
             sErrorMsg, rc, httpCode);
    throw new Exception(__FILE__, __LINE__, Exception::E_H2X_MODULE, true, text);
}

// Copies the converter's output into a block of the caller's (free()).
void handOver(const unsigned char* data, long length, unsigned char** output, unsigned long* outputLength)
{
    // malloc(0) may return null, which would look like a lack of memory; an empty output therefore
    // gets one byte and the length 0.
    unsigned char* block = static_cast<unsigned char*>(malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (block == nullptr)
        throw "Unable to allocate memory for the converted output";
    if (length > 0)
        memcpy(block, data, static_cast<size_t>(length));
    *output = block;
    if (outputLength != nullptr)
        *outputLength = length > 0 ? static_cast<unsigned long>(length) : 0;
}

template <class Set, class Settings>
void applyGlobals(Set set, Settings* settings, svrPropertyList* first, svrPropertyList* second)
{
    // The lists are applied in the order given. Both callers pass settings before globals, so for
    // a name in both the value from globals is set last.
    for (svrPropertyList* list : {first, second}) {
        if (list == nullptr)
            continue;
        for (size_t i = 0; i < list->size(); i++) {
            const svrProperty& p = list->at(i);
            if (p.name == nullptr || p.value == nullptr)
                continue;
            set(settings, p.name, p.value);
            H2X_DEBUG("Set global option: " << p.name << "=" << svrShownValue(p.name, p.value));
        }
    }
}

void setObjectOption(wkhtmltopdf_object_settings* object, int count, const char* name, const char* value)
{
    wkhtmltopdf_set_object_setting(object, name, value);
    H2X_DEBUG("Set object (" << count << ") option: " << name << "=" << svrShownValue(name, value));
}

int toPDF(svrPropertyList* globals, svrPropertyList* settings, svrPropertyList* objects,
          svrPropertyList* objectOptions, unsigned char** output, unsigned long* outputLength, bool memory)
{
    H2X_DEBUG((memory ? "Transforming to PDF buffer started" : "Transforming to PDF file started"));
    // Checked before anything is created, so that these throws leave nothing to release.
    if (settings == nullptr || objects == nullptr)
        badH2XArgument(memory ? "h2x_transform2PDF(FileIn-BufOut): NULL list of global or object properties"
                           : "h2x_transform2PDF(FileIn-FileOut): NULL list of global or object properties");
    if (memory && output == nullptr)
        badH2XArgument("h2x_transform2PDF(FileIn-BufOut): NULL buffer reference to receive output data");
    startConversion();
    if (!bPDFInitialized) {
        wkhtmltopdf_init(0);
        bPDFInitialized = true;
    }
    // The settings are filled before the converter is made, because the converter takes them over;
    // nothing here releases them.
    wkhtmltopdf_global_settings* global = wkhtmltopdf_create_global_settings();
    applyGlobals(wkhtmltopdf_set_global_setting, global, settings, globals);
    wkhtmltopdf_converter* converter = wkhtmltopdf_create_converter(global);
    wkhtmltopdf_set_error_callback(converter, _h2p_Error);
    wkhtmltopdf_set_warning_callback(converter, _h2p_Warning);
    wkhtmltopdf_object_settings* object = nullptr;
    int count = 0;
    // The list is flat: "page" opens an object and "===object===" closes it. Thus page=a, zoom=2,
    // ===object===, page=b, ===object=== gives two objects, the first with two options. Entries
    // outside an open object are passed over.
    for (size_t i = 0; i < objects->size(); i++) {
        const svrProperty& p = objects->at(i);
        if (p.name == nullptr)
            continue;
        // The entry that opens the object also reaches the last branch below and is set as its
        // option. A second "page" before the marker sets that option again and opens nothing.
        if (object == nullptr && strcasecmp(p.name, "page") == 0) {
            object = wkhtmltopdf_create_object_settings();
            count++;
        }
        if (object != nullptr && strcasecmp(p.name, "===object===") == 0) {
            // The common options are set on each object as it is closed, after its own.
            for (size_t j = 0; objectOptions != nullptr && j < objectOptions->size(); j++) {
                const svrProperty& o = objectOptions->at(j);
                if (o.name != nullptr && o.value != nullptr)
                    setObjectOption(object, count, o.name, o.value);
            }
            wkhtmltopdf_add_object(converter, object, nullptr);
            // The converter owns the object now; the null keeps it from being destroyed below and
            // lets the next "page" open another.
            object = nullptr;
        } else if (object != nullptr && p.value != nullptr) {
            setObjectOption(object, count, p.name, p.value);
        }
    }
    // An object never closed is never added.
    wkhtmltopdf_destroy_object_settings(object);
    int rc = wkhtmltopdf_convert(converter);
    if (rc == 0) {
        // Read while the converter still exists, which the next line ends.
        int httpCode = wkhtmltopdf_http_error_code(converter);
        wkhtmltopdf_destroy_converter(converter);
        conversionFailed("PDF", rc, httpCode);
    }
    if (memory) {
        const unsigned char* data = nullptr;
        // data points to memory of the converter, so it is copied before the converter is
        // destroyed.
        long length = wkhtmltopdf_get_output(converter, &data);
        // handOver() throws a plain string when memory runs out; the catch releases the converter
        // and lets the same exception go on.
        try {
            handOver(data, length, output, outputLength);
        } catch (...) {
            wkhtmltopdf_destroy_converter(converter);
            throw;
        }
    }
    wkhtmltopdf_destroy_converter(converter);
    H2X_DEBUG((memory ? "Transforming to PDF buffer done" : "Transforming to PDF file done"));
    return 0;
}

int toImage(svrPropertyList* globals, svrPropertyList* settings, unsigned char** output, unsigned long* outputLength,
            bool memory)
{
    H2X_DEBUG((memory ? "Transforming to Image buffer started" : "Transforming to Image file started"));
    if (settings == nullptr)
        badH2XArgument(memory ? "h2x_transform2Image(FileIn-BufOut): NULL list of global properties"
                           : "h2x_transform2Image(FileIn-FileOut): NULL list of global properties");
    if (memory && output == nullptr)
        badH2XArgument("h2x_transform2Image(FileIn-BufOut): NULL buffer reference to receive output data");
    startConversion();
    if (!bImageInitialized) {
        wkhtmltoimage_init(0);
        bImageInitialized = true;
    }
    wkhtmltoimage_global_settings* global = wkhtmltoimage_create_global_settings();
    applyGlobals(wkhtmltoimage_set_global_setting, global, settings, globals);
    // No HTML text is passed, so the page to load has to come from the settings. Unlike toPDF()
    // there is no list of objects: one call converts one page.
    wkhtmltoimage_converter* converter = wkhtmltoimage_create_converter(global, nullptr);
    wkhtmltoimage_set_error_callback(converter, _h2i_Error);
    wkhtmltoimage_set_warning_callback(converter, _h2i_Warning);
    int rc = wkhtmltoimage_convert(converter);
    if (rc == 0) {
        int httpCode = wkhtmltoimage_http_error_code(converter);
        wkhtmltoimage_destroy_converter(converter);
        conversionFailed("Image", rc, httpCode);
    }
    if (memory) {
        const unsigned char* data = nullptr;
        long length = wkhtmltoimage_get_output(converter, &data);
        try {
            handOver(data, length, output, outputLength);
        } catch (...) {
            wkhtmltoimage_destroy_converter(converter);
            throw;
        }
    }
    wkhtmltoimage_destroy_converter(converter);
    H2X_DEBUG((memory ? "Transforming to Image buffer done" : "Transforming to Image file done"));
    return 0;
}
} // namespace

int h2x_initialize() { return 0; }

int h2x_finalize()
{
    if (bPDFInitialized) {
        wkhtmltopdf_deinit();
        // With the flag cleared, a conversion after h2x_finalize() initialises the layer again.
        bPDFInitialized = false;
    }
    if (bImageInitialized) {
        wkhtmltoimage_deinit();
        bImageInitialized = false;
    }
    return 0;
}

const char* h2x_getVersion() { return buildVersion(sH2XVersion, sizeof(sH2XVersion)); }

const char* h2x_getVersionAll() { return buildVersion(sH2XVersionAll, sizeof(sH2XVersionAll)); }

const char* h2x_assertOptionForKnownSection(const char* optionName)
{
    if (optionName == nullptr)
        return nullptr;
    // The underscore counts and so does the case: "global_dpi" gives "global", while "global" or
    // "Global_dpi" gives null.
    if (strncmp(optionName, "global_", 7) == 0)
        return "global";
    if (strncmp(optionName, "object_", 7) == 0)
        return "object";
    return nullptr;
}

int h2x_getErrorCode() { return iErrorCode; }

// Points to the shared buffer: copy the text if it must outlast the next conversion. It is empty
// when no error was reported.
const char* h2x_getErrorMessage() { return sErrorMsg; }

int h2x_transform2PDF(svrPropertyList* globals, svrPropertyList* settings, svrPropertyList* objects,
                      svrPropertyList* objectOptions)
{
    return toPDF(globals, settings, objects, objectOptions, nullptr, nullptr, false);
}

int h2x_transform2PDF(svrPropertyList* globals, svrPropertyList* settings, svrPropertyList* objects,
                      svrPropertyList* objectOptions, unsigned char** output, unsigned long* outputLength)
{
    return toPDF(globals, settings, objects, objectOptions, output, outputLength, true);
}

int h2x_transform2Image(svrPropertyList* globals, svrPropertyList* settings)
{
    return toImage(globals, settings, nullptr, nullptr, false);
}

int h2x_transform2Image(svrPropertyList* globals, svrPropertyList* settings, unsigned char** output,
                        unsigned long* outputLength)
{
    return toImage(globals, settings, output, outputLength, true);
}

void _h2p_Error(wkhtmltopdf_converter*, const char* text) { keepError(text); }

void _h2p_Warning(wkhtmltopdf_converter*, const char* text)
{
    // Warnings are only logged and leave the kept error message as it is.
    if (text != nullptr)
        H2X_WARN(text);
}

void _h2i_Error(wkhtmltoimage_converter*, const char* text) { keepError(text); }

void _h2i_Warning(wkhtmltoimage_converter*, const char* text)
{
    if (text != nullptr)
        H2X_WARN(text);
}
