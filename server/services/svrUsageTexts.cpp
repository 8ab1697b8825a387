// The built-in usage texts, answered when the working folder has no
// index.html or index.json. The HTML text has no closing tag, and its
// placeholders are written as entities, so that a browser shows them rather
// than take them for tags; the JSON text is an object-like text, not strict
// JSON, as clients of the service know it.
#include "Service.h"

// The literals join into one string, so each line needs its own \n, and the pre element keeps the
// tabs and blanks as layout. Columns are aligned for the displayed text, where an entity such as
// &lt; counts as one character: "Name=mod_<module name>" shows 22 characters plus 6 blanks,
// "Name=version" 12 plus 16, so both values start at column 28 after the tab. The module names vmr
// and h2x are the ones VersionService asks for, so a new module has to be added in both places.
const char* const UsageService::HTML_USAGE =
    "<pre>Velmora Server Usage:\n\n"
    "1. Usage Request:\n"
    "\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services\n"
    "\tNo Parameters are passed\n\n"
    "2. Synchronous Transform (BufferInput-BufferOutput) Request:\n"
    "\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services/transform\n"
    "\tPOST Parameters:\n\n"
    "\tName=InputBuffer    Value=Binary content of document to be transformed\n"
    "\tName=OutputFormat   Value=Expected output format\n"
    "\tName=server_log     Value=On|Off. Turns on/off logging of Transformation. Default is off.\n"
    "\tmodule specific parameters given in name value pairs. Module parameters must be prefixed as <b>mod_&lt;module name&gt;_</b>. Possible module names are vmr, h2x\n"
    "3. Asynchronous Transform (FileInput-FileOutput) Request:\n"
    "\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services/asyncTransform\n"
    "\tPOST Parameters:\n\n"
    "\tName=JobId          Value=Unique job identifier for the transformation\n"
    "\tName=InputURLs      Value=Absolute path of input file name (must be accessible on Velmora Server running machine)\n"
    "\tName=OutputFilePath Value=Absolute path to write output files.This path must be writeable from Velmora Server running on Linux OS.\n"
    "\tName=OutputFormat   Value=Expected output format\n"
    "\tName=server_log     Value=On|Off. Turns on/off logging of Transformation. Default is off.\n"
    "\tmodule specific parameters given in name value pairs. Module parameters must be prefixed as <b>mod_&lt;module name&gt;_</b>. Possible module names are vmr, h2x\n"
    "4. GetStatus Request:\n"
    "\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services/getStatus\n"
    "\tPOST Parameters:\n\n"
    "\tName=JobId          Value=Unique job identifier for the transformation\n"
    "\tName=server_log     Value=On|Off. Turns on/off logging of Transformation. Default is off.\n"
    "5. Version Request:\n"
    "\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services/version\n"
    "\tPOST Parameters:\n\n"
    "\tName=version                Value=On|Off. Instructs to deliver server version. Default is off.\n"
    "\tName=version_all            Value=On|Off. Instructs to deliver server version with all modules and their components. Default is off.\n"
    "\tName=mod_&lt;module name&gt;      Value=On|Off. Instructs to deliver module version. Default is off.\n"
    "\tName=mod_&lt;module name&gt;_all  Value=On|Off. Instructs to deliver module version and their components. Default is off.\n"
    "\tPossible module names are vmr, h2x\n";

// Lists the same five routes as the HTML text, on one line without line breaks. Keys are unquoted,
// strings stand in single quotes, and a comma precedes the closing bracket, so a strict JSON
// parser rejects it. Each route after the first brings its own leading comma; a further one goes
// before the last literal in that same form. The service value is a name of its own and not the
// end of the path: /services/transform is listed as syncTransform, and /services as usage.
const char* const UsageService::JSON_USAGE =
    "{name: Velmora Server, routes: [ "
    "{   path: \t'/services',   method: 'get',   service: 'usage' }"
    ", {   path: \t'/services/transform',   method: 'post',   service: 'syncTransform' }"
    ", {   path: \t'/services/asyncTransform',   method: 'post',   service: 'asyncTransform' }"
    ", {   path: \t'/services/getStatus',   method: 'post',   service: 'getStatus' }"
    ", {   path: \t'/services/version',   method: 'post',   service: 'version' }"
    ",]}";
