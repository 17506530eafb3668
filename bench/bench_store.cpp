// Object store: opening and walking every object and property of large files, and writing them.
// The files are generated through the store: N master mobs, each with a file source mob
// (CDCI descriptor, network locator) and a tape source mob (timecode), and a composition of N
// clips over four tracks with a transition every tenth cut.
//
//   bench_store                         the benchmarks (1,000 and 10,000 mobs)
//   bench_store --peak N                one open + walk of the N-mob file in a fresh process,
//                                       printing the peak resident size
//   bench_store --make N                writes the N-mob file and prints its path
#include "AAFStore/ObjectStore.h"
#include "AAFStore/TypedValue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace aafstore;

namespace {

// The ids down to kOperationDef are classes, each passed to NewObject.
const AUID kCompositionMob = AUID::Of("0d010101-0101-3500-060e-2b3402060101");
const AUID kMasterMob = AUID::Of("0d010101-0101-3600-060e-2b3402060101");
const AUID kSourceMob = AUID::Of("0d010101-0101-3700-060e-2b3402060101");
const AUID kTimelineMobSlot = AUID::Of("0d010101-0101-3b00-060e-2b3402060101");
const AUID kSequence = AUID::Of("0d010101-0101-0f00-060e-2b3402060101");
const AUID kSourceClip = AUID::Of("0d010101-0101-1100-060e-2b3402060101");
const AUID kTimecode = AUID::Of("0d010101-0101-1400-060e-2b3402060101");
const AUID kTransition = AUID::Of("0d010101-0101-1700-060e-2b3402060101");
const AUID kOperationGroup = AUID::Of("0d010101-0101-0a00-060e-2b3402060101");
const AUID kConstantValue = AUID::Of("0d010101-0101-3d00-060e-2b3402060101");
const AUID kCDCI = AUID::Of("0d010101-0101-2800-060e-2b3402060101");
const AUID kTapeDescriptor = AUID::Of("0d010101-0101-2e00-060e-2b3402060101");
const AUID kNetworkLocator = AUID::Of("0d010101-0101-3200-060e-2b3402060101");
const AUID kOperationDef = AUID::Of("0d010101-0101-1c00-060e-2b3402060101");
// From here on the ids are values stored in properties: keys of weak references, the
// identification of a parameter, the type of an indirect value. kDissolve serves twice, as the
// identification of the operation definition and as the key by which each operation group refers
// to it.
const AUID kPicture = AUID::Of("01030202-0100-0000-060e-2b3404010101");
const AUID kSound = AUID::Of("01030202-0200-0000-060e-2b3404010101");
const AUID kTimecodeDef = AUID::Of("01030201-0100-0000-060e-2b3404010101");
const AUID kDissolve = AUID::Of("0c3bea40-fc05-11d2-8a29-0050040ef7d2");
const AUID kLevel = AUID::Of("e4962320-2267-11d3-8a4c-0050040ef7d2");
const AUID kRationalType = AUID::Of("03010100-0000-0000-060e-2b3401040101");
const AUID kExternal = AUID::Of("4313b572-d8ba-11d2-809b-006008143e6f");

// The kind goes into Data2 and the number into Data1, so the mobs of one clip can share a number:
// for i = 7 the master, file and tape mobs are (2, 7), (3, 7) and (4, 7). The composition is (1,
// 0). Kinds must fit 16 bits and differ from each other.
MobID MakeId(uint32_t kind, uint32_t n) {
    MobID id;
    const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f, 0x10};
    std::memcpy(id.SMPTELabel, label, 12);
    id.length = 0x13;
    id.material.Data1 = n;
    id.material.Data2 = uint16_t(kind);
    id.material.Data3 = 0x11d4;
    const uint8_t d4[8] = {0x06, 0x0e, 0x2b, 0x34, 0x7f, 0x7f, 0x2a, 0x80};
    std::memcpy(id.material.Data4, d4, 8);
    return id;
}

// Takes over the segment. Clips address a slot by the id given here, so it must be unique within
// its mob and match the slot number passed to Clip.
std::unique_ptr<Object> Slot(Store& s, uint32_t id, const Rational& rate, std::unique_ptr<Object> segment, const char16_t* name) {
    auto slot = s.NewObject(kTimelineMobSlot);
    slot->SetUInt32(0x4801, id);
    slot->SetString(0x4802, name);
    slot->SetChild(0x4803, std::move(segment));
    slot->SetRational(0x4b01, rate);
    slot->SetInt64(0x4b02, 0);
    return slot;
}

