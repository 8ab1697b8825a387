// The run frame of the exported API: the process-wide state of its families,
// the steps every public run call shares (attributes, INI file, format check,
// kernel creation and teardown) and the mapping of every outcome to a result
// code, an error record and one error callback. Internal: callers outside the
// library see velmora.h only.
#ifndef VELMORAFRAME_H
#define VELMORAFRAME_H

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "velmora.h"

class zorException;
class zorIni;
class zorLogStream;
class zorVelmora;

// ---- process-wide state (one run at a time per process) ----
extern zorVelmora* pmVelmora;
extern zorIni* pmIni;
extern zorLogStream* pmLogStream;
extern time_t tStart;
extern time_t tEnd;
extern bool bNoConsoleMessage;
// Points at the SDK's version text, or at the program's while the
// command-line entry runs.
extern const char* pcVersionString;
extern const char sVelmora_Version[];
extern const char sVelmoraSDK_Version[];

// ---- steps of a public run call ----
// Primary attributes (INI file, path and profile); 0, -1 for a null list,
// or an exception's result code.
int processPrimaryConfigProperties(_vmr_AttributeKeyValue* attributes);
// The profile section, then every other attribute; 0, 1 for a null list,
// or an exception's result code.
int setIniParameters(_vmr_AttributeKeyValue* attributes);
// Reads the INI file into the option model; 0 or throws.
int loadIni();
// 0, -1 input format not built, -2 output format not built, -3 no settings.
int verifyFormatsAgainstBuild(zorIni* ini);
// Throws error 12 naming the format this build does not convert.
void requireFormatsBuilt(zorIni* ini);
// Creates the kernel; throws error 108 without an input source, 100 when no
// kernel can be made.
void initialize();
// Deletes the kernel and the font mapping definition.
void finalise();
// The teardown of every run and of every failed initialisation.
void deleteAllObjects();
void printResourceInfo(int kind, const char* spoolName);
// "%H:%M:%S" of t in local time.
void formatClock(time_t t, char* buf, size_t size);

// ---- a family ----
struct vmrFamily {
    bool* flag;
    // Installs the family's defaults where none is installed (after the flag
    // is set, before the INI file is read); may be null.
    void (*installDefaults)();
    // Forgets what the family's calls installed for one call only (run at
    // every clean); may be null.
    void (*forgetCallbacks)() = nullptr;
    // The family initialisation reads the INI file (a family that reads it
    // in every run does not).
    bool loadsIni = true;
};
// The family initialisation: statistics reset, console redirection, numeric
// locale, flag, defaults, INI file, product type 2. A failure tears down,
// closes the redirection and clears the flag again (so the next call reads
// the INI file); returns the result code.
int initFamily(const vmrFamily& family);
// The start of every run call: the run's start time, and the family
// initialised unless it already is (its result, or 0).
int startFamily(const vmrFamily& family);
// Clears the flag and closes the redirection; 0.
int cleanFamily(const vmrFamily& family);
// The wrapper of every public run call that takes an attribute list.
int runPublicCall(const vmrFamily& family, _vmr_AttributeKeyValue* attributes,
                  const std::function<int()>& run);

// How a run's handlers deal with one family.
struct vmrRunHandling {
    bool errorCallback = true;       // false for the command-line entry
    bool finalizeKernel = true;      // the kernel's finalize when one exists
    bool resetVersion = false;       // the SDK's version text again
    const char* inputFileName = nullptr;
};
// Runs body (the family's run steps after its init check), catches every
// outcome and maps it: error record, error callback, kernel finalised,
// teardown. Returns body's result or the mapped code.
int guardRun(const vmrRunHandling& handling, const std::function<int()>& body);
// The process-function guard: closes the kernel's current input after a
// failure (abort flag, exit status, last message, finaliser) and passes the
// failure on, an unknown one as error 1.
int guardProcess(const char* inputName, const std::function<void()>& finalizeInput,
                 const std::function<int()>& body);
// One input through the kernel under the process-function guard: the
// family's set-up, the document loop, the resource listing under the given
// name and the input's end; the count of unsupported objects skipped.
int processOneInput(const char* listingName, const std::function<void()>& setUp);

// What a run keeps from its start for its finish lines.
struct vmrRunClock {
    char startText[16];
    bool quiet;
    // The folder the run writes its output files into; empty when the
    // output goes to standard output or to memory.
    std::string outputFolder;
};
// The steps of a run between the family's forced settings and the kernel:
// the log stream, the family's input check, the format check, the paths
// made absolute, the log level, error 48 when the settings' consistency
// check found no run possible, the start time text.
vmrRunClock beginKernelRun(bool settingsOk, const std::function<void()>& checkInput);
// The steps after the family's process function: the result (2 when
// unsupported objects were skipped), the kernel finished (when
// finalizeKernel; the file loop has finished it itself), the kernel deleted,
// the completion message, the teardown and, unless quiet, the start and
// finish lines (formats of the label when given, and the time text) and
// the line that says where the output went (when given; the format of the
// output folder).
struct vmrRunLines {
    const char* startLine;
    const char* finishLine;
    const char* label;
    const char* outputLine = nullptr;
};
// takeOutput, when given, runs once the kernel is finished and before it is
// deleted: the moment to take its output buffer.
int endKernelRun(int unsupported, bool finalizeKernel, const vmrRunClock& clock, const vmrRunLines& lines,
                 const std::function<void()>& takeOutput = nullptr);

// The file family's loop over the option model's input names (wildcards
// expanded): error 23 when none exists, each file through the kernel, the
// file count line unless quiet; the unsupported-object count of the first
// file that had any. Also the loop of check-in runs.
int vmrf_processFiles();

// The output document taken from the kernel; freed unless handed to the
// caller (data set back to null).
struct vmrTakenBuffer {
    unsigned char* data = nullptr;
    long length = 0;
    ~vmrTakenBuffer() { free(data); }
    // Takes the kernel's document buffer over, leaving the kernel none.
    void takeFrom(zorVelmora* kernel);
};

// ---- callbacks ----
void zorExceptionError(zorException* e);
void zorExceptionError(int code, const char* text);
int invokeErrorHandlerCallback(_vmr_Exception* exception);
int _vmr_defaultErrorHandler(_vmr_Exception* exception);
int invokeStatisticsHandlerCallback(_vmr_Statistics* statistics);
int _vmr_defaultStatisticsHandler(_vmr_Statistics* statistics);
bool isStatisticsHandlerInstalled();

int reportUnsupportedAPI(const char* name);
bool doesOptionExist(int argc, char** argv, const char* name);

#endif
