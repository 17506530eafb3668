// Compound-file container: writing and reading containers with many entries and with a few
// large streams. Arguments: number of storages (each with small streams) and sector size.
#include "AAFStore/CfbFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace aafstore::cfb;

namespace {

// `storages` objects under one collection storage, each with a "properties" stream of
// `streamSize` bytes, every fourth with an index stream and a child storage: the shape of an
// AAF file's mob set.
std::unique_ptr<Writer> BuildTree(size_t storages, size_t streamSize, unsigned sectorSize)
{
    auto w = std::make_unique<Writer>(sectorSize);
    ClassId clsid{};
    clsid[0] = 0x0D;
    const uint32_t top = w->AddStorage(0, u"Header-2", clsid);
    const uint32_t content = w->AddStorage(top, u"Content-3b03", clsid);
    // streamSize must be at least 90, because the smaller streams below take their 28 and 90 bytes
    // from this same buffer.
    std::vector<uint8_t> data(streamSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31);
    for (size_t i = 0; i < storages; ++i) {
        char name[32];
        // The hexadecimal index makes each name unique within the collection: storage 255 is
        // "Mobs-1901{ff}".
        std::snprintf(name, sizeof name, "Mobs-1901{%zx}", i);
        std::u16string n(name, name + std::strlen(name));
        const uint32_t s = w->AddStorage(content, n, clsid);
        w->Append(w->AddStream(s, u"properties"), data.data(), data.size());
        // Adds three entries to every fourth storage. 1,000 storages thus give 2,000 entries plus
        // 750, besides the two storages at the top.
        if (i % 4 == 0) {
            w->Append(w->AddStream(s, u"Slots-4403 index"), data.data(), 28);
            const uint32_t slot = w->AddStorage(s, u"Slots-4403{0}", clsid);
            w->Append(w->AddStream(slot, u"properties"), data.data(), 90);
        }
    }
    return w;
}

// Saves to memory, so the benchmarks that use it measure no disk access. A failure is printed here
// and not passed on to the caller.
std::vector<uint8_t> Save(Writer& w)
{
    std::vector<uint8_t> out;
    std::string error;
    if (!w.SaveToMemory(out, &error)) std::fprintf(stderr, "save failed: %s\n", error.c_str());
    return out;
}

// Goes through the entries by id, not down the tree, and returns the stream bytes read. The buffer
// is reused from stream to stream. For 1,000 storages of 200 bytes the sum is 229,500: 200,000
// plus 250 times 118.
uint64_t WalkAll(const Reader& r)
{
    uint64_t total = 0;
    std::vector<uint8_t> data;
    std::string error;
    for (uint32_t id = 0; id < r.Count(); ++id) {
        if (r.At(id).type != EntryType::Stream) continue;
        if (r.ReadStream(id, data, &error)) total += data.size();
    }
    return total;
}

void BM_WriteTree(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const unsigned sector = unsigned(state.range(1));
    size_t bytes = 0;
    for (auto _ : state) {
        // Building the tree is inside the loop, so the time covers adding the entries as well as
        // saving.
        auto w = BuildTree(n, 200, sector);
        auto out = Save(*w);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_ReadTree(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    const unsigned sector = unsigned(state.range(1));
    // Built once before the loop; only opening and reading are timed.
    const auto file = Save(*BuildTree(n, 200, sector));
    size_t entries = 0;
    for (auto _ : state) {
        std::string error;
        auto r = Reader::FromMemory(file, &error);
        // SkipWithError does not leave the loop body, which is why the lines after it test r
        // again.
        if (!r) state.SkipWithError(error.c_str());
        entries = r ? r->Count() : 0;
        benchmark::DoNotOptimize(r ? WalkAll(*r) : 0);
    }
    state.counters["entries"] = double(entries);
    state.SetBytesProcessed(int64_t(file.size()) * state.iterations());
}

// About 77 MB and 100,000 entries (mostly mini-stream streams), written to a file and
// opened from it, as a large AAF file would be.
void BM_LargeFileOpenAndRead(benchmark::State& state)
{
    const unsigned sector = unsigned(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "bench_cfb_large.aaf").string();
    const std::u16string upath(path.begin(), path.end());
    {
        // The block releases the writer and its 60 MB of stream data before the timed reading
        // begins.
        auto w = BuildTree(40000, 1500, sector);
        std::string error;
        if (!w->Save(upath, &error)) state.SkipWithError(error.c_str());
    }
    size_t entries = 0;
    for (auto _ : state) {
        std::string error;
        auto r = Reader::Open(upath, &error);
        if (!r) state.SkipWithError(error.c_str());
        entries = r ? r->Count() : 0;
        benchmark::DoNotOptimize(r ? WalkAll(*r) : 0);
    }
    state.counters["entries"] = double(entries);
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

void BM_LargeFileWrite(benchmark::State& state)
{
    const unsigned sector = unsigned(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "bench_cfb_write.aaf").string();
    const std::u16string upath(path.begin(), path.end());
    // Each pass saves to the same path, so a single file is left to measure and remove after the
    // loop.
    for (auto _ : state) {
        auto w = BuildTree(40000, 1500, sector);
        std::string error;
        if (!w->Save(upath, &error)) state.SkipWithError(error.c_str());
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

// A few large streams (embedded essence): 4 x 16 MB written and read back.
void BM_LargeStreams(benchmark::State& state)
{
    const unsigned sector = unsigned(state.range(0));
    std::vector<uint8_t> essence(16u << 20, 0x5A);
    for (auto _ : state) {
        Writer w(sector);
        for (int i = 0; i < 4; ++i) {
            // The digit is made by adding i to '0', which gives proper names for up to ten
            // streams.
            const std::u16string name = u"EssenceData-1902{" + std::u16string(1, char16_t(u'0' + i)) + u"}";
            const uint32_t s = w.AddStorage(0, name);
            const uint32_t d = w.AddStream(s, u"Data-2702");
            // Sixteen appends of 1 MiB fill a stream. The essence size must stay a multiple of 1
            // MiB, or the last append would read past its end.
            for (size_t off = 0; off < essence.size(); off += 1 << 20) w.Append(d, essence.data() + off, 1 << 20);
        }
        auto file = Save(w);
        std::string error;
        // The container is moved into the reader, so file must not be used after this.
        auto r = Reader::FromMemory(std::move(file), &error);
        if (!r) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(r ? WalkAll(*r) : 0);
    }
    // Counts 64 MiB of essence for each pass, once, though it is both written and read.
    state.SetBytesProcessed(int64_t(4 * essence.size()) * state.iterations());
}

} // namespace

// Six runs, every storage count with both sector sizes: range(0) is the count and range(1) the
// sector size.
BENCHMARK(BM_WriteTree)->ArgsProduct({{1000, 10000, 100000}, {4096, 512}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTree)->ArgsProduct({{1000, 10000, 100000}, {4096, 512}})->Unit(benchmark::kMillisecond);
// The tree size is fixed in these benchmarks, so their one argument, range(0), is the sector size.
BENCHMARK(BM_LargeFileOpenAndRead)->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeFileWrite)->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeStreams)->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