// Length and start are in edit units of the slot, 25 a second in this file. The source is stored
// by id only, so its mob need not exist yet.
std::unique_ptr<Object> Clip(Store& s, const AUID& def, int64_t length, const MobID& source, uint32_t slot, int64_t start) {
    auto c = s.NewObject(kSourceClip);
    c->SetWeakKey(0x0201, def);
    c->SetInt64(0x0202, length);
    c->SetMobID(0x1101, source);
    c->SetUInt32(0x1102, slot);
    c->SetInt64(0x1201, start);
    return c;
}

// A fixed time instead of the clock keeps the generated content the same from run to run.
void Stamp(Object& mob, const std::u16string& name) {
    mob.SetString(0x4402, name);
    mob.SetTime(0x4404, TimeStamp{2026, 12, 27, 12, 0, 0, 0});
    mob.SetTime(0x4405, TimeStamp{2026, 12, 27, 12, 0, 0, 0});
}

// Builds the whole file in memory and leaves saving to the caller. Content and dictionary are
// borrowed from the store; every new object is moved into its parent once filled, and must not be
// used through the old pointer after that.
std::unique_ptr<Store> Generate(uint32_t n) {
    auto s = Store::Create();
    Object* content = s->Content();
    Object* dict = s->Dictionary();
    // The dissolve needs a definition in the dictionary, because the operation groups below hold
    // only a weak key to it and Walk resolves such keys.
    auto op = s->NewObject(kOperationDef);
    op->SetAuid(pids::kDefIdentification, kDissolve);
    op->SetString(pids::kDefName, u"Video Dissolve");
    op->SetString(pids::kDefDescription, u"");
    op->SetWeakKey(0x1e01, kPicture);
    op->SetInt32(0x1e07, 2);
    dict->Append(0x2603, std::move(op));
    const Rational rate{25, 1};
    auto comp = s->NewObject(kCompositionMob);
    comp->SetMobID(0x4401, MakeId(1, 0));
    Stamp(*comp, u"Benchmark composition");
    // The sequences stay outside the composition while the loop fills them. The first is picture,
    // the other three sound.
    std::vector<std::unique_ptr<Object>> tracks;
    for (int t = 0; t < 4; ++t) {
        auto seq = s->NewObject(kSequence);
        seq->SetWeakKey(0x0201, t == 0 ? kPicture : kSound);
        // The loop reads this length back and dereferences it before adding to it, so it has to be
        // set even while the sequence is empty.
        seq->SetInt64(0x0202, 0);
        tracks.push_back(std::move(seq));
    }
    for (uint32_t i = 0; i < n; ++i) {
        MobID master = MakeId(2, i), file = MakeId(3, i), tape = MakeId(4, i);
        // The same i % 4 picks the track further down, so a clip's kind agrees with its track: 0,
        // 4 and 8 are picture on the first, the others sound.
        const AUID& def = i % 4 == 0 ? kPicture : kSound;
        std::u16string name = u"Clip " + FromUtf8(std::to_string(i));
        // Tape source mob.
        auto tm = s->NewObject(kSourceMob);
        tm->SetMobID(0x4401, tape);
        Stamp(*tm, u"Tape " + FromUtf8(std::to_string(i)));
        auto tc = s->NewObject(kTimecode);
        tc->SetWeakKey(0x0201, kTimecodeDef);
        // At 25 frames a second 2160000 frames are 24 hours and 90000 are one hour.
        tc->SetInt64(0x0202, 2160000);
        tc->SetInt64(0x1501, 90000);
        tc->SetUInt16(0x1502, 25);
        tc->SetBool(0x1503, false);
        tm->Append(0x4403, Slot(*s, 1, rate, std::move(tc), u"TC1"));
        // Slot 2 is the one the file mob's clip points to, and its zero mob id ends the chain.
        // Slot 1 holds the timecode.
        tm->Append(0x4403, Slot(*s, 2, rate, Clip(*s, def, 2160000, MobID{}, 0, 0), u""));
        tm->SetChild(0x4701, s->NewObject(kTapeDescriptor));
        content->Append(pids::kContentMobs, std::move(tm));
        // File source mob.
        auto fm = s->NewObject(kSourceMob);
        fm->SetMobID(0x4401, file);
        Stamp(*fm, name);
        // The start moves by one frame per mob, so each clip refers to a different place on its
        // tape: mob 7 starts at 90007. The 250 frames are ten seconds.
        fm->Append(0x4403, Slot(*s, 1, rate, Clip(*s, def, 250, tape, 2, 90000 + i), u""));
        // Sound mobs get this descriptor too, so that every mob puts the same load on the store;
        // only the data definition of their clips differs.
        auto d = s->NewObject(kCDCI);
        d->SetRational(0x3001, rate);
        d->SetInt64(0x3002, 250);
        d->SetWeakKey(0x3004, kExternal);
        d->SetUInt32(0x3202, 1080);
        d->SetUInt32(0x3203, 1920);
        d->SetUInt8(0x320c, 0);
        d->SetData(0x320d, Bytes{42, 0, 0, 0, 0, 0, 0, 0});
        d->SetRational(0x320e, Rational{16, 9});
        d->SetUInt32(0x3301, 8);
        d->SetUInt32(0x3302, 2);
        auto loc = s->NewObject(kNetworkLocator);
        loc->SetString(0x4001, u"file:///media/project/clip_" + FromUtf8(std::to_string(i)) + u".mxf");
        d->Append(0x2f01, std::move(loc));
        fm->SetChild(0x4701, std::move(d));
        content->Append(pids::kContentMobs, std::move(fm));
        // Master mob.
        auto mm = s->NewObject(kMasterMob);
        mm->SetMobID(0x4401, master);
        Stamp(*mm, name);
        mm->Append(0x4403, Slot(*s, 1, rate, Clip(*s, def, 250, file, 1, 0), u""));
        content->Append(pids::kContentMobs, std::move(mm));
        // The composition's clip on track i % 4, a transition before every tenth.
        Object* seq = tracks[i % 4].get();
        // The count keeps a transition from opening a track. At i = 9 the second track already
        // holds clips 1 and 5. As i is odd here, transitions fall on the second and fourth tracks
        // only: 9 on the second, 19 on the fourth, 29 on the second again.
        if (i % 10 == 9 && seq->Count(0x1001) > 0) {
            auto tr = s->NewObject(kTransition);
            tr->SetWeakKey(0x0201, i % 4 == 0 ? kPicture : kSound);
            tr->SetInt64(0x0202, 10);
            tr->SetInt64(0x1802, 5);
            auto og = s->NewObject(kOperationGroup);
            og->SetWeakKey(0x0201, i % 4 == 0 ? kPicture : kSound);
            og->SetInt64(0x0202, 10);
            og->SetWeakKey(0x0b01, kDissolve);
            auto p = s->NewObject(kConstantValue);
            p->SetAuid(pids::kParameterDefinition, kLevel);
            // An indirect value carries its type beside its bytes, so the encoded rational and
            // kRationalType must agree.
            p->SetIndirect(0x4d01, IndirectValue{0x4C, kRationalType, Encode(Rational{1, 2})});
            og->Append(pids::kOperationGroupParameters, std::move(p));
            tr->SetChild(0x1801, std::move(og));
            seq->Append(0x1001, std::move(tr));
        }
        // Frames 10 to 110 of the master's 250 leave 10 unused before the clip and 140 after it,
        // enough for a transition of 10 on either side.
        seq->Append(0x1001, Clip(*s, def, 100, master, 1, 10));
        seq->SetInt64(0x0202, *seq->Int(0x0202) + 100);
    }
    // Must follow the loop, since the move empties the entries of tracks. Slot ids run from 1 to
    // 4.
    for (int t = 0; t < 4; ++t)
        comp->Append(0x4403, Slot(*s, uint32_t(t + 1), rate, std::move(tracks[t]), t == 0 ? u"V1" : u"A"));
    content->Append(pids::kContentMobs, std::move(comp));
    return s;
}

