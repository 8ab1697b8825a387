// The file family (a list of input files, outputs to files) and the
// command-line entry, which runs the same file loop over its own options.

#include "velmora.h"
#include "velmoraFrame.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zorException.h"
#include "zorFileInfo.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorOptionsParser.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVMRIniParser.h"
#include "zorVelmora.h"
#include "zorWatchdog.h"

#include <unistd.h>

extern zorString* pmsInputFileName;
extern zorFileInfo* pmFileInfo;

namespace
{

bool bIsVelmoraFileInitialized = false;
const vmrFamily kFileFamily = {&bIsVelmoraFileInitialized, nullptr};

std::string currentDirectory()
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// The folder of the program's own file, symbolic links resolved, with its
// trailing '/'. A path that names the program gives it; a bare name (the
// program found on PATH) says nothing of the folder, which the system then
// reports for the running program. A path that does not resolve keeps its
// folder as typed.
std::string programFolder(const char* argv0)
{
    char resolved[PATH_MAX];
    std::string program;
    if (argv0 != nullptr && strchr(argv0, '/') != nullptr) {
        program = realpath(argv0, resolved) != nullptr ? resolved : argv0;
    } else {
        ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n <= 0)
            return std::string();
        program.assign(resolved, static_cast<size_t>(n));
    }
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

int vmrf_processStandardInput()
{
    return processOneInput("stdin", [] { pmVelmora->initializeStdinProcess(); });
}

int vmrf_process()
{
    try {
        pmVelmora->initialize();
        int n = pmIni->isStdin() ? vmrf_processStandardInput() : vmrf_processFiles();
        pmVelmora->finalize();
        return n;
    } catch (zorException*) {
        pmVelmora->finalize();
        throw;
    } catch (const char*) {
        pmVelmora->finalize();
        throw;
    }
}

// Whatever an output engine left in standard output's buffer is written
// now, while the run can still fail: flushed at exit, a full disk or a closed
// pipe would cut the output short unseen.
void checkStandardOutput()
{
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout))
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, "standard output", strerror(errno != 0 ? errno : EIO));
}

// Steps 4 to 16 of a file run, after the family's settings are forced;
// settingsOk is the answer of the consistency check.
int runFiles(bool settingsOk, const vmrRunLines& lines, const std::function<void()>& checkInput)
{
    vmrRunClock clock = beginKernelRun(settingsOk, checkInput);
    // A fault left on standard output by an earlier run is not this run's.
    bool console = pmIni->isStdout();
    if (console)
        clearerr(stdout);
    initialize();
    // vmrf_process brackets all files with the kernel's start and end.
    int unsupported = vmrf_process();
    if (console)
        checkStandardOutput();
    return endKernelRun(unsupported, false, clock, lines);
}

} // namespace

// A copy of the option model's input names for the iterator, which takes
// its list over.
static zorLinkedList<char>* copyOfInputNames(zorIni* ini)
{
    zorLinkedList<char>* names = ini->getInputFilenameList();
    if (names == nullptr)
        return nullptr;
    auto* copy = new zorLinkedList<char>(true);
    for (zorNode<char>* node = names->getFirst(); node != nullptr; node = names->getNext(node))
        if (const char* name = node->getInfo())
            copy->add(zorUtils::newText(name, strlen(name)));
    return copy;
}

int vmrf_processFiles()
{
    delete pmFileInfo;
    pmFileInfo = nullptr;
    pmFileInfo = new zorFileInfo(copyOfInputNames(pmIni), true);
    const char* file = pmFileInfo->getFirst();
    if (file == nullptr) {
        // A folder named as input is there but is no file: say so rather
        // than that it was not found.
        if (zorLinkedList<char>* names = pmIni->getInputFilenameList())
            for (zorNode<char>* node = names->getFirst(); node != nullptr; node = names->getNext(node))
                if (node->getInfo() != nullptr && zorUtils::isDirectory(node->getInfo()))
                    throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                                           zorException::SEVERITY_ERROR, true, node->getInfo(), strerror(EISDIR));
        const char* missing = pmFileInfo->getMissingFiles();
        if (missing == nullptr)
            missing = pmIni->getFilenameList();
        throw new zorException(__FILE__, __LINE__, zorException::INPUT_FILE_NOT_FOUND, zorException::SEVERITY_ERROR,
                               true, missing != nullptr ? missing : "");
    }
    int count = 0;
    int unsupported = 0;
    for (; file != nullptr; file = pmFileInfo->getNext()) {
        ++count;
        delete pmsInputFileName;
        pmsInputFileName = new zorString(file);
        const char* name = pmsInputFileName->getValue();
        int n = processOneInput(name, [&] { pmVelmora->initializeFileProcess(name); });
        // The first file with skipped objects decides the result.
        if (unsupported == 0)
            unsupported = n;
    }
    if (!pmIni->isQuiet())
        fprintf(pSTDERR, "\nTotal number of files processed: %d \n", count);
    return unsupported;
}

