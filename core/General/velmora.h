#ifndef VELMORA_H
#define VELMORA_H

/*
 * Public C interface of the Velmora transformation library (libvmrsdk50).
 * Everything a caller of the library may use is declared here with C linkage.
 */

#include <stdbool.h>
#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The library's console stream. Every console message and warning of the
 * library is written to it with printf formatting. It is standard error from
 * load time; console redirection points it at a file and back. It is never
 * null. Being plain data, a host (or a test) may point it at a stream of its
 * own, provided it restores it before that stream is closed.
 */
extern FILE* pSTDERR;

/*
 * A list of input file names or document ids (vmrFilenameList). A list the
 * caller passes in stays the caller's: the library only reads it.
 */
typedef struct _vmr_NameElement {
    char* name;
    struct _vmr_NameElement* next;
} vmrFilenameList;

/*
 * ---- Documents of the check-in and check-out families ----
 *
 * A name/value list (vmrPropertyList): the attribute list of every run call,
 * a document's properties and, in a check-out run, a document's index list.
 */
typedef struct _vmr_AttributeKeyValue {
    char* name;
    char* value;
    struct _vmr_AttributeKeyValue* next;
} vmrPropertyList;

/* One user-data item of a document. */
typedef struct _vmr_UserDataElement {
    char* id;
    unsigned char* data;
    long length;
    struct _vmr_UserDataElement* next;
} vmrUserDataList;

/*
 * A document handed between the library and the caller's document reader or
 * writer. A record returned by a document reader, its buffer and the nodes
 * of its index and user-data lists must be allocated with malloc: the library
 * releases them with free once the document has been read. The name, the
 * texts the nodes point to and the properties list stay the reader's.
 */
typedef struct _vmr_DocumentObject {
    char* name;
    unsigned char* buffer;
    long length;
    struct _vmr_AttributeKeyValue* indexList;
    struct _vmr_UserDataElement* userDataList;
    struct _vmr_AttributeKeyValue* properties;
} vmrDocument;

/* Returns a new document for the id, or null when there is none. */
typedef vmrDocument* (*vmrDocumentReader)(char* id);

/* Installs the document reader (null empties the slot); returns the previous
 * one. Without a reader, documents are read from the file named by the id. */
vmrDocumentReader velmora_setDocumentReader(vmrDocumentReader reader);

/*
 * ---- Records of every run ----
 *
 * The record handed to the error callback. It lives only during the call:
 * a handler copies what it wants to keep. number is the negated error code
 * (error 108 arrives as -108).
 */
typedef struct _vmr_Exception {
    int number;
    char* message;
} vmrException;

/*
 * The record handed to the statistics callback when the setting Statistic is
 * on. The texts belong to the library and are valid only during the call;
 * any of them may be null. elapsedTime is in seconds.
 */
typedef struct _vmr_Statistics {
    int inputPages;
    int pages;
    int documents;
    int files;
    time_t elapsedTime;
    char* parameters;
    char* inputFileName;
    char* outputFileName;
} vmrStatistics;

/* Called once for every error that ends a run; the result is not used. */
typedef int (*vmrErrorHandler)(struct _vmr_Exception* exception);
/* Called at the end of a run with Statistic on (no statistics file then). */
typedef int (*vmrStatisticsHandler)(struct _vmr_Statistics* statistics);

/*
 * ---- The run frame ----
 *
 * Calling order: install callbacks and switches first (velmora_setErrorHandler,
 * velmora_setStatisticsHandler, setNoConsoleMessage, setIniPath), then call a
 * run function. Nothing is re-entrant: one transformation at a time per
 * process.
 *
 * Results of every run function: 0 success, 2 success with unsupported
 * objects of the input skipped, negative: minus the error code of the
 * message that ended the run (-1 for a refused argument, -2 for an unknown
 * failure, -100 for an allocation failure).
 */

/*
 * ---- The INI file and the attributes of a run ----
 *
 * Every run reads its settings from an INI file: "velmora.ini" (or the name
 * the attribute IniFilename gives) in the folder the attribute IniFilePath
 * (or IniPath) or setIniPath() names, else in the current directory. A run
 * that finds none ends with -104 ("E104: INI file (velmora.ini) not found in
 * path list (...)"). The install puts a velmora.ini beside the velmora
 * program, in bin/: name that folder, or one with a velmora.ini of your own.
 * Relative paths of the INI file and of the attributes are taken from the
 * INI file's folder (the velmora program takes them from the current
 * directory instead).
 *
 * The attributes of a run call are INI option names with text values; they
 * override the INI file's [Settings] and the transformation profile. The
 * common ones:
 *
 *   IniFilePath            the folder of the INI file
 *   IniFilename            the INI file's name (default velmora.ini)
 *   TransformationProfile  a section of the INI file applied over [Settings]
 *   OutputFormat           ASCII (text; the output format of this build)
 *   InputFormat            AFP; detected from the input when not given
 *   OutputFilePath         folder of output files (file and stream families)
 *   LogPath                folder of the log and of the error record of a
 *                          failed run
 *   QuietMode              on: no progress lines on the console stream
 *   FileCreationMode       ALL, DOC or PAGE: one output per input, per
 *                          document or per page
 *   StartingPage, EndingPage  the pages to transform
 *   LoggingLevel           what the log records (0: no log)
 *   Statistic              on: run statistics to the statistics callback,
 *                          else to a file in the output folder
 *
 * An unknown name is ignored.
 */

