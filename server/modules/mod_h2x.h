// The HTML module: the web service's layer over the HTML converters.
#ifndef MOD_H2X_H
#define MOD_H2X_H

// Converters are initialised on first use; both answer 0.
int h2x_initialize();
int h2x_finalize();
// "wkhtmltox v<version>", built once; the two texts are equal.
const char* h2x_getVersion();
const char* h2x_getVersionAll();
// "global" or "object" when the option name begins with that section and an
// underscore (letter case counting), else null.
const char* h2x_assertOptionForKnownSection(const char* optionName);

#endif
