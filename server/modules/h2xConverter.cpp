#include "h2xConverter.h"

#include "h2xProxy.h"
#include "svrGlobals.h"
#include "zorUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// The converter release the service is built and tested against (Debian's
// wkhtmltopdf package).
const char* wkhtmltopdf_version() { return "0.12.6"; }
const char* wkhtmltoimage_version() { return "0.12.6"; }

// ---- what the programs print

void h2xOutputReader::feed(const char* bytes, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        char c = bytes[i];
        if (c == '\n' || c == '\r') {
            line(pending);
            pending.clear();
        } else if (pending.size() < 4096) {
            // A line is only ever a message: anything longer is cut.
            pending += c;
        }
    }
}

void h2xOutputReader::finish()
{
    line(pending);
    pending.clear();
}

void h2xOutputReader::line(const std::string& text)
{
    static const struct {
        const char* error;
        int code;
    } network[] = {
        {"ContentNotFoundError", 404},
        {"AuthenticationRequiredError", 401},
        {"ContentAccessDenied", 403},
    };
    if (text.find("network error: ") != std::string::npos) {
        for (const auto& n : network) {
            if (text.find(n.error) != std::string::npos)
                httpCode = n.code;
        }
    }
    auto rest = [&](size_t from) {
        size_t at = text.find_first_not_of(' ', from);
        return at == std::string::npos ? std::string() : text.substr(at);
    };
    if (text.compare(0, 6, "Error:") == 0 && onError)
        onError(rest(6));
    else if (text.compare(0, 8, "Warning:") == 0 && onWarning)
        onWarning(rest(8));
}

// ---- settings and flags

namespace {
enum FlagKind { WITH_VALUE, WHEN_TRUE, WHEN_FALSE };

// Values other users must not see in the process list: always, or when
// they carry a login (a proxy written as user:password@host).
enum Secrecy { PUBLIC, SECRET, SECRET_WITH_LOGIN };

struct Flag {
    const char* name;
    const char* flag;
    FlagKind kind;
    Secrecy secrecy = PUBLIC;

    bool isSecret(const std::string& value) const
    {
        return secrecy == SECRET || (secrecy == SECRET_WITH_LOGIN && value.find('@') != std::string::npos);
    }
};

// Page settings: the same for both programs.
const Flag kPageFlags[] = {
    {"web.loadImages", "--no-images", WHEN_FALSE},
    {"web.enableJavascript", "--disable-javascript", WHEN_FALSE},
    {"web.printMediaType", "--print-media-type", WHEN_TRUE},
    {"web.defaultEncoding", "--encoding", WITH_VALUE},
    {"web.minimumFontSize", "--minimum-font-size", WITH_VALUE},
    {"web.background", "--no-background", WHEN_FALSE},
    {"web.enableIntelligentShrinking", "--disable-smart-shrinking", WHEN_FALSE},
    {"load.username", "--username", WITH_VALUE},
    {"load.password", "--password", WITH_VALUE, SECRET},
    {"load.jsdelay", "--javascript-delay", WITH_VALUE},
    {"load.zoomFactor", "--zoom", WITH_VALUE},
    {"load.blockLocalFileAccess", "--disable-local-file-access", WHEN_TRUE},
    {"load.stopSlowScripts", "--no-stop-slow-scripts", WHEN_FALSE},
    {"load.debugJavascript", "--debug-javascript", WHEN_TRUE},
    {"load.loadErrorHandling", "--load-error-handling", WITH_VALUE},
    {"load.proxy", "--proxy", WITH_VALUE, SECRET_WITH_LOGIN},
};

const Flag kPdfGlobalFlags[] = {
    {"size.paperSize", "--page-size", WITH_VALUE},
    {"size.width", "--page-width", WITH_VALUE},
    {"size.height", "--page-height", WITH_VALUE},
    {"orientation", "--orientation", WITH_VALUE},
    {"margin.top", "--margin-top", WITH_VALUE},
    {"margin.bottom", "--margin-bottom", WITH_VALUE},
    {"margin.left", "--margin-left", WITH_VALUE},
    {"margin.right", "--margin-right", WITH_VALUE},
    {"dpi", "--dpi", WITH_VALUE},
    {"documentTitle", "--title", WITH_VALUE},
    {"imageQuality", "--image-quality", WITH_VALUE},
    {"imageDPI", "--image-dpi", WITH_VALUE},
    {"useCompression", "--no-pdf-compression", WHEN_FALSE},
    {"outline", "--outline", WHEN_TRUE},
};

const Flag kImageGlobalFlags[] = {
    {"fmt", "--format", WITH_VALUE},
    {"quality", "--quality", WITH_VALUE},
    {"screenWidth", "--width", WITH_VALUE},
    {"screenHeight", "--height", WITH_VALUE},
    {"crop.left", "--crop-x", WITH_VALUE},
    {"crop.top", "--crop-y", WITH_VALUE},
    {"crop.width", "--crop-w", WITH_VALUE},
    {"crop.height", "--crop-h", WITH_VALUE},
    {"transparent", "--transparent", WHEN_TRUE},
    {"smartWidth", "--disable-smart-width", WHEN_FALSE},
};

template <size_t N> const Flag* findFlag(const Flag (&table)[N], const char* name)
{
    for (const Flag& f : table) {
        if (strcmp(f.name, name) == 0)
            return &f;
    }
    return nullptr;
}

bool isTrue(const std::string& value)
{
    return strcasecmp(value.c_str(), "true") == 0 || strcasecmp(value.c_str(), "yes") == 0 ||
           strcasecmp(value.c_str(), "on") == 0 || value == "1";
}

// A path or address as an argument that the program cannot take for a flag.
std::string asOperand(const std::string& text) { return !text.empty() && text[0] == '-' ? "./" + text : text; }

// Settings in the order given; the layer's own names ("out", "page", "in")
// are kept apart from those that become flags.
struct Settings {
    std::vector<std::pair<const Flag*, std::string>> flags;
    std::vector<std::string> unknown;
    std::string out;
    std::string input;
    bool hasInput = false;