/* Resets the run statistics; 0. */
int initSDKProcess(void);
/* Console messages go to a redirection file from the next family
 * initialisation on (true) or to the console stream (false). Returns flag. */
bool setNoConsoleMessage(bool flag);
/* Opens a console redirection file: path, or with null (or when path cannot
 * be opened) vmr_msg_YYYYMMDD_HHMMSS.txt in the temporary directory, never
 * an existing file. 0, -1 (no file could be opened), -2 (neither path nor
 * the default file). */
int openSTDERRFile(char* path);
/* Closes the redirection file; the console stream is standard error again. 0. */
int closeSTDERRFile(void);
/* Installs the error callback, which is forgotten at the end of every run;
 * returns the previous one. */
vmrErrorHandler velmora_setErrorHandler(vmrErrorHandler handler);
/* Installs the statistics callback, kept until replaced; returns the previous one. */
vmrStatisticsHandler velmora_setStatisticsHandler(vmrStatisticsHandler handler);

/*
 * ---- Memory family ----
 *
 * One input document in a buffer gives one output document in a new buffer:
 * *output is allocated with malloc and belongs to the caller, who releases
 * it with free(); null and length 0 when the run wrote nothing. A failing
 * run leaves *output and *outputLength as they were.
 */
int velmora_Mem(vmrPropertyList* attributes, unsigned char* input, long length,
                unsigned char** output, long* outputLength);
/* Output format by index: 0 TIFF, 1 PDF, 2 PDFA, 3 ASCII, 4 JPEG, 5 PNG,
 * 6 AFP, any other value the configured one. The caller may call initVelmora
 * before and cleanVelmora after every run (then the INI file applies). */
int velmora(int format, char* input, long length, char** output, long* outputLength);
int initVelmora(void);
int cleanVelmora(void);

/*
 * ---- File family and command line ----
 *
 * Every file of the list is transformed in one run; the outputs go to files
 * as the settings direct. The list stays the caller's.
 */
int velmora_File(vmrPropertyList* attributes, vmrFilenameList* files);
int initVelmora_f(void);
int velmora_f(vmrFilenameList* files);
int cleanVelmora_f(void);
/*
 * ---- TIFF to PDF ----
 *
 * Every page of every listed TIFF file becomes a page of one PDF document
 * returned in a new buffer, which the caller frees with free(). The run
 * reads the INI file itself and fixes TIFF input, PDF output to memory and
 * one merged document. 0, 2 when unsupported objects were skipped, or a
 * negative code; on failure the output parameters keep their values. The
 * list stays the caller's.
 */
typedef struct _vmr_TiffFileElement {
    char fileName[256];
    struct _vmr_TiffFileElement* next;
} _vmr_TiffFileElement;
int initTIFF2PDF(void);
int tiff2pdf(_vmr_TiffFileElement* list, char** output, long* outputLength);
int cleanTIFF2PDF(void);
/* The command-line program's entry: the INI file and the options of argv.
 * Without an INI path option (-ip:) the INI file is the one in the program's
 * own folder (argv[0] with symbolic links resolved, or the running program's
 * when argv[0] is a bare name found on PATH). Relative paths and the output
 * and log folders are taken from the current directory. */
int _velmora_m(int argc, char** argv);

/*
 * ---- Stream family ----
 *
 * One element of the list of velmora_Stream: an input stream and optional
 * external streams for AFP (document index, resource group) and line data
 * (form definition). reserved must be null. The streams stay the caller's.
 */
