// The AAF reader over generated files: N master mobs (a file source mob each, with a locator
// to a missing file) and one composition of N clips on a sound track. Measures the master-mob
// pass and the composition passes; the time should grow linearly with N.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "AAFStore/AAF.h"
#include "Reader/AAFImporter.h"

namespace {

using namespace aafstore;
namespace fs = std::filesystem;

// Only Data1 changes between ids, so mobs stay distinct as long as their numbers do. FileFor gives
// file mob i the number 2i + 1 and its master mob 2i + 2: for i = 5 these are 11 and 12, and no
// two mobs of the loop share a number.
aafMobID_t ID(uint32_t n)
{
    aafMobID_t id{};
    const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f, 0x20};
    std::memcpy(id.SMPTELabel, label, 12);
    id.length = 0x13;
    id.material.Data1 = n;
    id.material.Data2 = 0xbe;
    return id;
}

// Negative results are failures and leave as a thrown AAFRESULT, not a std::exception; zero and
// positive results pass.
void Must(AAFRESULT r)
{
    if (r < 0)
        throw r;
}

// Writes the file once per size and returns its path.
std::u16string FileFor(int n)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the map keeps those calls from generating the file again.
    static std::map<int, std::u16string> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    // The process id keeps runs side by side apart. main builds the same name to delete the
    // directory, so the two must change together.
    fs::path dir = fs::temp_directory_path() / ("bench_reader_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path path = dir / ("mobs_" + std::to_string(n) + ".aaf");
    fs::remove(path);
    std::u16string p = kvocore::utility::UTF8ToUTF16(path.string());
    aafProductVersion_t version{1, 0, 0, 0, kAAFVersionUnknown};
    aafProductIdentification_t ident;
    ident.companyName = u"Bench";
    ident.productName = u"Reader benchmark";
    ident.productVersionString = u"1";
    ident.productVersion = &version;
    Ptr<IAAFFile> file;
    Must(AAFFileOpenNewModify(p.c_str(), 0, &ident, &file));
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dict;
    Must(file->GetHeader(&header));
    Must(header->GetDictionary(&dict));
    Ptr<IAAFDataDef> sound;
    Must(dict->LookupDataDef(kAAFDataDef_Sound, &sound));
    // Each clip starts at 0 in slot 1 of its target, so every mob that serves as a target must
    // carry its media in slot 1. The chain runs from composition to master mob to file mob, whose
    // own clip names the zero mob id and so ends it.
    auto clip = [&](aafLength_t len, const aafMobID_t& target) {
        Ptr<IAAFSourceClip> c;
        Must(dict->CreateInstance(kAAFClassID_SourceClip, &c));
        aafSourceRef_t ref;
        ref.sourceID = target;
        ref.sourceSlotID = 1;
        ref.startTime = 0;
        Must(c->Initialize(sound.get(), len, ref));
        return c;
    };
    // Lengths count samples at this rate: the mobs' 48000 is one second, and the composition uses
    // the first 24000, half a second, of each.
    const aafRational_t rate{48000, 1};
    Ptr<IAAFSequence> seq;
    Must(dict->CreateInstance(kAAFClassID_Sequence, &seq));
    Must(seq->Initialize(sound.get()));
    for (int i = 0; i < n; ++i) {
        Ptr<IAAFSourceMob> fileMob;
        Must(dict->CreateInstance(kAAFClassID_SourceMob, &fileMob));
        Must(fileMob->SetMobID(ID(2 * i + 1)));
        Ptr<IAAFPCMDescriptor> pcm;
        Must(dict->CreateInstance(kAAFClassID_PCMDescriptor, &pcm));
        pcm->SetSampleRate(rate);
        pcm->SetAudioSamplingRate(rate);
        Ptr<IAAFNetworkLocator> loc;
        Must(dict->CreateInstance(kAAFClassID_NetworkLocator, &loc));
        std::u16string url = u"file:///nonexistent/media/clip" + kvocore::utility::UTF8ToUTF16(std::to_string(i)) + u".wav";
        Must(loc->SetPath(url.c_str()));
        Must(pcm->AppendLocator(loc.get()));
        Must(fileMob->SetEssenceDescriptor(pcm.As<IAAFEssenceDescriptor>().get()));
        Must(fileMob->AppendNewTimelineSlot(rate, clip(48000, aafMobID_t{}).get(), 1, u"", 0, nullptr));
        Must(header->AddMob(fileMob.get()));
        Ptr<IAAFMasterMob> master;
        Must(dict->CreateInstance(kAAFClassID_MasterMob, &master));
        Must(master->SetMobID(ID(2 * i + 2)));
        master->SetName(u"Clip");
        Must(master->AppendNewTimelineSlot(rate, clip(48000, ID(2 * i + 1)).get(), 1, u"", 0, nullptr));
        Must(header->AddMob(master.get()));
        Must(seq->AppendComponent(clip(24000, ID(2 * i + 2)).get()));
    }
    Ptr<IAAFCompositionMob> comp;
    Must(dict->CreateInstance(kAAFClassID_CompositionMob, &comp));
    Must(comp->Initialize(u"Sequence"));
    Must(comp->AppendNewTimelineSlot(rate, seq.As<IAAFSegment>().get(), 1, u"A1", 0, nullptr));
    Must(header->AddMob(comp.get()));
    Must(file->Save());
    Must(file->Close());
    // Recorded only once the file is saved and closed; a failure above throws first and leaves no
    // entry for the size.
    made[n] = p;
    return p;
}

void BM_ReadFile(benchmark::State& state)
{
    // Generation happens before the timed loop. Each iteration then opens the file with a new
    // Importer, so no state carries over, and the time includes opening and closing as well as the
    // two passes.
    std::u16string path = FileFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AAF::Importer reader(path);
        if (!reader.OpenFile() || reader.ReadMasterMobs() < 0 || reader.ReadCompositions() < 0)
            state.SkipWithError("the reader failed");
        reader.CloseFile();
        // The compositions are read after CloseFile, so the importer has to keep them beyond the
        // open file.
        benchmark::DoNotOptimize(reader.GetCompositions().size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The sizes are a factor of ten apart, and the fit to oN uses the N set by SetComplexityN.
BENCHMARK(BM_ReadFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A main of its own, because the generated files must outlive all runs and be deleted after the
// last. The error_code overload keeps a failed deletion from throwing.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench_reader_" + std::to_string(::getpid())), ec);
    return 0;
}