    // A setting of that name was given with a true value.
    bool isOn(const char* name) const
    {
        for (const auto& f : flags) {
            if (strcmp(f.first->name, name) == 0 && isTrue(f.second))
                return true;
        }
        return false;
    }

    // A setting of that name was given.
    bool names(const char* name) const
    {
        for (const auto& f : flags) {
            if (strcmp(f.first->name, name) == 0)
                return true;
        }
        return false;
    }

    // Secret flags go to secrets, the others to argv.
    void addFlags(std::vector<std::string>& argv, std::vector<std::string>& secrets) const
    {
        for (const auto& f : flags) {
            switch (f.first->kind) {
            case WITH_VALUE: {
                std::vector<std::string>& to = f.first->isSecret(f.second) ? secrets : argv;
                to.push_back(f.first->flag);
                to.push_back(f.second);
                break;
            }
            case WHEN_TRUE:
                if (isTrue(f.second))
                    argv.push_back(f.first->flag);
                break;
            case WHEN_FALSE:
                if (!isTrue(f.second))
                    argv.push_back(f.first->flag);
                break;
            }
        }
    }
};

template <size_t N> int setSetting(Settings* s, const Flag (&table)[N], const char* name, const char* value)
{
    if (s == nullptr || name == nullptr || value == nullptr)
        return 0;
    const Flag* flag = findFlag(table, name);
    if (flag == nullptr)
        flag = findFlag(kPageFlags, name);
    if (flag == nullptr) {
        s->unknown.push_back(name);
        return 0;
    }
    s->flags.emplace_back(flag, value);
    return 1;
}

// A private folder for one conversion: the programs' runtime folder, the
// objects' PDFs, pages given in memory and output kept in memory.
std::string makePrivateFolder()
{
    std::string base = sTempDir[0] != '\0' ? std::string(sTempDir) : std::string("/tmp/");
    if (base.back() != '/')
        base += '/';
    std::string pattern = base + "h2x.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        return std::string();
    return std::string(name.data());
}

void removeFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    // The folder holds only files the layer wrote and the programs' runtime files.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool readFile(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char buffer[65536];
    size_t n;
    out.clear();
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(file);
    return true;
}

bool writeFile(const std::string& path, const char* text)
{
    return zorUtils::writeFile(path.c_str(), reinterpret_cast<const unsigned char*>(text), strlen(text)) == 1;
}

