// Whole-process import: `tessaron-host import` of the files that bench_store generates (N master
// mobs with file and tape source mobs, one composition of N clips over four tracks with a
// transition every tenth cut), for 1,000 and 10,000 mobs. Each import runs several times; prints
// the best and median wall time, the largest peak resident size and its ratio to the file's size,
// how the time grows, and the machine's load average before and after.
//
//   bench_import [--runs R] [N ...]     (default 7 runs of 1000 and 10000)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char** argv)
{
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const Options options = ParseOptions(argc, argv);

    const fs::path tmp = fs::temp_directory_path() / ("bench_import_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    std::printf("load average before: %s (%u cores)\n", LoadAverage().c_str(), std::thread::hardware_concurrency());
    std::printf("%8s %10s %8s %10s %10s %10s %12s\n", "mobs", "file MB", "runs", "best s", "median s", "peak MB",
                "peak / file");
    double first = 0;
    int firstSize = 0;
    int failures = 0;
    for (int n : options.sizes) {
        const fs::path aaf = MakeStoreFile(bin, tmp, n);
        if (aaf.empty()) {
            std::fprintf(stderr, "bench_store --make %d failed\n", n);
            ++failures;
            continue;
        }
        const fs::path project = tmp / ("project_" + std::to_string(n) + ".xml");
        std::vector<double> times;
        long peakKiB = 0;
        for (int run = 0; run < options.runs; ++run) {
            const ChildRun r = RunChild(ImportArgs(bin, tmp, aaf, project), tmp);
            if (r.status != 0) {
                std::fprintf(stderr, "import of %d mobs failed (exit %d)\n", n, r.status);
                ++failures;
                break;
            }
            times.push_back(r.seconds);
            peakKiB = std::max(peakKiB, r.peakKiB);
            fs::remove(project);
        }
        if (times.empty())
            continue;
        const Spread t = SpreadOf(times);
        const double fileMB = double(fs::file_size(aaf)) / (1024.0 * 1024.0);
        const double peakMB = double(peakKiB) / 1024.0;
        std::printf("%8d %10.1f %8zu %10.3f %10.3f %10.1f %11.1fx\n", n, fileMB, times.size(), t.best, t.median, peakMB,
                    peakMB / fileMB);
        if (!firstSize) {
            first = t.median;
            firstSize = n;
        } else {
            std::printf("         median time grows %.1fx from %d to %d mobs\n", t.median / first, firstSize, n);
        }
        fs::remove(aaf);
        fs::remove(project);
    }
    fs::remove_all(tmp);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return failures ? 1 : 0;
}
