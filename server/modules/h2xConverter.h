// The HTML converter layer that the HTML module drives: the converter
// functions of wkhtmltox (settings by name, a converter, objects, convert,
// output, callbacks), served by the packaged wkhtmltopdf and wkhtmltoimage
// programs. Settings become the programs' flags; a name the layer does not
// know goes to the warning callback. A program runs without a shell, with
// the offscreen Qt platform, a private runtime folder and a kill time-out
// (setting VMRSERVER_H2X_TIMEOUT, seconds, default 120), under limits of
// its data memory and processor time (h2xLimits). Its "Error:" and
// "Warning:" lines reach the callbacks, and its network errors give the HTTP
// error code. A non-zero exit is a failure and removes the output. The
// programs take one input each: every object becomes a PDF of its own and
// qpdf joins them. Output in memory passes through a private temporary file.
#ifndef H2XCONVERTER_H
#define H2XCONVERTER_H

#include <cstddef>
#include <functional>
#include <string>

// The limits a converter program runs under, from the service's settings:
// VMRSERVER_H2X_MEMORY_MB (its data memory, default 2048),
// VMRSERVER_H2X_CPU_SECONDS (processor time, default 60) and
// VMRSERVER_H2X_TIMEOUT (seconds until it is stopped, default 120); 0 for
// the memory or processor limit sets none. A program stopped at a limit
// fails with an error that names the limit and its setting.
struct h2xLimits {
    unsigned long memoryMB = 0;
    unsigned long cpuSeconds = 0;
    unsigned long timeoutSeconds = 0;
    static h2xLimits fromSettings();
};

struct wkhtmltopdf_global_settings;
struct wkhtmltopdf_object_settings;
struct wkhtmltopdf_converter;
struct wkhtmltoimage_global_settings;
struct wkhtmltoimage_converter;

typedef void (*wkhtmltopdf_str_callback)(wkhtmltopdf_converter* converter, const char* text);
typedef void (*wkhtmltoimage_str_callback)(wkhtmltoimage_converter* converter, const char* text);

// The version of the wkhtmltox converter that the layer drives.
const char* wkhtmltopdf_version();
const char* wkhtmltoimage_version();

int wkhtmltopdf_init(int useGraphics);
int wkhtmltopdf_deinit();
wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings();
wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings();
// Releases object settings that were never added to a converter.
void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings);
// 1 when the name is known (the value is kept), 0 otherwise.
int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings, const char* name, const char* value);
int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings, const char* name, const char* value);
// Takes over the global settings.
wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings);
void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter);
void wkhtmltopdf_set_error_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback);
void wkhtmltopdf_set_warning_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback);
// Takes over the object settings; data, when given, is the page's HTML.
void wkhtmltopdf_add_object(wkhtmltopdf_converter* converter, wkhtmltopdf_object_settings* settings,
                            const char* data);
// 1 on success, 0 on failure.
int wkhtmltopdf_convert(wkhtmltopdf_converter* converter);
int wkhtmltopdf_http_error_code(wkhtmltopdf_converter* converter);
// The output kept in memory (when no "out" was set); valid until the
// converter is destroyed.
long wkhtmltopdf_get_output(wkhtmltopdf_converter* converter, const unsigned char** data);

int wkhtmltoimage_init(int useGraphics);
int wkhtmltoimage_deinit();
wkhtmltoimage_global_settings* wkhtmltoimage_create_global_settings();
int wkhtmltoimage_set_global_setting(wkhtmltoimage_global_settings* settings, const char* name, const char* value);
wkhtmltoimage_converter* wkhtmltoimage_create_converter(wkhtmltoimage_global_settings* settings, const char* data);
void wkhtmltoimage_destroy_converter(wkhtmltoimage_converter* converter);
void wkhtmltoimage_set_error_callback(wkhtmltoimage_converter* converter, wkhtmltoimage_str_callback callback);
void wkhtmltoimage_set_warning_callback(wkhtmltoimage_converter* converter, wkhtmltoimage_str_callback callback);
int wkhtmltoimage_convert(wkhtmltoimage_converter* converter);
int wkhtmltoimage_http_error_code(wkhtmltoimage_converter* converter);
long wkhtmltoimage_get_output(wkhtmltoimage_converter* converter, const unsigned char** data);

// Reads what a converter program prints, in pieces as they come: progress
// lines end in carriage returns, messages in line feeds. "Error:" and
// "Warning:" lines go to the two receivers without their prefix and
// blanks; a network error of a page sets the HTTP error code (404 for
// ContentNotFoundError, 401 for AuthenticationRequiredError, 403 for
// ContentAccessDenied).
class h2xOutputReader {
public:
    h2xOutputReader(std::function<void(const std::string&)> onError, std::function<void(const std::string&)> onWarning)
        : onError(std::move(onError)), onWarning(std::move(onWarning))
    {
    }
    void feed(const char* bytes, size_t n);
    // Handles a last line without its end.
    void finish();
    int httpErrorCode() const { return httpCode; }

private:
    void line(const std::string& text);
    std::function<void(const std::string&)> onError;
    std::function<void(const std::string&)> onWarning;
    std::string pending;
    int httpCode = 0;
};

#endif
