// tessaron-host: the command-line host. It loads the module, serves the basic, project converter
// and private dialog suites on its user-interface thread (this one), and runs one command.
#include "HostApp/HostApp.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/KSLThreads.h"
#include "Platform/TessaronSuites.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

// Goes from 0 to 1 and is not reset here, so one interruption holds for the rest of the run:
// writes stop, questions take their defaults and ExitFor reports a cancel.
std::atomic<int> gInterrupted{0};

Options& TheOptions()
{
    // Built on first use. main fills it before the module is loaded; the callbacks and dialogs
    // read it afterwards.
    static Options options;
    return options;
}

void PrintError(const std::string& utf8)
{
    // Written by length, so a null byte inside the text does not cut it short.
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void PrintError(const kvocore::UTF16String& text)
{
    PrintError(kvocore::utility::UTF16ToUTF8(text));
}

namespace {

// The usage text lists these values too; change both together.
constexpr int kExitSuccess = 0, kExitCancelled = 1, kExitFailure = 2, kExitUsage = 64;

const char kUsage[] =
    "usage: tessaron-host describe [options]\n"
    "       tessaron-host import [options] IN.aaf OUT.xml\n"
    "       tessaron-host export [options] IN.xml OUT.aaf\n"
    "options (after the command word):\n"
    "  --legacy          export in the legacy AAF form\n"
    "  --embed-audio     embed WAVE and AIFC audio on export\n"
    "  --yes, --no       answer the module's questions and dialogs (--no saves nothing)\n"
    "  --save-path P     where to save extracted audio, a file or a folder (default: beside the output)\n"
    "  --buffer-size N   transfer chunk size in bytes (default 65536)\n"
    "  --temp-dir D      the host's temporary directory\n"
    "  --module PATH     the module to load (default: ../lib/libTessaronAAF.so beside this program)\n"
    "  --quiet           no progress output\n"
    "  --help            this text\n"
    "exit status: 0 success, 1 cancelled, 2 failure, 64 usage error\n";

int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "tessaron-host: %s\n", problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

std::string DefaultModulePath()
{
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for the zero written below.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "libTessaronAAF.so";
    exe[n] = 0;
    std::string dir(exe);
    // A program at /opt/t/bin/tessaron-host gives /opt/t/bin, and so
    // /opt/t/bin/../lib/libTessaronAAF.so.
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../lib/libTessaronAAF.so";
}

std::string Absolute(const std::string& path)
{
    // An empty path stays empty rather than becoming the current folder. Dots and links are not
    // resolved: ../a in /x/y gives /x/y/../a.
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// Project data of the running import or export.
struct Transfer {
    FILE* file = nullptr;
    bool failed = false;
    int error = 0; // errno of the failed write
};

int WriteProjectBytes(void* handle, uint32_t count, const void* buffer)
{
    auto* t = static_cast<Transfer*>(handle);
    // Leaves failed unset, so that Convert reports a cancel and not a write error.
    if (gInterrupted)
        return 1; // cancelled: the output is not kept anyway
    // With an item size of 1 the result is a byte count, and a short write counts as a failure.
    // errno is kept at once, because later calls may change it.
    if (!t || !t->file || std::fwrite(buffer, 1, count, t->file) != count) {
        if (t) {
            t->failed = true;
            t->error = errno;
        }
        return 1;
    }
    return 0;
}

// Fills the caller's buffer with up to the option's bufferSize bytes, the same size Convert puts
// in the record, so the buffer must be at least that large. more is only ever cleared here; a
// caller that loops on it has to set it first.
int ReadProjectBytes(void* handle, uint8_t* more, uint32_t* count, void* buffer)
{
    auto* t = static_cast<Transfer*>(handle);
    *count = 0;
    if (!t || !t->file) {
        *more = 0;
        return -1;
    }
    size_t n = std::fread(buffer, 1, static_cast<size_t>(TheOptions().bufferSize), t->file);
    *count = static_cast<uint32_t>(n);
    // A short fread may mean the end or an error; only ferror tells them apart.
    if (std::ferror(t->file)) {
        *more = 0;
        return -1;
    }
    // Looks one byte ahead, so the last chunk already clears more even when it is full. A file of
    // 131072 bytes read by 65536 ends with the second call, with no empty third one.
    int c = std::fgetc(t->file);
    if (c == EOF)
        *more = 0;
    else
        std::ungetc(c, t->file);
    return 0;
}

// These tables have static lifetime, so pointers to them stay valid for as long as the module is
// loaded.
const tess::ProjectConverterSuite kConverterSuite{&WriteProjectBytes, &ReadProjectBytes};
const tess::PrivateDialogSuite kDialogSuite{&RunDialog};

int RequestSuite(const char* name, int version, const void** out)
{
    if (!name || !out)
        return -1;
    *out = nullptr;
    // Name and version must both match exactly; for anything else out stays null and the result is
    // -1.
    if (std::strcmp(name, tess::kProjectConverterSuiteName) == 0 && version == tess::kProjectConverterSuiteVersion)
        *out = &kConverterSuite;
    else if (std::strcmp(name, tess::kPrivateDialogSuiteName) == 0 && version == tess::kPrivateDialogSuiteVersion)
        *out = &kDialogSuite;
    return *out ? 0 : -1;
}

const tess::BasicSuite kBasicSuite{&RequestSuite};
const tess::BasicSuite* GetBasicSuite()
{
    return &kBasicSuite;
}
// The module starts from this table: it leads to the basic suite, whose RequestSuite hands out the
// converter and dialog suites.
const tess::HostTable kHostTable{&GetBasicSuite};

void OnInterrupt(int)
{
    // Does nothing but store to an atomic, since little else is allowed in a signal handler. The
    // running code polls the value.
    gInterrupted = 1;
}

int ExitFor(int result)
{
    // An interruption outranks the module's result: even a 0 becomes a cancel, and an import's
    // output is then dropped.
    if (gInterrupted || result == 1)
        return kExitCancelled;
    return result == 0 ? kExitSuccess : kExitFailure;
}

std::string Field(const char16_t* text, size_t max)
{
    size_t n = 0;
    // Stops at max as well as at a null, so a field filled to its end without a terminator is not
    // overrun.
    while (n < max && text[n])
        ++n;
    return kvocore::utility::UTF16ToUTF8(std::u16string_view(text, n));
}

int Describe(tess::ProjectConverterEntryFn entry)
{
    // Zeroed first, so a direction the module leaves untouched counts as not offered.
    tess::ConverterInfoRecord info{};
    int r = entry(tess::kSelector_Describe, &info);
    if (r != 0) {
        std::fprintf(stderr, "tessaron-host: describe failed (%d)\n", r);
        return kExitFailure;
    }
    if (info.importOffered)
        std::printf("import: %s  pattern %s  format %s\n", Field(info.importDescription, 30).c_str(),
                    Field(info.importPattern, 30).c_str(), Field(info.importFormatName, 30).c_str());
    if (info.exportOffered)
        std::printf("export: %s  pattern %s  format %s\n", Field(info.exportDescription, 30).c_str(),
                    Field(info.exportPattern, 30).c_str(), Field(info.exportFormatName, 30).c_str());
    return kExitSuccess;
}

// mkstemps creates a file for its owner alone, so Convert works out the usual mode from this: 0666
// with a mask of 022 gives 0644.
mode_t gUmask = 022;

// The reason of a failed call, as the system gives it.
std::string Reason(int error)
{
    // ErrorText is given the errno value negated.
    return kvocore::utility::UTF16ToUTF8(KSL::ErrorText(-error));
}

// A path as printed: bytes that are not UTF-8 shown as \xNN.
std::string Shown(const std::string& path)
{
    std::string out;
    for (size_t i = 0; i < path.size();) {
        size_t n = 1;
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80) {
            // The lead byte gives the length of the sequence: 0xC3 gives 2, 0xE2 gives 3, 0xF0
            // gives 4. A stray continuation byte such as 0x80 gives 0.
            n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
            const std::string piece = n && i + n <= path.size() ? path.substr(i, n) : std::string();
            // A sequence is printed as it is only if it survives the trip through UTF-16
            // unchanged. Otherwise one byte is escaped and the next is judged afresh, so the byte
            // FF between a and b prints as a\xFFb.
            if (piece.empty() || kvocore::utility::UTF16ToUTF8(kvocore::utility::UTF8ToUTF16(piece)) != piece) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
                ++i;
                continue;
            }
        }
        out.append(path, i, n);
        i += n;
    }
    return out;
}

bool IsUtf8(const std::string& text)
{
    // Malformed input shows as a difference after the round trip.
    return kvocore::utility::UTF16ToUTF8(kvocore::utility::UTF8ToUTF16(text)) == text;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tessaron-host: %s\n", message.c_str());
    return kExitFailure;
}

std::string DirectoryOf(const std::string& path)
{
    // A bare out.xml gives a dot, /out.xml gives a slash and /a/out.xml gives /a, so a slash and a
    // name can follow any of them.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The project file of an export, opened without waiting on a pipe; only a regular file is read.
FILE* OpenProjectFile(const std::string& path, std::string& problem)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here. The type is then
    // checked on the open descriptor, so it is that of the very file read, and the flag is cleared
    // again before reading.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = errno == ENOENT ? "it does not exist" : Reason(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return nullptr;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here on the stream owns the descriptor; it is closed by hand only when fdopen fails.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        problem = Reason(errno);
        ::close(fd);
    }
    return file;
}