extern "C" int initVelmora_f(void)
{
    return initFamily(kFileFamily);
}

extern "C" int cleanVelmora_f(void)
{
    return cleanFamily(kFileFamily);
}

extern "C" int velmora_f(vmrFilenameList* files)
{
    if (int rc = startFamily(kFileFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    // vmrf_process has finished the kernel on every path it leaves.
    handling.finalizeKernel = false;
    handling.resetVersion = true;
    return guardRun(handling, [&] {
        pmIni = zorGlobalDSPool::getSingleton()->getIni();
        pmIni->setVelmora_f(true);
        bool settingsOk = pmIni->validateSelf();
        return runFiles(settingsOk, {"\n\nVelmora Started at : %s \n", "\n\nVelmora Finished at : %s \n", nullptr}, [&] {
            if (files == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::NULL_FILE_LIST,
                                       zorException::SEVERITY_ERROR, true);
            for (vmrFilenameList* node = files; node != nullptr; node = node->next)
                pmIni->addInputFilename(node->name);
        });
    });
}

extern "C" int velmora_File(vmrPropertyList* attributes, vmrFilenameList* files)
{
    if (files == nullptr)
        return -1;
    return runPublicCall(kFileFamily, attributes, [&] { return velmora_f(files); });
}

extern "C" int _velmora_m(int argc, char** argv)
{
    // The command-line entry's process is the program's: SIGTERM, SIGINT and
    // SIGHUP end its run within a second or two wherever it is, with their
    // numbered message and the files it was writing removed, a second one
    // at once; one the caller set to be ignored stays so (nohup). The
    // program holds them back until here.
    zorWatchdog::takeEndingSignals();
    zorWatchdog::start(true);
    {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGHUP);
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    }
    bool redirect = doesOptionExist(argc, argv, "-ncm");
    if (redirect)
        openSTDERRFile(nullptr);
    tStart = time(nullptr);
    initSDKProcess();
    pcVersionString = sVelmora_Version;

    std::unique_ptr<zorOptionsParser> options;
    auto leave = [&](int rc) {
        options.reset();
        if (redirect)
            closeSTDERRFile();
        return rc;
    };

    vmrRunHandling handling;
    handling.errorCallback = false;
    handling.finalizeKernel = false;
    handling.resetVersion = true;
    int rc = guardRun(handling, [&] {
        options.reset(new zorOptionsParser(argc, argv));
        if (argc <= 1) {
            options->usage();
            options.reset();
            deleteAllObjects();
            return -1;
        }
        if (argc == 2) {
            int flags = options->processForFlagOptions();
            if (flags < 0) {
                options.reset();
                deleteAllObjects();
                // A flag that ends the program (help, versions) is a
                // success; a flag the reader does not know is not.
                return flags == zorOptionsParser::RESULT_STOP ? -1 : 0;
            }
        }
        pmIni = zorGlobalDSPool::getSingleton()->getIni();
        pmIni->setProductType(1);
        // The program works where its user works: relative paths of the INI
        // file and of the options, and the output and log folders, are taken
        // from the current directory, not from the install folder.
        pmIni->setRelativePathBase(currentDirectory().c_str());
        options->parsePrimaryConfigOptions();
        if (pmIni->isDefault(32)) {
            // Without an INI path option the INI file is the one beside the
            // program.
            std::string dir = programFolder(argv[0]);
            if (!dir.empty())
                pmIni->setINIFilePath(dir.c_str());
        }
        {
            zorVMRIniParser ini;
            ini.parse();
        }
        if (pmIni->getTransformationProfile() != nullptr) {
            zorVMRIniParser profile;
            profile.parseSection(pmIni->getTransformationProfile());
        }
        int parsed = options->parse();
        bool ok = parsed == 0;
        pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
        options.reset();
        if (!ok) {
            // The reader has printed why; nothing is transformed. A password
            // the reader encrypted on request ends the program normally.
            deleteAllObjects();
            return doesOptionExist(argc, argv, "-epwd:") ? 0 : -1;
        }
        // Quiet runs (-q, and -q2, which turns it on too) print no banner.
        if (!pmIni->isQuiet() && !pmIni->isQuiet2()) {
            fprintf(pSTDERR, "\nRunning %s\n", pmIni->getVelmoraVersion() != nullptr ? pmIni->getVelmoraVersion() : "");
            fprintf(pSTDERR, "Velmora document transformation SDK\n");
            fprintf(pSTDERR, "Support: see the documentation delivered with the product\n");
        }
        bool settingsOk = pmIni->validateSelf();
        return runFiles(settingsOk,
                        {"\n\n%s Started at : %s \n", "\n\n%s Finished at : %s \n", argv[0] != nullptr ? argv[0] : "",
                         "Output written to %s\n"},
                        [] {});
    });
    return leave(rc);
}
