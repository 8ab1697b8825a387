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


#include <cstdint>

struct _vmr_AttributeKeyValue;
struct _vmr_NameElement;
struct _vmr_Statistics;
struct _vmr_Exception;
struct _vmr_DocumentObject;
struct _vmr_StreamSet;

// The document served by the reader callback during a reader-in run; owned
// by the caller that installs it.
struct svrReaderContext {
    char* id = nullptr;
    unsigned char* data = nullptr;
    int64_t length = 0;
};

// The last error the library reported during the current call.
struct svrModuleError {
    int number = 0;
    char* message = nullptr;
};
extern svrModuleError modVMRException;
extern svrReaderContext* ptrContext;
extern _vmr_Statistics* pStat;
// 1: the library may print on the console; 2: it redirects its messages.
extern unsigned char eRedirectMsgs2;

// Callbacks registered in the library.
int _vmrsdk_Error(_vmr_Exception* exception);
// Copies the counts and texts into *pStat; the receiver frees the texts
// (delete[]).
int _vmrsdk_statisticsHandler(_vmr_Statistics* statistics);
_vmr_DocumentObject* _vmrsdk_documentReader(char* id);

// One stream set per non-empty address of the list (an empty one is skipped
// with a warning), each with a URLStream named after the address's last
// path component; null when none is left. Released with
// vmrsdk_freeStreamSets, which deletes the streams.
_vmr_StreamSet* vmrsdk_makeStreamSets(_vmr_NameElement* names);
void vmrsdk_freeStreamSets(_vmr_StreamSet* sets);

void vmrsdk_resetError();
int vmrsdk_getErrorCode();
const char* vmrsdk_getErrorMessage();
// Start and end of one library run: the console switch back to 1 and no
// statistics handler; setContext then installs the given context and record.
void vmrsdk_setContext(svrReaderContext* context, _vmr_Statistics* statistics);
void vmrsdk_clearContext();
enum { VMRSDK_OPTION_NO_CONSOLE = 1, VMRSDK_OPTION_STATISTICS = 2 };
int vmrsdk_setOption(int option, bool* value);

// The library runs. Each answers the library's result (0 or more) and
// throws a server Exception otherwise: code 2 for a missing argument, code
// 100 with the library's own message when the run failed.
// Buffer in, buffer out: *output is malloc'd by the library (free() it).
int vmrsdk_transform(_vmr_AttributeKeyValue* attributes, unsigned char* input, long length, unsigned char** output,
                     long* outputLength);
// Files in, files out (stream: URLs, each read through a URLStream).
int vmrsdk_transform(_vmr_AttributeKeyValue* attributes, _vmr_NameElement* names, bool stream);
// Documents by id through the reader, one merged output file under the name.
int vmrsdk_transform(_vmr_AttributeKeyValue* attributes, _vmr_NameElement* ids,
                     _vmr_DocumentObject* (*reader)(char*), char* outputFileName);

#endif