// Checks made before anything is written: the output is never the input, nor a folder, a pipe or
// a device, nor a file that cannot be written (an import writes it here; an export's module checks
// its destination itself). An empty text when the run may go on.
std::string OutputProblem(bool import, const std::string& in, const std::string& out, struct stat& outStat,
                          bool& outExists)
{
    outExists = false;
    // A missing output is no problem, since it will be created; any other stat error ends the run.
    if (::stat(out.c_str(), &outStat) != 0)
        return errno == ENOENT ? std::string() : "cannot write " + Shown(out) + ": " + Reason(errno);
    outExists = true;
    struct stat inStat;
    // Comparing device and inode also catches the same file under another spelling, a symbolic
    // link or a hard link.
    if (::stat(in.c_str(), &inStat) == 0 && inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino)
        return "the output " + Shown(out) + " is the input file; nothing was written";
    if (!import)
        return {};
    if (S_ISDIR(outStat.st_mode))
        return "cannot write " + Shown(out) + ": it is a folder";
    if (!S_ISREG(outStat.st_mode))
        return "cannot write " + Shown(out) + ": it is not a regular file";
    // The mode bits are tested as well because access succeeds for root even on a file of mode
    // 0444.
    if ((outStat.st_mode & 0222) == 0 || ::access(out.c_str(), W_OK) != 0)
        return "cannot overwrite " + Shown(out) + ": it is read-only";
    return {};
}