// The name depends on n alone, so a child process started with --peak finds the file its parent
// made.
std::string FileFor(uint32_t n) {
    return (std::filesystem::temp_directory_path() / ("bench_store_" + std::to_string(n) + ".aaf")).string();
}

// Generated once per size and process.
const std::string& EnsureFile(uint32_t n) {
    // Callers keep the returned reference; a std::map leaves its elements in place when others are
    // added, so it stays valid.
    static std::map<uint32_t, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    auto s = Generate(n);
    std::string err;
    if (!s->Save(FromUtf8(FileFor(n)), &err)) std::fprintf(stderr, "save failed: %s\n", err.c_str());
    return made[n] = FileFor(n);
}

// Reads every property of every object: values decoded through their types, weak references
// resolved, streams read.
uint64_t Walk(const Object& o, const MetaDict& m) {
    // The result is a checksum more than a count: one per object plus the low bits of what was
    // read, which keeps the reads from being optimized away. It is at least 1, so OpenWalk can
    // return 0 for a failure.
    uint64_t n = 1;
    for (size_t i = 0; i < o.PropertyCount(); ++i) {
        uint16_t pid = o.PidAt(i);
        switch (o.FormAt(i)) {
        case StoredForm::Data: {
            auto d = o.Data(pid);
            if (const PropertyDef* def = m.PropertyByPid(pid)) {
                // A value that does not decode as an integer contributes the parity of its size
                // instead; a property without a definition contributes nothing.
                if (auto v = DecodeInteger(m, def->type, *d)) n += uint64_t(*v) & 1;
                else n += d->size() & 1;
            }
            break;
        }
        case StoredForm::StrongRef:
            // Only strong references are followed down. They form the ownership tree, so each
            // object is visited once; weak ones are resolved but not entered, since their targets
            // are reached through their owners.
            n += Walk(*o.Child(pid), m);
            break;
        case StoredForm::StrongRefVector:
        case StoredForm::StrongRefSet:
            for (size_t k = 0, c = o.Count(pid); k < c; ++k) n += Walk(*o.ElementAt(pid, k), m);
            break;
        case StoredForm::WeakRef:
            n += o.Resolve(pid) != nullptr;
            break;
        case StoredForm::WeakRefVector:
        case StoredForm::WeakRefSet:
            if (auto a = o.WeakArray(pid))
                for (size_t k = 0; k < a->keys.size(); ++k) n += o.ResolveAt(pid, k) != nullptr;
            break;
        case StoredForm::DataStream: {
            Bytes b;
            if (o.Stream(pid)->ReadAll(b)) n += b.size() & 1;
            break;
        }
        default:
            break;
        }
    }
    return n;
}

