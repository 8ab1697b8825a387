// The library module: the web service's path into the library's exported API.
#ifndef MOD_VMR_H
#define MOD_VMR_H

// Bracket the process; nothing to prepare or release: both answer 0.
int vmrsdk_initialize();
int vmrsdk_finalize();
// The library's version texts (its own, not copies); a server Exception
// with code 100 when the library gives none.
const char* vmrsdk_getVersion();
const char* vmrsdk_getVersionAll();
// The encrypted password in hexadecimal, or null for a null password. The
// text is malloc'd by the library: release it with vmrsdk_freePassword,
// which wipes it first.
char* vmrsdk_encryptPassword(const char* password);
void vmrsdk_freePassword(char* encrypted);
// "settings", "pdfoutput" or "afpcolortable" when the option name begins
// with that section and an underscore (letter case counting), else null.
const char* vmr_assertOptionForKnownSection(const char* optionName);

#endif