// One line of further arguments for wkhtmltopdf's --read-args-from-stdin:
// each argument quoted, with backslash before a quote or a backslash. The
// program reads a line into a fixed buffer and takes every line as a run of
// its own, so a line break in a value or a longer line is refused (false).
bool argumentLine(const std::vector<std::string>& args, std::string& line)
{
    line.clear();
    for (const std::string& a : args) {
        if (a.find_first_of("\r\n") != std::string::npos)
            return false;
        line += line.empty() ? "\"" : " \"";
        for (char c : a) {
            if (c == '"' || c == '\\')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    line += '\n';
    return line.size() < 16384;
}

// The program's path as the search path finds it (a name with a slash
// stays); empty when none is executable.
std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::string folders = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= folders.size()) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = end > at ? folders.substr(at, end - at) : std::string(".");
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::string();
}

// The converter's network guard: VMRSERVER_H2X_GUARD names it, else the
// one installed beside the library (../lib of the program's folder), else
// the one of the build; empty when none is there.
std::string guardPath()
{
    const char* setting = getenv("VMRSERVER_H2X_GUARD");
    if (setting != nullptr && *setting != '\0')
        return access(setting, R_OK) == 0 ? std::string(setting) : std::string();
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string folder(self);
        folder = folder.substr(0, folder.find_last_of('/'));
        std::string installed = folder + "/../" VMR_H2X_GUARD_INSTALLED;
        if (access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return access(VMR_H2X_GUARD_BUILT, R_OK) == 0 ? std::string(VMR_H2X_GUARD_BUILT) : std::string();
}

// The memory the program holds in private writable mappings (what
// RLIMIT_DATA counts), in bytes; 0 when it cannot be read.
unsigned long long dataSize(pid_t pid)
{
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(pid));
    FILE* file = fopen(name, "r");
    if (file == nullptr)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    while (fgets(line, sizeof line, file) != nullptr) {
        if (strncmp(line, "VmData:", 7) == 0) {
            kb = strtoull(line + 7, nullptr, 10);
            break;
        }
    }
    fclose(file);
    return kb * 1024;
}
} // namespace

h2xLimits h2xLimits::fromSettings()
{
    h2xLimits limits;
    limits.memoryMB = svrNumberSetting("VMRSERVER_H2X_MEMORY_MB", 2048);
    limits.cpuSeconds = svrNumberSetting("VMRSERVER_H2X_CPU_SECONDS", 60);
    limits.timeoutSeconds = svrNumberSetting("VMRSERVER_H2X_TIMEOUT", 120);
    return limits;
}

