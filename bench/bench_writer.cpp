// The AAF writer: writing the model of an N-clip project (N sources, each with a tape source mob,
// a picture and a sound file source mob and a master mob, and one composition of N clips over four
// tracks with a transition every tenth cut), and embedding a large WAVE file.
//
//   bench_writer                   the benchmarks (1,000 and 10,000 clips)
//   bench_writer --phases N [OUT]  writes the N-clip model once, printing the time of the mobs and
//                                  of the save (and keeping the file as OUT when given)
//   bench_writer --embed MB        embeds a WAVE file of MB megabytes made for the run, printing
//                                  the time and the peak resident size before and after
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "Model/AudioHeaderCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"
#include "Writer/AAFExporter.h"
#include "AAFStore/AAF.h"

namespace fs = std::filesystem;
using kvocore::UTF16String;

namespace {

// Times how long the exporter takes to turn an in-memory project into an AAF file, and what
// embedding a long WAVE file costs in time and memory. The benchmark and the one-shot phase run
// share MakeModel, whose clips name their sources only by ID text. Each run drives a BenchExporter
// in one order: Create, WriteSource, WriteComposition if there is a composition, then CloseFile,
// whose result decides whether the save worked. Scratch names carry the process ID, so two runs at
// once do not overwrite each other's files.
class BenchExporter : public AAF::Exporter {
public:
    BenchExporter(const fs::path& path, bool embed) : Exporter(kvocore::utility::UTF8ToUTF16(path.string()), Settings(embed)) {}
    bool IsLegacyFormat() override { return false; }
    bool Create()
    {
        aafstore::aafProductIdentification_t id;
        id.companyName = u"Quarn";
        id.productName = u"Tessaron Pro";
        id.productVersionString = u"5.0";
        return CreateFile(id);
    }

private:
    // Static because it runs while the base class is being constructed, before this object's own
    // part exists.
    static ExportSettings Settings(bool embed)
    {
        ExportSettings s;
        s.SetEmbedAudio(embed);
        return s;
    }
};

struct Model {
    std::vector<std::unique_ptr<TessAAF::Footage>> sources;
    std::unique_ptr<TessAAF::Composition> composition;
};

Model MakeModel(int n)
{
    Model m;
    for (int i = 0; i < n; ++i) {
        auto f = std::make_unique<TessAAF::Footage>();
        UTF16String id = kvocore::utility::AsciiToUTF16(std::to_string(i));
        f->SetIDText(id);
        f->SetName(u"Clip " + id);
        f->SetTapeName(u"Tape " + id);
        f->SetMediaPath(u"/media/clip" + id + u".mov");
        f->SetHasVideo(true);
        f->SetHasAudio(true);
        f->SetChannelCount(1);
        f->SetLength(500);
        f->SetFrameRate(Rational{25, 1});
        f->SetSampleRate(Rational{48000, 1});
        f->SetDropFrame(false);
        m.sources.push_back(std::move(f));
    }
    m.composition = std::make_unique<TessAAF::Composition>();
    m.composition->SetID(u"seq");
    m.composition->SetName(u"Sequence");
    m.composition->SetEditRate(Rational{25, 1});
    m.composition->SetDropFrame(false);
    // Integer division: with n = 10 each track gets 2 clips, so sources 8 and 9 are written but no
    // clip uses them.
    const int perTrack = n / 4;
    AUID dissolve = MakeAUID(0x0C3BEA40, 0xFC0511D2, 0x8A290050, 0x040EF7D2);
    for (int t = 0; t < 4; ++t) {
        auto* track = new TessAAF::Track();
        int64_t start = 0;
        for (int k = 0; k < perTrack; ++k) {
            auto* clip = new TessAAF::Layer();
            // Must spell the number just as the source loop did. In a 1,000-clip model, clip 5 of
            // track 2 asks for source 505, and no source is used twice.
            clip->SetSourceID(kvocore::utility::AsciiToUTF16(std::to_string(t * perTrack + k)));
            // Only the first two tracks, the video ones, get transitions. The test k > 0 leaves
            // out the first clip, which has nothing before it to dissolve from.
            bool cut = t < 2 && k > 0 && k % 10 == 0;
            if (cut) {
                auto* tr = new TessAAF::Transition();
                // The transition covers the last 10 units of the previous clip, and the next clip
                // is pulled back by the same 10. At k = 10 start is 1,000, so the transition and
                // clip 10 both begin at 990, while clip 9 still ends at 1,000.
                tr->SetStart(start - 10);
                tr->TrackItem::SetLength(10);
                tr->SetCutPoint(5);
                tr->SetID(dissolve);
                tr->SetName(u"Dissolve");
                track->AddItem(std::unique_ptr<AAF::TrackItem>(tr));
                start -= 10;
            }
            clip->SetStart(start);
            clip->SetLength(100);
            clip->SetSourceStart(10);
            clip->SetSourceLength(100);
            clip->SetChannelCount(1);
            clip->SetChannelIDs({1});
            track->AddLayer(std::unique_ptr<TessAAF::Layer>(clip));
            start += 100;
        }
        // Transitions shorten the video tracks, so the longest track decides. For n = 1,000 a
        // video track has 24 transitions and ends at 24,760, an audio track at 25,000.
        m.composition->SetLength(std::max(m.composition->GetLength(), start));
        if (t < 2)
            m.composition->AddVideoTrack(std::unique_ptr<AAF::Track>(track));
        else
            m.composition->AddAudioTrack(std::unique_ptr<AAF::Track>(track));
    }
    return m;
}

void BM_WriteProject(benchmark::State& state)
{
    // Built before the loop, so the timings cover removing the old file, creating, writing and
    // saving, but not building the model.
    Model m = MakeModel(int(state.range(0)));
    fs::path out = fs::temp_directory_path() / ("bench_writer_" + std::to_string(getpid()) + ".aaf");
    for (auto _ : state) {
        fs::remove(out);
        BenchExporter e(out, false);
        if (!e.Create()) {
            state.SkipWithError("cannot create");
            break;
        }
        for (auto& s : m.sources)
            (void)e.WriteSource(*s);
        (void)e.WriteComposition(*m.composition);
        if (e.CloseFile() != 0) {
            state.SkipWithError("cannot save");
            break;
        }
    }
    state.counters["bytes"] = double(fs::file_size(out));
    fs::remove(out);
}
BENCHMARK(BM_WriteProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(false);

long PeakKB()
{
    // This is the high-water mark of the whole process, in kilobytes on Linux. It never falls, so
    // a later reading grows only once the earlier peak is passed.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int EmbedBench(long megabytes)
{
    fs::path dir = fs::temp_directory_path() / ("bench_writer_embed_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path wav = dir / "large.wav";
    uint32_t dataBytes = uint32_t(megabytes * 1024 * 1024);
    {
        // The inner scope closes the stream and frees the block before measuring starts, so the
        // exporter finds the complete file on disk.
        std::ofstream f(wav, std::ios::binary);
        uint8_t header[44];
        uint32_t size = 0;
        BuildWAVEHeader(header, dataBytes, 16, 2, 48000, size);
        BuildWAVEDataChunkHeader(header + 36, dataBytes, size);
        f.write(reinterpret_cast<const char*>(header), 44);
        std::vector<char> block(1 << 20, 0x11);
        // Writing in 1 MiB pieces keeps the generator from raising the peak that is read as the
        // starting point below.
        for (uint32_t left = dataBytes; left;) {
            uint32_t n = std::min<uint32_t>(left, uint32_t(block.size()));
            f.write(block.data(), n);
            left -= n;
        }
    }
    long before = PeakKB();
    auto start = std::chrono::steady_clock::now();
    TessAAF::Footage f;
    f.SetIDText(u"1");
    f.SetName(u"Large");
    f.SetMediaPath(kvocore::utility::UTF8ToUTF16(wav.string()));
    f.SetHasAudio(true);
    f.SetChannelCount(2);
    f.SetFrameRate(Rational{25, 1});
    f.SetSampleRate(Rational{48000, 1});
    // Bytes to picture frames: 4 bytes per 16-bit stereo sample, then 1,920 samples per frame
    // (48,000 / 25). 100 MB is 104,857,600 bytes, 26,214,400 samples and 13,653 frames, with the
    // remainder dropped.
    f.SetLength(int64_t(dataBytes) / 4 / 1920);
    BenchExporter e(dir / "out.aaf", true);
    int rc = 0;
    if (!e.Create() || e.WriteSource(f) != 0 || e.CloseFile() != 0)
        rc = 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long after = PeakKB();
    std::printf("embedded %ld MB in %.2f s; peak resident %ld MB before, %ld MB after; file %.1f MB\n", megabytes,
                seconds, before / 1024, after / 1024,
                fs::exists(dir / "out.aaf") ? double(fs::file_size(dir / "out.aaf")) / 1048576.0 : 0.0);
    fs::remove_all(dir);
    return rc;
}

int PhasesBench(int n, const char* keep)
{
    Model m = MakeModel(n);
    fs::path out = keep ? fs::path(keep) : fs::temp_directory_path() / ("bench_writer_phases_" + std::to_string(getpid()) + ".aaf");
    // Taken before the exporter is constructed, so the time printed for the sources includes
    // creating the file.
    auto t0 = std::chrono::steady_clock::now();
    BenchExporter e(out, false);
    if (!e.Create())
        return 1;
    for (auto& s : m.sources)
        (void)e.WriteSource(*s);
    auto t1 = std::chrono::steady_clock::now();
    (void)e.WriteComposition(*m.composition);
    auto t2 = std::chrono::steady_clock::now();
    int rc = e.CloseFile() == 0 ? 0 : 1;
    auto t3 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("%d clips: sources %.0f ms, composition %.0f ms, save %.0f ms; peak resident %ld MB\n", n,
                ms(t0, t1), ms(t1, t2), ms(t2, t3), PeakKB() / 1024);
    if (!keep)
        fs::remove(out);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--phases") == 0)
        return PhasesBench(std::atoi(argv[2]), argc == 4 ? argv[3] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "--embed") == 0)
        return EmbedBench(std::atol(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