uint64_t OpenWalk(const std::string& path) {
    std::string err;
    auto s = Store::Open(FromUtf8(path), &err);
    if (!s) {
        std::fprintf(stderr, "open failed: %s\n", err.c_str());
        return 0;
    }
    // The store is destroyed on return, so each call opens the file anew and its time includes
    // tearing the store down.
    return Walk(s->Root(), s->Meta());
}

void BM_StoreOpenWalk(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    // Generating and saving come before the loop and stay out of the measured time.
    const std::string& path = EnsureFile(n);
    uint64_t objects = 0;
    for (auto _ : state) {
        objects = OpenWalk(path);
        benchmark::DoNotOptimize(objects);
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["walk_count"] = double(objects);
}
BENCHMARK(BM_StoreOpenWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoreWrite(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    auto s = Generate(n);
    // The suffix keeps these writes away from the file that the open and peak benchmarks read.
    std::string path = FileFor(n) + ".write";
    for (auto _ : state) {
        std::string err;
        if (!s->Save(FromUtf8(path), &err)) state.SkipWithError(err.c_str());
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_StoreWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoreGenerate(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    // The store is also destroyed within the iteration, so the time covers building and freeing
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(Generate(n));
}
BENCHMARK(BM_StoreGenerate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory and time of one open + walk, measured in a fresh process.
void BM_StorePeakMemory(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    // The file must exist before the child starts, because --peak only opens it.
    const std::string& path = EnsureFile(n);
    double peakMB = 0, coldMs = 0;
    for (auto _ : state) {
        std::string cmd = "/proc/self/exe --peak " + std::to_string(n);
        char self[4096];
        // The path is resolved here because popen runs a shell, in which /proc/self/exe would no
        // longer name this program. readlink adds no terminating zero, hence the byte kept free
        // for it.
        ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
        if (len > 0) {
            self[len] = 0;
            cmd = std::string(self) + " --peak " + std::to_string(n);
        }
        FILE* p = popen(cmd.c_str(), "r");
        if (p) {
            // The child prints three numbers: peak, milliseconds and walk result. The first two
            // are taken, and both become 0 if either is missing.
            if (std::fscanf(p, "%lf %lf", &peakMB, &coldMs) != 2) peakMB = coldMs = 0;
            pclose(p);
        }
    }
    double fileMB = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["peak_x_file"] = fileMB > 0 ? peakMB / fileMB : 0;
    state.counters["cold_open_walk_ms"] = coldMs; // in a fresh process, as a program opens a file
}
// One iteration is enough, as the figures of interest are the counters measured by the child; the
// benchmark's own time also includes starting the process.
BENCHMARK(BM_StorePeakMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library is initialized, so that the peak reflects little
    // besides the open and walk. The peak of a process never falls, which is why each measurement
    // needs a new one.
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
        auto t0 = std::chrono::steady_clock::now();
        uint64_t n = OpenWalk(FileFor(uint32_t(std::atoi(argv[2]))));
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        // Linux gives ru_maxrss in KiB, so 204800 prints as 200.0. BM_StorePeakMemory parses this
        // line, so the order of the first two numbers matters. A walk result of 0 means the open
        // failed and gives exit code 1.
        std::printf("%.1f %.1f %llu\n", double(ru.ru_maxrss) / 1024.0, ms, static_cast<unsigned long long>(n));
        return n ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        // The path is the only output on stdout, errors going to stderr, so a caller can read it
        // from there. The file is left for the caller to delete.
        std::printf("%s\n", EnsureFile(uint32_t(std::atoi(argv[2]))).c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Covers the sizes registered above and must follow them if they change. Removing a file that
    // does not exist is no error, so a filtered run that made only one of them ends normally.
    for (uint32_t n : {1000u, 10000u}) std::filesystem::remove(FileFor(n));
    return 0;
}