namespace {
// Runs a program without a shell; its output goes to the reader, stdin
// (when given) to its standard input. The program runs under the limits:
// its data memory (RLIMIT_DATA, and a watch that stops it on reaching the
// limit, since an allocation refused inside the converter may only slow it
// down; 90% of the limit counts as reached), its processor time
// (RLIMIT_CPU) and the time-out; no core file.
// The exit status, or -1 when it could not start or was stopped at a
// limit, which the reader is told as an error naming the limit.
int runProgram(const std::vector<std::string>& argv, const std::string& runtimeFolder, h2xOutputReader& reader,
               const std::string& stdinText = std::string(), const std::vector<std::string>& extraEnv = {})
{
    const h2xLimits limits = h2xLimits::fromSettings();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        if (strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 &&
            strncmp(*e, "LD_PRELOAD=", 11) != 0 && strncmp(*e, "VMR_H2X_PROXY_PORT=", 19) != 0)
            env.push_back(*e);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_RUNTIME_DIR=" + runtimeFolder);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> copy(argv);
    std::vector<char*> args;
    for (std::string& a : copy)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    auto tell = [&reader](const std::string& text) {
        std::string line = "Error: " + text;
        reader.feed(line.c_str(), line.size());
        reader.finish();
    };
    const std::string program = findProgram(argv[0]);
    if (program.empty()) {
        tell("Unable to start " + argv[0]);
        return -1;
    }

    // Standard input is written whole before the program starts (it is far
    // below a pipe's capacity): no write can meet a program gone.
    int inFds[2] = {-1, -1};
    if (!stdinText.empty()) {
        if (pipe2(inFds, O_CLOEXEC) != 0)
            return -1;
        bool written = write(inFds[1], stdinText.data(), stdinText.size()) == static_cast<ssize_t>(stdinText.size());
        close(inFds[1]);
        if (!written) {
            close(inFds[0]);
            return -1;
        }
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (inFds[0] >= 0)
            close(inFds[0]);
        return -1;
    }
    const unsigned long long memoryLimit = static_cast<unsigned long long>(limits.memoryMB) * 1024 * 1024;
    rlimit memory = {static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit)};
    rlimit cpu = {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 5)};
    rlimit noCore = {0, 0};
    // Closed by the exec: until then the child is a copy of the service,
    // whose memory is not the program's.
    int execFds[2];
    if (pipe2(execFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (inFds[0] >= 0)
            close(inFds[0]);
        return -1;
    }
    // Only calls that are safe between fork and exec in a process with
    // threads (the proxy's) run in the child.
    pid_t pid = fork();
    if (pid == 0) {
        int input = inFds[0] >= 0 ? inFds[0] : open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0)
            _exit(127);
        if ((limits.memoryMB > 0 && setrlimit(RLIMIT_DATA, &memory) != 0) ||
            (limits.cpuSeconds > 0 && setrlimit(RLIMIT_CPU, &cpu) != 0) || setrlimit(RLIMIT_CORE, &noCore) != 0)
            _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    close(execFds[1]);
    if (inFds[0] >= 0)
        close(inFds[0]);
    if (pid < 0) {
        close(execFds[0]);
        close(pipeFds[0]);
        tell("Unable to start " + argv[0]);
        return -1;
    }
    char ignored;
    while (read(execFds[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(execFds[0]);
    const long timeout = static_cast<long>(limits.timeoutSeconds) * 1000;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    enum { RUNNING, TIMED_OUT, MEMORY } stopped = RUNNING;
    unsigned long long peak = 0;
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= timeout) {
            kill(pid, SIGKILL);
            stopped = TIMED_OUT;
            break;
        }
        // Close to the limit the program only frees and collects, or goes on
        // without what it was refused: it is stopped there.
        peak = std::max(peak, dataSize(pid));
        if (limits.memoryMB > 0 && peak >= memoryLimit / 100 * 90) {
            kill(pid, SIGKILL);
            stopped = MEMORY;
            break;
        }
        pollfd p = {pipeFds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(std::min(timeout - spent, 100L)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        reader.feed(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    reader.finish();
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double cpuUsed = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const bool signalled = WIFSIGNALED(status);
    if (stopped == MEMORY || (limits.memoryMB > 0 && peak >= memoryLimit / 100 * 90) ||
        (signalled && limits.memoryMB > 0 && peak >= memoryLimit / 100 * 80)) {
        SVR_WARN("mod_h2x", argv[0] << " was stopped at its memory limit at " << peak / (1024 * 1024)
                                    << " MB of data memory, " << cpuUsed << " s of processor time");
        tell(svrFormat("%s was stopped at its memory limit of %lu MB (VMRSERVER_H2X_MEMORY_MB)", argv[0].c_str(),
                       limits.memoryMB));
        return -1;
    }
    if (signalled && limits.cpuSeconds > 0 &&
        (WTERMSIG(status) == SIGXCPU || cpuUsed >= static_cast<double>(limits.cpuSeconds))) {
        tell(svrFormat("%s was stopped at its processor time limit of %lu s (VMRSERVER_H2X_CPU_SECONDS)",
                       argv[0].c_str(), limits.cpuSeconds));
        return -1;
    }
    if (stopped == TIMED_OUT) {
        tell(svrFormat("%s was stopped after its time-out of %lu s (VMRSERVER_H2X_TIMEOUT)", argv[0].c_str(),
                       limits.timeoutSeconds));
        return -1;
    }
    if (signalled) {
        tell(svrFormat("%s ended abnormally (signal %d)", argv[0].c_str(), WTERMSIG(status)));
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        tell("Unable to start " + argv[0]);
        return -1;
    }
    SVR_DEBUG("mod_h2x", argv[0] << " ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                 << ", data memory at most " << peak / (1024 * 1024) << " MB, " << cpuUsed
                                 << " s of processor time");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Object {
    Settings settings;
    std::string data;
    bool hasData = false;
};

// What both converters share.
struct Conversion {
    Settings global;
    std::vector<Object> objects;
    std::string folder;
    std::vector<unsigned char> output;
    int httpCode = 0;

    ~Conversion() { removeFolder(folder); }

    // Runs the program for one input into target; 0 for a clean exit.
    int run(const char* program, const Settings& page, const std::string& input, const std::string& target,
            h2xOutputReader& reader)
    {
        // Warnings and errors only: no progress lines.
        std::vector<std::string> argv = {program, "--log-level", "warn"};
        // The page reaches the web through the service's proxy, which keeps
        // it out of the service's own network; a proxy of the module file's
        // takes that task over.
        h2xProxy proxy;
        if (!global.names("load.proxy") && !page.names("load.proxy")) {
            if (!proxy.start()) {
                const char* refused = "Error: Unable to start the converter's proxy";
                reader.feed(refused, strlen(refused));
                reader.finish();
                return -1;
            }
            argv.push_back("--proxy");
            argv.push_back(proxy.address());
        }
        // A page's scripts run only where the module file turns them on:
        // a script may open sockets of its own (WebSockets) and spend memory
        // and time at will.
        const bool scripts = global.isOn("web.enableJavascript") || page.isOn("web.enableJavascript");
        if (!global.names("web.enableJavascript") && !page.names("web.enableJavascript"))
            argv.push_back("--disable-javascript");
        // A script's own sockets do not take the proxy: the guard keeps
        // every connection of the program to the proxy.
        std::vector<std::string> guardEnv;
        if (!global.names("load.proxy") && !page.names("load.proxy")) {
            const std::string guard = guardPath();
            if (!guard.empty()) {
                guardEnv.push_back("LD_PRELOAD=" + guard);
                guardEnv.push_back("VMR_H2X_PROXY_PORT=" + proxy.address().substr(proxy.address().rfind(':') + 1));
            } else if (scripts) {
                const char* refused = "Error: The converter's network guard (vmrh2xguard.so) is missing: a page's "
                                      "scripts stay off";
                reader.feed(refused, strlen(refused));
                reader.finish();
                return -1;
            }
        }
        std::vector<std::string> secrets;
        global.addFlags(argv, secrets);
        if (&page != &global)
            page.addFlags(argv, secrets);
        std::string stdinText;
        if (secrets.empty()) {
            argv.push_back(asOperand(input));
            argv.push_back(asOperand(target));
        } else {
            // The process list shows every argument to every user: a secret
            // and the operands after it reach the program on its standard
            // input, which only the PDF program reads arguments from.
            const char* refused = nullptr;
            secrets.push_back(asOperand(input));
            secrets.push_back(asOperand(target));
            if (strcmp(program, "wkhtmltopdf") != 0)
                refused = std::find(secrets.begin(), secrets.end(), "--password") != secrets.end()
                              ? "Error: A page-load password is not supported for images"
                              : "Error: A proxy login is not supported for images";
            else if (!argumentLine(secrets, stdinText))
                refused = "Error: A page-load setting holds a line break or is too long";
            if (refused != nullptr) {
                reader.feed(refused, strlen(refused));
                reader.finish();
                return -1;
            }
            argv.push_back("--read-args-from-stdin");
        }
        int rc = runProgram(argv, folder, reader, stdinText, guardEnv);
        if (reader.httpErrorCode() != 0)
            httpCode = reader.httpErrorCode();
        return rc;
    }

    // The page of an object: its "page" setting or its HTML in a file.
    bool inputOf(Object& object, size_t index, std::string& input)
    {
        if (object.hasData) {
            input = folder + "/page" + std::to_string(index) + ".html";
            return writeFile(input, object.data.c_str());
        }
        input = object.settings.input;
        return object.settings.hasInput;
    }

    int convert(const char* program, bool pdf, const std::function<void(const char*)>& error,
                const std::function<void(const char*)>& warning)
    {
        output.clear();
        httpCode = 0;
        for (const std::string& name : global.unknown)
            warning(("Unknown setting: " + name).c_str());
        for (const Object& o : objects) {
            for (const std::string& name : o.settings.unknown)
                warning(("Unknown setting: " + name).c_str());
        }
        folder = folder.empty() ? makePrivateFolder() : folder;
        if (folder.empty()) {
            error("Unable to create a temporary folder");
            return 0;
        }
        h2xOutputReader reader([&](const std::string& t) { error(t.c_str()); },
                               [&](const std::string& t) { warning(t.c_str()); });
        const bool toMemory = global.out.empty();
        // The image program takes its format from the output's extension
        // unless one is given.
        std::string format = "png";
        for (const auto& f : global.flags) {
            if (strcmp(f.first->name, "fmt") == 0 && !f.second.empty() && f.second.size() < 8 &&
                std::all_of(f.second.begin(), f.second.end(), [](char c) { return isalnum((unsigned char)c); }))
                format = f.second;
        }
        const std::string target = toMemory ? folder + (pdf ? "/output.pdf" : "/output." + format) : global.out;
        int rc = 0;
        if (!pdf) {
            if (!global.hasInput) {
                error("No input given");
                return 0;
            }
            rc = run(program, global, global.input, target, reader);
        } else if (objects.empty()) {
            error("No page given");
            return 0;
        } else if (objects.size() == 1) {
            std::string input;
            if (!inputOf(objects[0], 0, input)) {
                error("No page given");
                return 0;
            }
            rc = run(program, objects[0].settings, input, target, reader);
        } else {
            // One input per program run: a PDF per object, joined by qpdf.
            std::vector<std::string> join = {"qpdf", "--empty", "--pages"};
            for (size_t i = 0; i < objects.size() && rc == 0; i++) {
                std::string input;
                if (!inputOf(objects[i], i, input)) {
                    error("No page given");
                    return 0;
                }
                std::string part = folder + "/object" + std::to_string(i) + ".pdf";
                rc = run(program, objects[i].settings, input, part, reader);
                join.push_back(part);
            }
            if (rc == 0) {
                join.push_back("--");
                join.push_back(asOperand(target));
                rc = runProgram(join, folder, reader);
                if (rc != 0)
                    error("Unable to join the pages' documents");
            }
        }
        if (rc != 0) {
            // A failed page still leaves a document (the error page): never
            // hand it on as the output.
            unlink(target.c_str());
            return 0;
        }
        if (toMemory && !readFile(target, output)) {
            error("Unable to read the converted output");
            return 0;
        }
        if (toMemory)
            unlink(target.c_str());
        return 1;
    }
};
} // namespace

struct wkhtmltopdf_global_settings : Settings {};
struct wkhtmltopdf_object_settings : Settings {};
struct wkhtmltoimage_global_settings : Settings {};

struct wkhtmltopdf_converter : Conversion {
    wkhtmltopdf_str_callback onError = nullptr;
    wkhtmltopdf_str_callback onWarning = nullptr;
};

struct wkhtmltoimage_converter : Conversion {
    wkhtmltoimage_str_callback onError = nullptr;
    wkhtmltoimage_str_callback onWarning = nullptr;
};


namespace {
// What the two converters' functions share.
template <class C> int convertWith(C* c, const char* program, bool pdf)
{
    if (c == nullptr)
        return 0;
    return c->convert(
        program, pdf,
        [c](const char* t) {
            if (c->onError)
                c->onError(c, t);
        },
        [c](const char* t) {
            if (c->onWarning)
                c->onWarning(c, t);
        });
}

long outputOf(const Conversion* c, const unsigned char** data)
{
    if (data != nullptr)
        *data = c != nullptr && !c->output.empty() ? c->output.data() : nullptr;
    return c != nullptr ? static_cast<long>(c->output.size()) : 0;
}

// Moves the settings into the converter and releases their record.
template <class S> void takeSettings(Conversion* c, S* settings)
{
    if (settings == nullptr)
        return;
    c->global = std::move(*settings);
    delete settings;
}
} // namespace

int wkhtmltopdf_init(int) { return 1; }
int wkhtmltopdf_deinit() { return 1; }

wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings() { return new wkhtmltopdf_global_settings(); }
wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings() { return new wkhtmltopdf_object_settings(); }
void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings) { delete settings; }

int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings, const char* name, const char* value)
{
    if (settings != nullptr && name != nullptr && value != nullptr && strcmp(name, "out") == 0) {
        settings->out = value;
        return 1;
    }
    return setSetting(settings, kPdfGlobalFlags, name, value);
}

int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings, const char* name, const char* value)
{
    if (settings != nullptr && name != nullptr && value != nullptr && strcmp(name, "page") == 0) {
        settings->input = value;
        settings->hasInput = true;
        return 1;
    }
    return setSetting(settings, kPdfGlobalFlags, name, value);
}

wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings)
{
    wkhtmltopdf_converter* converter = new wkhtmltopdf_converter();
    takeSettings(converter, settings);
    return converter;
}

void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter) { delete converter; }

