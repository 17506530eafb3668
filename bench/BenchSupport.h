// What the whole-process benchmarks share: running a program as a child with its wall time, cpu
// time and peak resident size, the load average, the arguments, and best and median of the runs.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

struct ChildRun {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
    double cpuSeconds = 0; // user and system time of the child
};

// Runs args in a child process with TMPDIR set, its standard output to out (none when empty) and
// standard error dropped: the host's log of warnings goes there, and the figures matter here.
inline ChildRun RunChild(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& out = {})
{
    ChildRun r;
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", tmp.c_str(), 1);
        if (!freopen(out.empty() ? "/dev/null" : out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKiB = usage.ru_maxrss;
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

inline std::string LoadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// "[--runs R] [N ...]": runs of each size (default 7) and the sizes (default 1,000 and 10,000).
struct Options {
    int runs = 7;
    std::vector<int> sizes;
};
inline Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else
            o.sizes.push_back(std::atoi(argv[i]));
    }
    if (o.sizes.empty())
        o.sizes = {1000, 10000};
    return o;
}

// Best and median of a set of figures (none gives zeros).
struct Spread {
    double best = 0;
    double median = 0;
};
inline Spread SpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

// bench_store's file of n mobs, made in tmp; empty when it could not be made.
inline fs::path MakeStoreFile(const fs::path& bin, const fs::path& tmp, int n)
{
    const fs::path aaf = tmp / ("bench_store_" + std::to_string(n) + ".aaf");
    const ChildRun made = RunChild({(bin / "bench_store").string(), "--make", std::to_string(n)}, tmp, tmp / "made.txt");
    return made.status == 0 && fs::exists(aaf) ? aaf : fs::path();
}

// The argument list of a quiet tessaron-host import of aaf into project, answering no.
inline std::vector<std::string> ImportArgs(const fs::path& bin, const fs::path& tmp, const fs::path& aaf,
                                           const fs::path& project)
{
    return {(bin / "tessaron-host").string(), "import", "--no", "--quiet", "--temp-dir", tmp.string(), aaf.string(),
            project.string()};
}

} // namespace bench
