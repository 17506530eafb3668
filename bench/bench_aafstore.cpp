// The AAF interfaces on large files: writing them, and opening and walking every object.
// The generator writes through the interfaces: N master mobs, each with a file source mob (CDCI
// descriptor, network locator) and a tape source mob (timecode), and a composition of N clips
// over four tracks with a transition every tenth cut.
//
//   bench_aafstore                  the benchmarks (1,000 and 10,000 mobs)
//   bench_aafstore --peak N         one open + walk of the N-mob file in this process, printing
//                                   the peak resident size and the file size
//   bench_aafstore --make N PATH    writes the N-mob file
//   bench_aafstore --walk open|typed|all PATH, --walks N PATH, --typed-walks N PATH
//                                   single runs, for profiling
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"

using namespace aafstore;
namespace fs = std::filesystem;

namespace {

// Widens the UTF-8 text of std::to_string, argv and filesystem paths to UTF-16, the form in which
// paths and names are passed to the AAF calls here.
std::u16string U16(const std::string& s) { return kvocore::utility::UTF8ToUTF16(s); }

// Stops the process on a negative result only; zero and positive codes pass. x is evaluated once,
// and the do/while makes the macro a single statement. As it aborts rather than returns, it fits
// functions of any return type.
#define CHECK(x)                                                                           \
    do {                                                                                   \
        AAFRESULT r_ = (x);                                                                \
        if (r_ < 0) {                                                                      \
            std::fprintf(stderr, "%s failed: %s (line %d)\n", #x, ResultName(r_), __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// The ids under which Write registers its own dissolve operation and level parameter. Neither
// definition is looked up in the dictionary: each is created, initialized with its id and then
// registered.
const aafUID_t kDissolve = {0x0c3bea40, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
const aafUID_t kLevel = {0xe4962320, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};

// Builds one file per instance: the callers make a temporary Writer for each Write. Write fills
// the fields from the top down, and Make and Clip work only after that, since they go through dict
// and the data definitions.
struct Writer {
    Ptr<IAAFFile> file;
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dict;
    Ptr<IAAFDataDef> picture, sound, timecode;
    Ptr<IAAFOperationDef> dissolve;
    Ptr<IAAFParameterDef> level;
    // Edit rate of the timeline slots and sample rate of the file descriptor, so the lengths and
    // positions below count 25ths of a second.
    const aafRational_t rate{25, 1};

    // The class id and T are given separately, so a caller must keep them paired. A failed
    // creation aborts, which is why callers use the result unchecked.
    template <class T> Ptr<T> Make(const aafUID_t& cls) {
        Ptr<T> p;
        CHECK(dict->CreateInstance(cls, &p));
        return p;
    }
    // The source slot is fixed at 1, the number that the file and master mobs give their picture
    // slot. A clip into another slot would need a further parameter.
    Ptr<IAAFSourceClip> Clip(IAAFDataDef* dd, aafLength_t len, const aafMobID_t& target, aafPosition_t start) {
        auto c = Make<IAAFSourceClip>(kAAFClassID_SourceClip);
        aafSourceRef_t ref;
        ref.sourceID = target;
        ref.sourceSlotID = 1;
        ref.startTime = start;
        CHECK(c->Initialize(dd, len, ref));
        return c;
    }

    // Works in order of dependency: file, header, dictionary and definitions, then the tape, file
    // and master mob of each clip, then the composition. A source clip names its target by mob id,
    // so each mob is made before the one that refers to it.
    void Write(const std::u16string& path, int n) {
        aafProductVersion_t v{5, 0, 0, 0, kAAFVersionUnknown};
        aafProductIdentification_t ident;
        ident.companyName = u"Quarn";
        ident.productName = u"Tessaron Pro";
        ident.productVersionString = u"5.0";
        ident.productVersion = &v;
        CHECK(AAFFileOpenNewModify(path.c_str(), 0, &ident, &file));
        CHECK(file->GetHeader(&header));
        CHECK(header->GetDictionary(&dict));
        CHECK(dict->LookupDataDef(kAAFDataDef_Picture, &picture));
        CHECK(dict->LookupDataDef(kAAFDataDef_Sound, &sound));
        CHECK(dict->LookupDataDef(kAAFDataDef_Timecode, &timecode));
        // The definition is initialized and registered before any operation group refers to it. It
        // takes two inputs because a dissolve mixes the outgoing picture with the incoming one.
        dissolve = Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
        CHECK(dissolve.As<IAAFDefObject>()->Initialize(kDissolve, u"Video Dissolve", u"Video Dissolve"));
        CHECK(dict->RegisterOperationDef(dissolve.get()));
        dissolve->SetNumberInputs(2);
        dissolve->SetDataDef(picture.get());
        // The level is typed as a rational, so the constant values below must pass the bytes of an
        // aafRational_t.
        Ptr<IAAFTypeDef> rat;
        CHECK(dict->LookupTypeDef(kAAFTypeID_Rational, &rat));
        level = Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
        CHECK(level->Initialize(kLevel, u"Level", u"Level", rat.get()));
        CHECK(dict->RegisterParameterDef(level.get()));
        Ptr<IAAFContainerDef> external;
        CHECK(dict->LookupContainerDef(kAAFContainerDef_External, &external));

        // Entry i is the id of the master mob of clip i; the composition finds its sources through
        // this index once all the mobs exist.
        std::vector<aafMobID_t> masters;
        masters.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            std::u16string name = u"Clip " + U16(std::to_string(i));
            // Tape source mob with timecode.
            auto tape = Make<IAAFSourceMob>(kAAFClassID_SourceMob);
            tape->SetName((u"Tape " + U16(std::to_string(i))).c_str());
            auto td = Make<IAAFTapeDescriptor>(kAAFClassID_TapeDescriptor);
            CHECK(tape->SetEssenceDescriptor(td.As<IAAFEssenceDescriptor>().get()));
            auto tc = Make<IAAFTimecode>(kAAFClassID_Timecode);
            aafTimecode_t t;
            // At 25 frames a second, 90,000 frames are 3,600 seconds, so the tape starts at one
            // hour. The length of 12,960,000 frames is 518,400 seconds, or 144 hours.
            t.startFrame = 90000;
            t.fps = 25;
            CHECK(tc->Initialize(12960000, &t));
            CHECK(tape->AppendNewTimelineSlot(rate, tc.As<IAAFSegment>().get(), 1, u"TC1", 0, nullptr));
            // The zero mob id marks the end of the reference chain in AAF: nothing lies behind the
            // tape.
            CHECK(tape->AppendNewTimelineSlot(rate, Clip(picture.get(), 12960000, aafMobID_t{}, 0).As<IAAFSegment>().get(), 2, u"V1", 0, nullptr));
            aafMobID_t tapeID;
            tape->GetMobID(&tapeID);
            CHECK(header->AddMob(tape.get()));

            // File source mob with a CDCI descriptor and a locator.
            auto fileMob = Make<IAAFSourceMob>(kAAFClassID_SourceMob);
            auto desc = Make<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor);
            desc->SetSampleRate(rate);
            // The length agrees with the 1,000 frames of the clips in the file mob and the master
            // mob; change the three together.
            desc->SetLength(1000);
            // Both views are 576 lines of 720 pixels, and the display view has no offset, so the
            // whole stored picture is shown.
            desc->SetStoredView(576, 720);
            desc->SetDisplayView(576, 720, 0, 0);
            desc->SetContainerFormat(external.get());
            auto loc = Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
            CHECK(loc->SetPath((u"/media/project/" + name + u".mxf").c_str()));
            CHECK(desc->AppendLocator(loc.get()));
            CHECK(fileMob->SetEssenceDescriptor(desc.get()));
            CHECK(fileMob->AppendNewTimelineSlot(rate, Clip(picture.get(), 1000, tapeID, 90000).As<IAAFSegment>().get(), 1, u"V1", 0, nullptr));
            aafMobID_t fileID;
            fileMob->GetMobID(&fileID);
            CHECK(header->AddMob(fileMob.get()));

            // Master mob.
            auto master = Make<IAAFMasterMob>(kAAFClassID_MasterMob);
            CHECK(master->SetName(name.c_str()));
            Ptr<IAAFTimelineMobSlot> slot;
            // The new slot is handed back here, unlike in the other calls, because its physical
            // track number is set next.
            CHECK(master->AppendNewTimelineSlot(rate, Clip(picture.get(), 1000, fileID, 0).As<IAAFSegment>().get(), 1, u"V1", 0, &slot));
            slot->SetPhysicalNum(1);
            aafMobID_t masterID;
            master->GetMobID(&masterID);
            masters.push_back(masterID);
            CHECK(header->AddMob(master.get()));
        }

        // The composition: N clips over four tracks, a transition every tenth cut.
        auto comp = Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
        CHECK(comp->Initialize(u"Big sequence"));
        comp->SetUsageCode(kAAFUsage_TopLevel);
        // Tracks 0 and 1 are picture and 2 and 3 sound. They become slots 1 to 4, named V1, V2, A1
        // and A2.
        for (int track = 0; track < 4; ++track) {
            IAAFDataDef* dd = track < 2 ? picture.get() : sound.get();
            auto seq = Make<IAAFSequence>(kAAFClassID_Sequence);
            CHECK(seq->Initialize(dd));
            int cuts = 0;
            // Deals the clips out in turn: track 0 takes 0, 4, 8 and so on, track 1 takes 1, 5, 9.
            // Each master mob is thus used once. With n below 4 the last tracks keep an empty
            // sequence.
            for (int i = track; i < n; i += 4) {
                // The test for cuts above zero keeps a transition from opening the sequence, and
                // the clip appended right after keeps one from closing it. With n = 1,000 a track
                // has 250 clips and transitions before clips 10, 20 up to 240: 24 a track, 96 in
                // all.
                if (cuts > 0 && cuts % 10 == 0) {
                    auto og = Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
                    CHECK(og->Initialize(dd, 10, dissolve.get()));
                    auto cv = Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
                    aafRational_t half{1, 2};
                    CHECK(cv->Initialize(level.get(), sizeof half, &half));
                    CHECK(og->AddParameter(cv.get()));
                    auto tr = Make<IAAFTransition>(kAAFClassID_Transition);
                    // The operation group and the transition share the length of 10, and the cut
                    // point of 5 puts the cut in the middle.
                    CHECK(tr->Initialize(dd, 10, 5, og.get()));
                    CHECK(seq->AppendComponent(tr.As<IAAFComponent>().get()));
                }
                // Takes frames 10 to 109 of the master's 1,000, so the range stays inside the
                // source, and 100 frames leave room for a 10-frame transition at either end.
                CHECK(seq->AppendComponent(Clip(dd, 100, masters[size_t(i)], 10).As<IAAFComponent>().get()));
                ++cuts;
            }
            std::u16string name = (track < 2 ? u"V" : u"A") + U16(std::to_string(track % 2 + 1));
            CHECK(comp->AppendNewTimelineSlot(rate, seq.As<IAAFSegment>().get(), aafSlotID_t(track + 1), name.c_str(), 0, nullptr));
        }
        // The composition joins the header once its four tracks are complete; the file is then
        // saved before it is closed.
        CHECK(header->AddMob(comp.get()));
        CHECK(file->Save());
        CHECK(file->Close());
    }
};

// Reads every property of every object reachable from the header through generic access,
// and the typed values of the segment tree as the reader reads them.
size_t WalkObject(IAAFObject* obj, int depth);

// Picks the access by type category and returns the number of objects found beneath the value.
// Only strong references, which own their object, are followed. Weak references and the other
// categories add nothing, so an object is counted where it is owned, not where it is mentioned.
size_t WalkValue(IAAFPropertyValue* v, int depth) {
    Ptr<IAAFTypeDef> t;
    if (v->GetType(&t) < 0) return 0;
    eAAFTypeCategory_t cat;
    t->GetTypeCategory(&cat);
    size_t n = 0;
    if (cat == kAAFTypeCatStrongObjRef) {
        Ptr<IAAFObject> o;
        // Only this step raises the depth; array and set elements are walked at the depth of their
        // container.
        if (t.As<IAAFTypeDefObjectRef>()->GetObject(v, IID_IAAFObject, reinterpret_cast<IUnknown**>(o.outv())) == 0)
            n += WalkObject(o.get(), depth + 1);
    } else if (cat == kAAFTypeCatVariableArray || cat == kAAFTypeCatSet) {
        Ptr<IEnumAAFPropertyValues> e;
        // Sets and variable arrays have separate type interfaces but give the same enumerator, so
        // one loop serves both. A value whose elements cannot be listed counts as empty.
        AAFRESULT r = cat == kAAFTypeCatSet ? t.As<IAAFTypeDefSet>()->GetElements(v, &e)
                                            : t.As<IAAFTypeDefVariableArray>()->GetElements(v, &e);
        if (r < 0) return n;
        Ptr<IAAFPropertyValue> el;
        while (e->NextOne(&el) == 0) n += WalkValue(el.get(), depth);
    } else if (cat == kAAFTypeCatInt) {
        // Eight bytes hold an integer property of any width. The number is dropped, as the walk is
        // after the cost of reading it.
        aafInt64 x;
        (void)t.As<IAAFTypeDefInt>()->GetInteger(v, &x, 8);
    }
    return n;
}

// Returns one for the object itself plus what its properties own, calling WalkValue, which calls
// back here for each owned object. An object owning two objects that own nothing gives 3. The
// depth limit bounds the recursion on deeply nested or circular references; whatever lies below it
// counts as 0.
size_t WalkObject(IAAFObject* obj, int depth) {
    if (depth > 100) return 0;
    size_t n = 1;
    Ptr<IEnumAAFProperties> props;
    // An object whose properties cannot be listed still counts as one, and a property whose value
    // cannot be read is passed over, so the walk goes on.
    if (obj->GetProperties(&props) < 0) return n;
    Ptr<IAAFProperty> p;
    while (props->NextOne(&p) == 0) {
        Ptr<IAAFPropertyValue> v;
        if (p->GetValue(&v) == 0) n += WalkValue(v.get(), depth);
    }
    return n;
}

// Counts components through the typed interfaces, trying each kind in turn. A sequence of 11 clips
// with one transition gives 14: the sequence, the clips, the transition and its operation group.
// Parameters are read but not counted.
size_t WalkSegment(IAAFComponent* c) {
    size_t n = 1;
    aafLength_t len;
    (void)c->GetLength(&len);
    Ptr<IAAFDataDef> dd;
    (void)c->GetDataDef(&dd);
    // Wrapping the raw pointer gives access to As, whose empty result for an interface the
    // component lacks moves the chain on to the next kind.
    Ptr<IAAFComponent> self(c);
    if (auto seq = self.As<IAAFSequence>()) {
        Ptr<IEnumAAFComponents> e;
        seq->GetComponents(&e);
        Ptr<IAAFComponent> k;
        while (e->NextOne(&k) == 0) n += WalkSegment(k.get());
    } else if (auto sc = self.As<IAAFSourceClip>()) {
        aafSourceRef_t ref;
        (void)sc->GetSourceReference(&ref);
    } else if (auto tr = self.As<IAAFTransition>()) {
        Ptr<IAAFOperationGroup> og;
        if (tr->GetOperationGroup(&og) == 0) n += WalkSegment(og.get());
    } else if (auto og = self.As<IAAFOperationGroup>()) {
        Ptr<IEnumAAFParameters> ps;
        og->GetParameters(&ps);
        Ptr<IAAFParameter> p;
        while (ps->NextOne(&p) == 0) {
            if (auto cv = p.As<IAAFConstantValue>()) {
                // 64 bytes are ample for the level values that Writer stores, each a single
                // aafRational_t.
                aafUInt8 buf[64];
                aafUInt32 got;
                (void)cv->GetValue(sizeof buf, buf, &got);
            }
        }
    }
    return n;
}

size_t Walk(IAAFHeader* header, bool generic);

// One complete reading: open, walk, close. A file that cannot be opened ends the process through
// CHECK.
size_t OpenAndWalk(const std::u16string& path, bool generic) {
    Ptr<IAAFFile> file;
    CHECK(AAFFileOpenExistingRead(path.c_str(), 0, &file));
    Ptr<IAAFHeader> header;
    CHECK(file->GetHeader(&header));
    size_t n = Walk(header.get(), generic);
    file->Close();
    return n;
}

// The two modes count different things, so their results cannot be compared: the generic walk
// counts objects from the header down, the typed walk only the components in the mobs' slots.
size_t Walk(IAAFHeader* header, bool generic) {
    size_t n = 0;
    if (generic) {
        n = WalkObject(header, 0);
    } else {
        Ptr<IEnumAAFMobs> mobs;
        // The null search criterion asks for all mobs, the composition included.
        CHECK(header->GetMobs(nullptr, &mobs));
        Ptr<IAAFMob> m;
        while (mobs->NextOne(&m) == 0) {
            aafUInt32 len;
            (void)m->GetNameBufLen(&len);
            Ptr<IEnumAAFMobSlots> slots;
            m->GetSlots(&slots);
            Ptr<IAAFMobSlot> s;
            while (slots->NextOne(&s) == 0) {
                Ptr<IAAFSegment> seg;
                if (s->GetSegment(&seg) == 0) n += WalkSegment(seg.get());
            }
            if (auto sm = m.As<IAAFSourceMob>()) {
                Ptr<IAAFEssenceDescriptor> d;
                // Writer gives a locator to the file mobs only. For a tape mob the request for
                // locator 0 fails and the path is skipped.
                if (sm->GetEssenceDescriptor(&d) == 0) {
                    Ptr<IAAFLocator> loc;
                    if (d->GetLocatorAt(0, &loc) == 0) (void)loc->GetPathBufLen(&len);
                }
            }
        }
    }
    return n;
}

// The process id keeps concurrent runs apart. Within one process the same n gives the same path,
// which lets main find the files again to delete them. A forked child would get a different name.
std::u16string PathFor(int n) {
    return U16((fs::temp_directory_path() / ("bench_aafstore_" + std::to_string(n) + "_" + std::to_string(getpid()) + ".aaf")).string());
}

// Writes the file for n on first use and hands the same one to later benchmarks. Callers ask for
// it before their timing loop, so the writing is not measured. The reference stays valid as sizes
// are added, because std::map does not move its elements.
const std::u16string& FileFor(int n) {
    static std::map<int, std::u16string> files;
    auto it = files.find(n);
    if (it != files.end()) return it->second;
    std::u16string p = PathFor(n);
    std::error_code ec;
    fs::remove(kvocore::utility::UTF16ToUTF8(p), ec);
    Writer().Write(p, n);
    return files[n] = p;
}

void BM_Write(benchmark::State& state) {
    int n = int(state.range(0));
    // The suffix keeps this output away from the file that FileFor shares among the reading
    // benchmarks, as it is deleted at the end.
    std::u16string p = PathFor(n) + u".w";
    for (auto _ : state) {
        std::error_code ec;
        // Each pass starts without an old file. The removal is inside the timed loop and so part
        // of the figure.
        fs::remove(kvocore::utility::UTF16ToUTF8(p), ec);
        Writer().Write(p, n);
    }
    std::error_code ec;
    state.counters["MB"] = double(fs::file_size(kvocore::utility::UTF16ToUTF8(p), ec)) / 1e6;
    fs::remove(kvocore::utility::UTF16ToUTF8(p), ec);
}

// Reports the count of the last pass. For 1,000 mobs it is 5,196: four components for each tape,
// file and master group, plus 4 sequences, 1,000 clips and 96 transitions with their 96 operation
// groups.
void BM_OpenWalkTyped(benchmark::State& state) {
    const auto& p = FileFor(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) n = OpenAndWalk(p, false);
    state.counters["components"] = double(n);
}

// Stops at the header, so its time set against the open-and-walk figures shows what the walk adds.
void BM_OpenOnly(benchmark::State& state) {
    const auto& p = FileFor(int(state.range(0)));
    for (auto _ : state) {
        Ptr<IAAFFile> file;
        CHECK(AAFFileOpenExistingRead(p.c_str(), 0, &file));
        Ptr<IAAFHeader> header;
        CHECK(file->GetHeader(&header));
        file->Close();
    }
}

// The walks alone, on a file opened once.
void WalkOnly(benchmark::State& state, bool generic) {
    const auto& p = FileFor(int(state.range(0)));
    Ptr<IAAFFile> file;
    CHECK(AAFFileOpenExistingRead(p.c_str(), 0, &file));
    Ptr<IAAFHeader> header;
    CHECK(file->GetHeader(&header));
    // The count is handed to DoNotOptimize because nothing else uses it.
    for (auto _ : state) benchmark::DoNotOptimize(Walk(header.get(), generic));
}
void BM_WalkTyped(benchmark::State& state) { WalkOnly(state, false); }
void BM_WalkEveryProperty(benchmark::State& state) { WalkOnly(state, true); }

void BM_OpenWalkEveryProperty(benchmark::State& state) {
    const auto& p = FileFor(int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) n = OpenAndWalk(p, true);
    state.counters["objects"] = double(n);
}

// The iteration counts are fixed, so the library does not repeat these long runs until its minimum
// time is reached. A size added here for a benchmark that uses FileFor must also go into the
// cleanup loop at the end of main, or its file stays behind.
BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenWalkTyped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WalkTyped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkEveryProperty)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWalkEveryProperty)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The modes of this program are tested first and return on their own; anything else falls through
// to the benchmark library, which reads its own flags.
int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--make") {
        // Without a PATH the name contains this process's id, so the path printed below is how the
        // caller learns it.
        std::u16string p = argc >= 4 ? U16(argv[3]) : PathFor(std::atoi(argv[2]));
        Writer().Write(p, std::atoi(argv[2]));
        std::printf("%s\n", kvocore::utility::UTF16ToUTF8(p).c_str());
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "--walk") { // --walk open|typed|all PATH: one run, for profiling
        if (std::string(argv[2]) == "open") {
            Ptr<IAAFFile> file;
            CHECK(AAFFileOpenExistingRead(U16(argv[3]).c_str(), 0, &file));
            return 0;
        }
        // Only the word "all" selects the generic walk; any word besides "open" and "all" gives
        // the typed one.
        size_t n = OpenAndWalk(U16(argv[3]), std::string(argv[2]) == "all");
        std::printf("%zu\n", n);
        return 0;
    }
    if (argc >= 4 && (std::string(argv[1]) == "--walks" || std::string(argv[1]) == "--typed-walks")) {
        // --walks N PATH, --typed-walks N PATH: one open, N walks of every property or of the segments
        Ptr<IAAFFile> file;
        CHECK(AAFFileOpenExistingRead(U16(argv[3]).c_str(), 0, &file));
        Ptr<IAAFHeader> header;
        CHECK(file->GetHeader(&header));
        size_t n = 0;
        const bool generic = std::string(argv[1]) == "--walks";
        // The printed figure is the sum over the walks: three walks of 5,196 components print
        // 15,588. An N of zero or less prints 0.
        for (int i = std::atoi(argv[2]); i > 0; --i) n += Walk(header.get(), generic);
        std::printf("%zu\n", n);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--peak") {
        int n = std::atoi(argv[2]);
        // Must be worked out before the fork: the name contains the process id, and the child has
        // to write the file that the parent opens.
        std::u16string p = argc >= 4 ? U16(argv[3]) : PathFor(n);
        bool made = argc < 4;
        if (made) {
            // Written by a child, so that the peak below is the reading alone.
            pid_t child = fork();
            if (child == 0) {
                Writer().Write(p, n);
                // Leaves without running exit handlers or flushing stdio buffers copied from the
                // parent.
                _exit(0);
            }
            int status = 0;
            // The file is complete only when the child has ended, so the reading waits for it.
            waitpid(child, &status, 0);
        }
        size_t objects = OpenAndWalk(p, true);
        struct rusage after {};
        // Taken right after the walk. ru_maxrss is a high-water mark, so memory already released
        // still counts.
        getrusage(RUSAGE_SELF, &after);
        std::error_code ec;
        auto size = fs::file_size(kvocore::utility::UTF16ToUTF8(p), ec);
        // Linux gives ru_maxrss in KiB, hence the division for the MB figure and the
        // multiplication for the ratio. A peak of 204,800 KiB prints as 200.0 MB and, against a
        // file of 100,000,000 bytes, as 2.10x.
        std::printf("mobs %d  file %.1f MB  objects %zu  peak RSS %.1f MB (%.2fx the file)\n", n, double(size) / 1e6,
                    objects, double(after.ru_maxrss) / 1024.0, double(after.ru_maxrss) * 1024.0 / double(size));
        // Deletes only a file made here; one named on the command line is left alone.
        if (made) fs::remove(kvocore::utility::UTF16ToUTF8(p), ec);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes what FileFor wrote, by rebuilding the same names. With the error code, a size that a
    // filter left out causes no exception.
    for (int n : {1000, 10000}) {
        std::error_code ec;
        fs::remove(kvocore::utility::UTF16ToUTF8(PathFor(n)), ec);
    }
    return 0;
}