void wkhtmltopdf_set_error_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback)
{
    if (converter != nullptr)
        converter->onError = callback;
}

void wkhtmltopdf_set_warning_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback)
{
    if (converter != nullptr)
        converter->onWarning = callback;
}

void wkhtmltopdf_add_object(wkhtmltopdf_converter* converter, wkhtmltopdf_object_settings* settings, const char* data)
{
    if (converter == nullptr) {
        delete settings;
        return;
    }
    Object object;
    if (settings != nullptr) {
        object.settings = std::move(*settings);
        delete settings;
    }
    if (data != nullptr) {
        object.data = data;
        object.hasData = true;
    }
    converter->objects.push_back(std::move(object));
}

int wkhtmltopdf_convert(wkhtmltopdf_converter* c) { return convertWith(c, "wkhtmltopdf", true); }

int wkhtmltopdf_http_error_code(wkhtmltopdf_converter* converter) { return converter ? converter->httpCode : 0; }

long wkhtmltopdf_get_output(wkhtmltopdf_converter* converter, const unsigned char** data)
{
    return outputOf(converter, data);
}

int wkhtmltoimage_init(int) { return 1; }
int wkhtmltoimage_deinit() { return 1; }

wkhtmltoimage_global_settings* wkhtmltoimage_create_global_settings() { return new wkhtmltoimage_global_settings(); }