int Convert(tess::ProjectConverterEntryFn entry, bool import, const std::string& in, const std::string& out)
{
    // The module takes host text: a path it is given must be UTF-8.
    const std::string& modulePath = import ? in : out;
    if (!IsUtf8(modulePath))
        return Fail("the path " + Shown(modulePath) + " is not valid UTF-8; rename the file or folder");
    struct stat outStat;
    bool outExists = false;
    if (std::string problem = OutputProblem(import, in, out, outStat, outExists); !problem.empty())
        return Fail(problem);

    Transfer transfer;
    std::string partial;
    if (import) {
        // A short name of its own beside the output, whatever the output's name.
        partial = DirectoryOf(out) + "/.tessaron-XXXXXX.part";
        // The 5 is the length of the .part suffix. mkstemps replaces the X characters in place, so
        // partial then holds the real name. Being in the output's folder keeps the later rename
        // within one file system.
        int fd = ::mkstemps(partial.data(), 5);
        if (fd < 0)
            return Fail("cannot write in the folder " + Shown(DirectoryOf(out)) + ": " + Reason(errno));
        (void)::fchmod(fd, outExists ? (outStat.st_mode & 07777) : (0666 & ~gUmask));
        transfer.file = ::fdopen(fd, "wb");
        if (!transfer.file) {
            // Saved first, because close and remove may change errno.
            const int error = errno;
            ::close(fd);
            std::remove(partial.c_str());
            return Fail("cannot write " + Shown(out) + ": " + Reason(error));
        }
    } else {
        std::string problem;
        transfer.file = OpenProjectFile(in, problem);
        if (!transfer.file)
            return Fail("cannot read " + Shown(in) + ": " + problem);
    }
    // The record holds bare pointers to this text, the buffer and the transfer, so all three must
    // outlive the call to entry.
    const kvocore::UTF16String path = kvocore::utility::UTF8ToUTF16(modulePath);
    std::vector<unsigned char> buffer(static_cast<size_t>(TheOptions().bufferSize));
    tess::ConverterTransferRecord record{};
    record.hostHandle = &transfer;
    record.path = path.c_str();
    record.buffer = buffer.data();
    record.bufferSize = TheOptions().bufferSize;
    record.host = &kHostTable;

    // Runs the whole conversion. Meanwhile the module calls back through the host table: an import
    // writes its project with WriteProjectBytes, an export reads it with ReadProjectBytes, and
    // dialogs go to RunDialog.
    int r = entry(import ? tess::kSelector_Import : tess::kSelector_Export, &record);
    int status = ExitFor(r);
    bool closed = true;
    int closeError = 0;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. If both
    // flush and close fail, the flush's reason is kept.
    if (std::fflush(transfer.file) != 0) {
        closed = false;
        closeError = errno;
    }
    if (std::fclose(transfer.file) != 0 && closed) {
        closed = false;
        closeError = errno;
    }
    // An export only read this file, so its close errors do not matter.
    if (import) {
        std::string problem;
        // The order matters. A cancel hides write errors, and a failed write explains more than
        // the module's own result code. The rename comes last and runs only after a successful,
        // fully closed write, so until then an existing output stays as it was.
        if (status != kExitCancelled && transfer.failed)
            problem = "cannot write " + Shown(out) + ": " + Reason(transfer.error);
        else if (status == kExitSuccess && !closed)
            problem = "cannot write " + Shown(out) + ": " + Reason(closeError);
        else if (status == kExitSuccess && std::rename(partial.c_str(), out.c_str()) != 0)
            problem = "cannot write " + Shown(out) + ": " + Reason(errno);
        if (!problem.empty())
            status = Fail(problem);
        // After a successful rename the temporary name is gone; in the other cases the partial
        // file is removed.
        if (status != kExitSuccess)
            std::remove(partial.c_str());
        if (!problem.empty())
            return status; // said why
    }
    if (status == kExitFailure)
        std::fprintf(stderr, "tessaron-host: %s failed (%d)\n", import ? "import" : "export", r);
    else if (status == kExitCancelled)
        std::fprintf(stderr, "tessaron-host: %s cancelled\n", import ? "import" : "export");
    return status;
}

