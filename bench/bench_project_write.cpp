// Writing the imported project to the host: the import run (in this process) hands its finished
// project over as the driver takes it, and the project is then written, once into nothing (the
// serializer alone) and once in the host's way (chunks of a 64 KiB buffer, each written to a file
// as tessaron-host does). For the files that bench_store generates, 1,000 and 10,000 mobs; prints
// best and median of the runs and the load average before and after.
//
//   bench_project_write [--runs R] [N ...]     (default 7 runs of 1000 and 10000)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Core/ProjectHandOver.h"
#include "Import/Run/ImportRun.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The host's side of the transfer: a buffer of its size, each full one written to the file.
class HostFile final : public TessAAF::ProjectBytesSink {
public:
    explicit HostFile(const fs::path& path) : mFile(path.empty() ? nullptr : std::fopen(path.c_str(), "wb")), mBuffer(64 * 1024) {}
    ~HostFile() override
    {
        if (mFile)
            std::fclose(mFile);
    }
    bool Write(const char* data, size_t size) override
    {
        while (size) {
            const size_t part = std::min(size, mBuffer.size() - mUsed);
            std::memcpy(mBuffer.data() + mUsed, data, part);
            mUsed += part;
            data += part;
            size -= part;
            if (mUsed == mBuffer.size() && !Send())
                return false;
        }
        return true;
    }
    bool Finish() { return !mUsed || Send(); }
    size_t Bytes() const { return mBytes; }

private:
    bool Send()
    {
        mBytes += mUsed;
        const bool ok = !mFile || std::fwrite(mBuffer.data(), 1, mUsed, mFile) == mUsed;
        mUsed = 0;
        return ok;
    }
    std::FILE* mFile;
    std::vector<char> mBuffer;
    size_t mUsed = 0;
    size_t mBytes = 0;
};

// One import and the time of writing its project to out (nothing when empty); negative on failure.
double WriteOnce(const fs::path& module, const fs::path& aaf, const fs::path& tmp, const fs::path& out, size_t& bytes)
{
    const kvocore::UTF16String projectPath = kvocore::utility::UTF8ToUTF16((tmp / "handed_over.xml").string());
    TessAAF::ProjectHandOver handOver(projectPath);
    if (TessAAFImport::RunImport(kvocore::utility::UTF8ToUTF16(aaf.string()), projectPath,
                                 kvocore::utility::UTF8ToUTF16(module.string()), nullptr) != 0)
        return -1;
    std::unique_ptr<TessAAF::FinishedProject> project = handOver.Take();
    if (!project)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        HostFile host(out);
        ok = project->WriteTo(host) && host.Finish();
        bytes = host.Bytes();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(out);
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path module = bin.parent_path() / "lib" / "libTessaronAAF.so"; // its template lies beside it
    const Options options = ParseOptions(argc, argv);
    const fs::path tmp = fs::temp_directory_path() / ("bench_project_write_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    std::printf("load average before: %s (%u cores)\n", LoadAverage().c_str(), std::thread::hardware_concurrency());
    std::printf("%8s %10s %22s %22s\n", "mobs", "project MB", "serialize best/median", "to the host best/median");
    int failures = 0;
    for (int n : options.sizes) {
        const fs::path aaf = MakeStoreFile(bin, tmp, n);
        if (aaf.empty()) {
            std::fprintf(stderr, "bench_store --make %d failed\n", n);
            ++failures;
            continue;
        }
        std::vector<double> alone, host;
        size_t bytes = 0;
        for (int run = 0; run < options.runs; ++run) {
            const double a = WriteOnce(module, aaf, tmp, {}, bytes);
            const double h = WriteOnce(module, aaf, tmp, tmp / "project.xml", bytes);
            if (a < 0 || h < 0) {
                std::fprintf(stderr, "import of %d mobs failed\n", n);
                ++failures;
                break;
            }
            alone.push_back(a);
            host.push_back(h);
        }
        const Spread a = SpreadOf(alone), h = SpreadOf(host);
        std::printf("%8d %10.1f %10.3f s %8.3f s %10.3f s %8.3f s\n", n, double(bytes) / (1024.0 * 1024.0), a.best,
                    a.median, h.best, h.median);
        fs::remove(aaf);
    }
    fs::remove_all(tmp);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return failures ? 1 : 0;
}