int wkhtmltoimage_set_global_setting(wkhtmltoimage_global_settings* settings, const char* name, const char* value)
{
    if (settings != nullptr && name != nullptr && value != nullptr) {
        if (strcmp(name, "out") == 0) {
            settings->out = value;
            return 1;
        }
        if (strcmp(name, "in") == 0) {
            settings->input = value;
            settings->hasInput = true;
            return 1;
        }
    }
    return setSetting(settings, kImageGlobalFlags, name, value);
}

wkhtmltoimage_converter* wkhtmltoimage_create_converter(wkhtmltoimage_global_settings* settings, const char* data)
{
    wkhtmltoimage_converter* converter = new wkhtmltoimage_converter();
    takeSettings(converter, settings);
    if (data != nullptr) {
        // The page in memory becomes the input file of the program.
        converter->folder = makePrivateFolder();
        std::string page = converter->folder + "/page.html";
        if (!converter->folder.empty() && writeFile(page, data)) {
            converter->global.input = page;
            converter->global.hasInput = true;
        }
    }
    return converter;
}

void wkhtmltoimage_destroy_converter(wkhtmltoimage_converter* converter) { delete converter; }

void wkhtmltoimage_set_error_callback(wkhtmltoimage_converter* converter, wkhtmltoimage_str_callback callback)
{
    if (converter != nullptr)
        converter->onError = callback;
}

void wkhtmltoimage_set_warning_callback(wkhtmltoimage_converter* converter, wkhtmltoimage_str_callback callback)
{
    if (converter != nullptr)
        converter->onWarning = callback;
}

int wkhtmltoimage_convert(wkhtmltoimage_converter* c) { return convertWith(c, "wkhtmltoimage", false); }

int wkhtmltoimage_http_error_code(wkhtmltoimage_converter* converter) { return converter ? converter->httpCode : 0; }

long wkhtmltoimage_get_output(wkhtmltoimage_converter* converter, const unsigned char** data)
{
    return outputOf(converter, data);
}
