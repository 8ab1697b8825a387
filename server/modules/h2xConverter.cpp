#include "h2xConverter.h"

// The converter release the service is built and tested against (Debian's
// wkhtmltopdf package).
const char* wkhtmltopdf_version() { return "0.12.6"; }
