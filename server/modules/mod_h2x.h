// The HTML module: the web service's layer over the HTML converters. The
// converters are initialised on first use and released by h2x_finalize.
#ifndef MOD_H2X_H
#define MOD_H2X_H

class svrPropertyList;
struct wkhtmltopdf_converter;
struct wkhtmltoimage_converter;

extern bool bPDFInitialized;
extern bool bImageInitialized;
// The last conversion: its result when it failed (0), and the converter's
// last error message (1,023 characters at most).
extern int iErrorCode;
extern char sErrorMsg[1024];

int h2x_initialize();
int h2x_finalize();
// "wkhtmltox v<version>", built once; the two texts are equal.
const char* h2x_getVersion();
const char* h2x_getVersionAll();
// "global" or "object" when the option name begins with that section and an
// underscore (letter case counting), else null.
const char* h2x_assertOptionForKnownSection(const char* optionName);
int h2x_getErrorCode();
const char* h2x_getErrorMessage();

// Conversions: the module's "global" section (or null), the action's
// settings, for PDF the action's objects ("page" opens an object, entries
// set it, "===object===" closes and adds it) and the module's "object"
// section (or null). 0 on success; a server Exception with code 2 for a
// missing list, code 101 with the converter's last error, result and HTTP
// error code when the conversion failed. The memory forms hand over a
// malloc'd block (free() it).
int h2x_transform2PDF(svrPropertyList* globals, svrPropertyList* settings, svrPropertyList* objects,
                      svrPropertyList* objectOptions);
int h2x_transform2PDF(svrPropertyList* globals, svrPropertyList* settings, svrPropertyList* objects,
                      svrPropertyList* objectOptions, unsigned char** output, unsigned long* outputLength);
int h2x_transform2Image(svrPropertyList* globals, svrPropertyList* settings);
int h2x_transform2Image(svrPropertyList* globals, svrPropertyList* settings, unsigned char** output,
                        unsigned long* outputLength);

// The converters' error and warning callbacks.
void _h2p_Error(wkhtmltopdf_converter* converter, const char* text);
void _h2p_Warning(wkhtmltopdf_converter* converter, const char* text);
void _h2i_Error(wkhtmltoimage_converter* converter, const char* text);
void _h2i_Warning(wkhtmltoimage_converter* converter, const char* text);

#endif
