// Whole-process export: `tessaron-host export` of the project that the import makes of the file
// bench_store generates (N master mobs, one composition of N clips over four tracks with a
// transition every tenth cut), for 1,000 and 10,000 mobs, in both forms, each once as imported and
// once with a keyed opacity on every video clip and a keyed gain on every audio clip. Each export
// runs several times; prints the best and median wall time, cpu time, the largest peak resident
// size and its ratio to the project's size, what the effects cost, how the time grows, and the
// machine's load average before and after.
//
//   bench_export [--runs R] [N ...]     (default 7 runs of 1000 and 10000)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The project with a keyed opacity on every video clip and a keyed gain on every audio clip: the
// import's neutral Opacity and Level parameters given three keyframes each.
bool WriteWithEffects(const fs::path& from, const fs::path& to)
{
    std::stringstream text;
    text << std::ifstream(from).rdbuf();
    std::string xml = text.str();
    const auto keyed = [](const char* a, const char* b, const char* c) {
        auto piece = [](const char* time, const char* value) {
            return std::string(time) + "," + value + ",0,0,0.000000,0.166667,0.000000,0.166667;";
        };
        return "<Keyframes>" + piece("0", a) + piece("1016064000000", b) + piece("3048192000000", c) + "</Keyframes>";
    };
    static const std::regex kOpacity("(<Name>Opacity</Name>[^]{0,200}?)<Keyframes></Keyframes>");
    static const std::regex kLevel("(<Name>Level</Name>[^]{0,200}?)<Keyframes></Keyframes>");
    xml = std::regex_replace(xml, kOpacity, "$1" + keyed("100.0", "40.0", "100.0"));
    xml = std::regex_replace(xml, kLevel, "$1" + keyed("0.5", "0.25", "0.5"));
    std::ofstream out(to, std::ios::trunc);
    out << xml;
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const Options options = ParseOptions(argc, argv);

    const fs::path tmp = fs::temp_directory_path() / ("bench_export_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    std::printf("load average before: %s (%u cores)\n", LoadAverage().c_str(), std::thread::hardware_concurrency());
    std::printf("%8s %10s %12s %6s %10s %10s %10s %10s %12s\n", "mobs", "form", "project MB", "runs", "best s",
                "median s", "cpu s", "peak MB", "peak / file");
    double first[4] = {0, 0, 0, 0};
    int firstSize = 0;
    int failures = 0;
    for (int n : options.sizes) {
        const fs::path aaf = MakeStoreFile(bin, tmp, n);
        const fs::path project = tmp / ("project_" + std::to_string(n) + ".xml");
        if (aaf.empty() || RunChild(ImportArgs(bin, tmp, aaf, project), tmp).status != 0 || !fs::exists(project)) {
            std::fprintf(stderr, "no project of %d mobs\n", n);
            ++failures;
            continue;
        }
        fs::remove(aaf);
        const double projectMB = double(fs::file_size(project)) / (1024.0 * 1024.0);
        const fs::path withEffects = tmp / ("project_effects_" + std::to_string(n) + ".xml");
        if (!WriteWithEffects(project, withEffects)) {
            std::fprintf(stderr, "no project with effects of %d mobs\n", n);
            ++failures;
            continue;
        }
        double plain = 0;
        for (int variant = 0; variant < 4; ++variant) {
            const int legacy = variant / 2;
            const bool effects = variant % 2 != 0;
            const fs::path out = tmp / "out.aaf";
            std::vector<double> times, cpu;
            long peakKiB = 0;
            for (int run = 0; run < options.runs; ++run) {
                std::vector<std::string> args = {(bin / "tessaron-host").string(), "export", "--quiet", "--temp-dir",
                                                 tmp.string()};
                if (legacy)
                    args.push_back("--legacy");
                args.push_back((effects ? withEffects : project).string());
                args.push_back(out.string());
                const ChildRun r = RunChild(args, tmp);
                if (r.status != 0 || !fs::exists(out)) {
                    std::fprintf(stderr, "export of %d mobs failed (exit %d)\n", n, r.status);
                    ++failures;
                    break;
                }
                times.push_back(r.seconds);
                cpu.push_back(r.cpuSeconds);
                peakKiB = std::max(peakKiB, r.peakKiB);
                fs::remove(out);
            }
            if (times.empty())
                continue;
            const Spread t = SpreadOf(times);
            const double median = t.median;
            const double peakMB = double(peakKiB) / 1024.0;
            const char* form = legacy ? (effects ? "legacy+fx" : "legacy") : (effects ? "current+fx" : "current");
            std::printf("%8d %10s %12.1f %6zu %10.3f %10.3f %10.3f %10.1f %11.2fx\n", n, form,
                        projectMB, times.size(), t.best, median, SpreadOf(cpu).median, peakMB,
                        peakMB / projectMB);
            if (effects && plain > 0)
                std::printf("         with effects %.2fx the median time without\n", median / plain);
            plain = median;
            if (!firstSize || firstSize == n)
                first[variant] = median;
            else
                std::printf("         median time grows %.1fx from %d to %d mobs\n", median / first[variant], firstSize, n);
        }
        if (!firstSize)
            firstSize = n;
        fs::remove(project);
        fs::remove(withEffects);
    }
    fs::remove_all(tmp);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return failures ? 1 : 0;
}