#ifdef __cplusplus
}
class zorStream;
extern "C" {
#else
typedef struct zorStream zorStream;
#endif
typedef struct _vmr_StreamSet {
    zorStream* input;
    zorStream* documentIndex;
    zorStream* resource;
    zorStream* formDefinition;
    void* reserved[4];
    struct _vmr_StreamSet* next;
} vmrStreamSet;

/* Each set is one run; the list stops at the first negative result. Result:
 * the last set's result or that negative one. */
int velmora_Stream(vmrPropertyList* attributes, vmrStreamSet* streams);
int initVelmora_s(void);
int velmora_s(zorStream* input, zorStream* resource, zorStream* documentIndex,
              zorStream* formDefinition);
int cleanVelmora_s(void);

/*
 * ---- Document writer ----
 *
 * Receives every output document of a check-in run, and of a stream run with
 * MemoryOutputStream on.
 * The buffer passes to the writer (malloc'd: release it with free()); the
 * record and its lists are valid only during the call. Without a writer the
 * documents are written as files.
 */
typedef int (*vmrDocumentWriter)(vmrDocument* document);
/* Installs the writer (null empties the slot); returns the previous one. */
vmrDocumentWriter velmora_setDocumentWriter(vmrDocumentWriter writer);

/*
 * ---- Check-in family ----
 *
 * Each input file of the list is transformed in a run of its own, and every
 * output document is handed to the writer at the points of the file
 * creation mode: its bytes, its name and its properties ("Name", "ID",
 * "Format", "Size", "PageCount", "PageID", "PageGroup", each when set) and,
 * in the modes DOC_INDEX and DOC_COLD, its index entries as a name/value
 * list and its user data. A null writer means the default writer (the
 * document and its ".idx", "_<id>.dat" and ".prop" files beside the
 * document's name). The writer stays installed after the call; its result
 * does not change the run's.
 * Result: the last file's result (0, or 2 when unsupported objects were
 * skipped), or the first negative one: -1 for a null list, -2 for a null
 * name in the list (the files after it are not transformed).
 */
int velmora_Mem_Writer(vmrPropertyList* attributes, vmrFilenameList* files, vmrDocumentWriter writer);

/*
 * ---- Check-out family ----
 *
 * Stored documents fetched by id through the reader (null: the default
 * reader, for which an id is a file path). The reader is forgotten at the
 * end of the call. An id without document is skipped with a warning.
 *
 * velmora_File_Reader reads the documents as one input and writes one
 * merged output file under the output name: its folder, its file name
 * taken literally, its extension. velmora_Mem_Reader transforms each
 * document separately and merges the outputs into one buffer, allocated
 * with malloc: the caller releases it with free(). Before a run starts
 * (-1 for a null list) the output parameters stay as they were; a failed
 * run leaves them null and 0.
 * Result: 0, 2 when unsupported objects were skipped, or negative.
 */
int velmora_File_Reader(vmrPropertyList* attributes, vmrFilenameList* ids, vmrDocumentReader reader,
                        char* outputFileName);
int velmora_Mem_Reader(vmrPropertyList* attributes, vmrFilenameList* ids, vmrDocumentReader reader,
                       char** output, long* outputLength);

/*
 * ---- Settings ----
 */
/* The INI directory of the next run; refused (console line) after the INI
 * file of the current run has been read. */
void setIniPath(char* path);
/* Sets one option of the next run by its INI name: 0, or -1 for an unknown
 * or null name. */
int setParameter(char* name, char* value);
/* The option's current value (owned by the library, valid until the next
 * change), or null for an unknown name. */
char* getParameter(char* name);

/*
 * ---- Passwords and versions ----
 *
 * A password encrypted with the library's password cipher (AES-256 in CFB
 * mode with 128-bit feedback) as upper-case hexadecimal text in groups
 * ("XXXXXXXX-XXXXXXXXX-..."): allocated with malloc; the caller releases it
 * with free() or, wiping it first, with velmora_freePassword(). Null for
 * null or when no cipher is available.
 *
 * The cipher's key and initialisation vector are settings: the environment
 * variables VMR_PASSWORD_KEY (32 printable ASCII characters) and
 * VMR_PASSWORD_IV (16), read at every call. Unset, the built-in values are
 * used; a value of the wrong form is refused with a console warning and the
 * built-in value is used. Every component that reads a password must run
 * with the same values as the one that encrypted it.
 */
char* velmora_encryptPassword(char* plain);
/* The plain password of such a text (malloc'd, see above), or null. The '-'
 * separators, blanks and the case of the digits do not matter. */
char* velmora_decryptPassword(char* encrypted);
/* Overwrites a password text of the two functions above and frees it. */
void velmora_freePassword(char* password);

/* The library's version text ("Velmora SDK v5.0.51 [Built for Linux 64-bit
 * on <date> at <time>]"; the command-line program's own while it runs). */
const char* velmora_getVersion(void);
/* The versions of the library and its components, one per line. */
const char* velmora_getVersionAll(void);
/* "5.0.51" and its three parts. */
const char* velmora_getBuildVersion(void);
const char* velmora_getMajorRelease(void);
int velmora_getMajorReleaseAsInt(void);
const char* velmora_getMinorRelease(void);
int velmora_getMinorReleaseAsInt(void);
const char* velmora_getPatchRelease(void);
int velmora_getPatchReleaseAsInt(void);

/*
 * The numbered message tables. The row number is the message code: the
 * library reports an error to its caller as the negated row number of
 * achErrorMsg. Rows of the first three tables are printf formats beginning
 * with their letter and three-digit number ("E074: ..."); rows of
 * RZILErrorMsg ("RMnn: ...") are image-handling errors used unchanged.
 */
extern const char* const achErrorMsg[238];
extern const char* const achWarnMsg[155];
extern const char* const achInfoMsg[200];
extern const char* const RZILErrorMsg[38];

#ifdef __cplusplus
}
#endif

#endif