bool ParseInt(const char* s, int& out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // Refuses trailing text as in 12x, an empty string, zero and negatives, and 3000000000, which
    // is above INT_MAX. out keeps its old value on failure.
    if (errno || !end || *end || end == s || v <= 0 || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace
} // namespace host

int main(int argc, char** argv)
{
    using namespace host;
    Options& o = TheOptions();
    if (argc < 2)
        return Usage("no command");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    }
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value, so the value is never read as an option itself: --save-path --no
        // takes --no as the path.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                Usage((std::string(name) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return kExitSuccess;
        } else if (a == "--legacy") {
            o.legacy = true;
        } else if (a == "--embed-audio") {
            o.embedAudio = true;
        } else if (a == "--yes") {
            o.answer = 1;
        } else if (a == "--no") {
            // The last of --yes and --no wins.
            o.answer = -1;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--save-path") {
            const char* v = value("--save-path");
            if (!v)
                return kExitUsage;
            o.savePath = Absolute(v);
            o.hasSavePath = true;
        } else if (a == "--buffer-size") {
            const char* v = value("--buffer-size");
            if (!v)
                return kExitUsage;
            if (!ParseInt(v, o.bufferSize))
                return Usage("--buffer-size needs a positive number");
        } else if (a == "--temp-dir") {
            const char* v = value("--temp-dir");
            if (!v)
                return kExitUsage;
            o.tempDir = Absolute(v);
        } else if (a == "--module") {
            const char* v = value("--module");
            if (!v)
                return kExitUsage;
            // Left as given, not made absolute: dlopen looks up a name without a slash in the
            // library search path.
            o.modulePath = v;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            args.push_back(a);
        }
    }
    const bool isDescribe = command == "describe";
    const bool isImport = command == "import", isExport = command == "export";
    if (!isDescribe && !isImport && !isExport)
        return Usage(("unknown command " + command).c_str());
    if (isDescribe ? !args.empty() : args.size() != 2)
        return Usage("wrong number of arguments");

    KSL::ThreadManager::SetMainThread();
    if (!o.tempDir.empty())
        KSL::PathUtils::SetTempDirectory(kvocore::utility::UTF8ToUTF16(o.tempDir));
    if (o.modulePath.empty())
        o.modulePath = DefaultModulePath();

    // The mask can only be read by setting it, so it is put back at once. This is done before the
    // module is loaded, while no work of its own can be creating files.
    gUmask = ::umask(0);
    ::umask(gUmask);

    // Ctrl-C, SIGTERM and SIGHUP cancel; a write past the file-size limit fails like a full disk.
    struct sigaction sa {};
    sa.sa_handler = &OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a question waiting on the terminal ends with its default
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);

    // For tests: the work waits until Ctrl-C has asked for a cancel.
    if (const char* hold = std::getenv("TESSARON_HOST_HOLD_WORK"); hold && std::strcmp(hold, "1") == 0)
        KSL::SharedThreadedWorkQueue::SetHoldForTesting(true);

    // RTLD_NOW resolves the module's functions at once, so a missing symbol fails here and not in
    // the middle of a conversion.
    void* module = ::dlopen(o.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "tessaron-host: cannot load the module: %s\n", ::dlerror());
        return kExitFailure;
    }
    auto entry = reinterpret_cast<tess::ProjectConverterEntryFn>(::dlsym(module, tess::kProjectConverterEntryName));
    if (!entry) {
        std::fprintf(stderr, "tessaron-host: the module has no %s\n", tess::kProjectConverterEntryName);
        ::dlclose(module);
        return kExitFailure;
    }

    int status;
    if (isDescribe) {
        status = Describe(entry);
    } else {
        // Set before Convert, because RunSaveFile derives its proposed folder from it while the
        // module runs.
        o.outputPath = Absolute(args[1]);
        status = Convert(entry, isImport, Absolute(args[0]), o.outputPath);
    }
    // Comes before dlclose, which may unmap the module's code while queued work still needs it.
    KSL::SharedThreadedWorkQueue::Instance()->Shutdown();
    ::dlclose(module);
    return status;
}
