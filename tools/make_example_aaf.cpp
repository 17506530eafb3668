// Writes the example AAF file of `make demo` through the project's AAF layer: two clips of
// picture and stereo sound (file source mobs with descriptors and locators, master mobs) and a
// sequence that cuts between them with a dissolve, with a marker.
//
//   make-example-aaf OUT.aaf      (an existing file is replaced)
#include <cstdio>
#include <filesystem>
#include <string>

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"

using namespace aafstore;

namespace {

// Builds a small AAF file object by object and saves it under the path given as the only argument.
// MasterMob makes three file mobs and a master mob whose slots point at them; Sequence makes the
// composition whose clips point at the master mobs. The links are mob IDs, so main has to call
// MasterMob before Sequence, and Save last. The Writer methods share one open file with its header
// and dictionary. Check turns a failed result into an exception, which main reports before it
// deletes the unfinished file.
const aafUID_t kOpDissolve = {0x0c3bea40, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
const aafUID_t kParamLevel = {0xe4962320, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
// The NTSC frame rate, about 29.97 per second. Slot lengths and positions below count in its
// frames, those of the sound clips too.
const aafRational_t kRate{30000, 1001};
const aafRational_t kAudioRate{48000, 1};

struct Failure {
    const char* what;
    AAFRESULT result;
};

void Check(AAFRESULT r, const char* what)
{
    if (r < 0)
        throw Failure{what, r};
}

class Writer {
public:
    explicit Writer(const std::u16string& path)
    {
        // ident keeps only a pointer to the version; static storage keeps that pointer valid after
        // the constructor has returned.
        static aafProductVersion_t version{1, 0, 0, 0, kAAFVersionUnknown};
        aafProductIdentification_t ident;
        ident.companyName = u"Tessaron";
        ident.productName = u"make-example-aaf";
        ident.productVersionString = u"1.0";
        ident.productVersion = &version;
        Check(AAFFileOpenNewModify(path.c_str(), 0, &ident, &mFile), "create the file");
        Check(mFile->GetHeader(&mHeader), "header");
        Check(mHeader->GetDictionary(&mDict), "dictionary");
    }

    // cls and T are given separately and must belong together: the class ID chooses the object
    // made, T the interface it is handled through. The new object is not part of the file's
    // content until something attaches it.
    template <class T>
    Ptr<T> Make(const aafUID_t& cls)
    {
        Ptr<T> p;
        Check(mDict->CreateInstance(cls, &p), "create an object");
        return p;
    }

    Ptr<IAAFDataDef> DataDef(const aafUID_t& id)
    {
        Ptr<IAAFDataDef> d;
        Check(mDict->LookupDataDef(id, &d), "data definition");
        return d;
    }

    Ptr<IAAFSourceClip> Clip(const aafUID_t& kind, aafLength_t length, const aafMobID_t& target, aafSlotID_t slot,
                             aafPosition_t start)
    {
        auto c = Make<IAAFSourceClip>(kAAFClassID_SourceClip);
        aafSourceRef_t ref;
        ref.sourceID = target;
        ref.sourceSlotID = slot;
        ref.startTime = start;
        Check(c->Initialize(DataDef(kind).get(), length, ref), "source clip");
        return c;
    }

    // A file source mob of picture or stereo sound, with its locator.
    aafMobID_t FileMob(const char16_t* name, const char16_t* url, bool picture, aafLength_t length)
    {
        auto mob = Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        Check(mob->SetName(name), "file mob name");
        Ptr<IAAFContainerDef> container;
        Check(mDict->LookupContainerDef(kAAFContainerDef_External, &container), "container");
        auto locator = Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
        Check(locator->SetPath(url), "locator");
        if (picture) {
            auto d = Make<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor);
            d->SetSampleRate(kRate);
            d->SetLength(length);
            d->SetStoredView(480, 720);
            d->SetDisplayView(480, 720, 0, 0);
            Check(d->SetContainerFormat(container.get()), "container format");
            Check(d->AppendLocator(locator.get()), "append locator");
            Check(mob->SetEssenceDescriptor(d.get()), "descriptor");
            // The clip points at no other mob: a file mob is the end of the chain that runs from
            // sequence to master mob to media.
            Check(mob->AppendNewTimelineSlot(kRate, Clip(kAAFDataDef_Picture, length, {}, 0, 0).get(), 1, u"V1", 0,
                                             nullptr),
                  "file mob slot");
        } else {
            auto d = Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
            d->SetSampleRate(kAudioRate);
            // The length in samples. One frame holds 48000 * 1001 / 30000 = 1601.6 samples, so 600
            // frames need 960960, and 600 * 1601 + 1600 gives 962200. The extra 1600 makes up for
            // the dropped 0.6 per frame up to 2666 frames; a longer clip would need a larger
            // allowance.
            d->SetLength(length * 1601 + 1600);
            d->SetAudioSamplingRate(kAudioRate);
            d->SetChannelCount(1);
            d->SetQuantizationBits(24);
            // One 24-bit mono sample takes 3 bytes, and 48000 * 3 = 144000 bytes per second. Both
            // numbers follow from the values above and must change with them.
            d->SetBlockAlign(3);
            d->SetAverageBPS(144000);
            Check(d->SetContainerFormat(container.get()), "container format");
            Check(d->AppendLocator(locator.get()), "append locator");
            Check(mob->SetEssenceDescriptor(d.get()), "descriptor");
            Check(mob->AppendNewTimelineSlot(kRate, Clip(kAAFDataDef_Sound, length, {}, 0, 0).get(), 1, u"A1", 0,
                                             nullptr),
                  "file mob slot");
        }
        aafMobID_t id;
        mob->GetMobID(&id);
        Check(mHeader->AddMob(mob.get()), "add file mob");
        return id;
    }

    // A master mob with one picture slot and two mono sound slots.
    aafMobID_t MasterMob(const char16_t* name, const std::u16string& media, aafLength_t length)
    {
        // Each file mob has a single slot with ID 1, which is why the clips below all point at
        // slot 1. The temporary string behind c_str() lives until the call has returned.
        const aafMobID_t picture = FileMob(name, (u"file:///media/" + media + u".mov").c_str(), true, length);
        const aafMobID_t left = FileMob(name, (u"file:///media/" + media + u"_L.wav").c_str(), false, length);
        const aafMobID_t right = FileMob(name, (u"file:///media/" + media + u"_R.wav").c_str(), false, length);
        auto master = Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        Check(master->SetName(name), "master mob name");
        Check(master->AppendNewTimelineSlot(kRate, Clip(kAAFDataDef_Picture, length, picture, 1, 0).get(), 1, u"V1", 0,
                                            nullptr),
              "master picture slot");
        // Slots 2 and 3 are left and right; Sequence counts on these numbers when it picks 2 +
        // channel.
        Check(master->AppendNewTimelineSlot(kRate, Clip(kAAFDataDef_Sound, length, left, 1, 0).get(), 2, u"A1", 0,
                                            nullptr),
              "master sound slot");
        Check(master->AppendNewTimelineSlot(kRate, Clip(kAAFDataDef_Sound, length, right, 1, 0).get(), 3, u"A2", 0,
                                            nullptr),
              "master sound slot");
        aafMobID_t id;
        master->GetMobID(&id);
        Check(mHeader->AddMob(master.get()), "add master mob");
        return id;
    }

    Ptr<IAAFTransition> Dissolve(aafLength_t length)
    {
        Ptr<IAAFOperationDef> op;
        // The definition is made only when the dictionary lacks it, so a second dissolve would
        // reuse the one registered by the first.
        if (mDict->LookupOperationDef(kOpDissolve, &op) < 0) {
            op = Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
            Check(op.As<IAAFDefObject>()->Initialize(kOpDissolve, u"Video Dissolve", u"Video Dissolve"), "operation");
            Check(mDict->RegisterOperationDef(op.get()), "register operation");
            op->SetNumberInputs(2);
            op->SetDataDef(DataDef(kAAFDataDef_Picture).get());
        }
        auto group = Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        Check(group->Initialize(DataDef(kAAFDataDef_Picture).get(), length, op.get()), "operation group");
        Ptr<IAAFParameterDef> levelDef;
        // The parameter definition needs its value type first: rational, in line with the
        // two-number value added below.
        if (mDict->LookupParameterDef(kParamLevel, &levelDef) < 0) {
            Ptr<IAAFTypeDef> rational;
            Check(mDict->LookupTypeDef(kAAFTypeID_Rational, &rational), "rational type");
            levelDef = Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
            Check(levelDef->Initialize(kParamLevel, u"Level", u"Level", rational.get()), "level definition");
            Check(mDict->RegisterParameterDef(levelDef.get()), "register level");
        }
        auto level = Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
        aafRational_t half{1, 2};
        Check(level->Initialize(levelDef.get(), sizeof half, &half), "level value");
        Check(group->AddParameter(level.get()), "add level");
        auto t = Make<IAAFTransition>(kAAFClassID_Transition);
        // The group and the transition get the same length, and the cut point is half of it: 15
        // for a dissolve of 30 frames.
        Check(t->Initialize(DataDef(kAAFDataDef_Picture).get(), length, length / 2, group.get()), "transition");
        return t;
    }

    void Sequence(const aafMobID_t& interview, const aafMobID_t& broll)
    {
        auto comp = Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
        Check(comp->Initialize(u"Example Sequence"), "composition");
        comp->SetUsageCode(kAAFUsage_TopLevel);

        auto video = Make<IAAFSequence>(kAAFClassID_Sequence);
        Check(video->Initialize(DataDef(kAAFDataDef_Picture).get()), "picture sequence");
        // The dissolve overlaps both neighbours, so the second clip starts at 150 - 30 = 120, the
        // third at 120 + 120 = 240, and the track is 330 frames long. The ranges stay inside the
        // media: the interview is used up to frame 390 of 600, the other source up to 120 of 300.
        Check(video->AppendComponent(Clip(kAAFDataDef_Picture, 150, interview, 1, 30).get()), "clip");
        Check(video->AppendComponent(Dissolve(30).get()), "dissolve");
        Check(video->AppendComponent(Clip(kAAFDataDef_Picture, 120, broll, 1, 0).get()), "clip");
        Check(video->AppendComponent(Clip(kAAFDataDef_Picture, 90, interview, 1, 300).get()), "clip");
        Check(comp->AppendNewTimelineSlot(kRate, video.get(), 1, u"V1", 0, nullptr), "picture slot");

        for (aafSlotID_t channel = 0; channel < 2; ++channel) {
            auto sound = Make<IAAFSequence>(kAAFClassID_Sequence);
            Check(sound->Initialize(DataDef(kAAFDataDef_Sound).get()), "sound sequence");
            Check(sound->AppendComponent(Clip(kAAFDataDef_Sound, 150, interview, 2 + channel, 30).get()), "clip");
            auto gap = Make<IAAFFiller>(kAAFClassID_Filler);
            // The dissolve shortens the picture by 30 frames, so the sound gap is 240 - 150 = 90.
            // That keeps the second sound clip in step with its picture, and this track is 330
            // frames long too.
            gap->Initialize(DataDef(kAAFDataDef_Sound).get(), 90);
            Check(sound->AppendComponent(gap.get()), "filler");
            Check(sound->AppendComponent(Clip(kAAFDataDef_Sound, 90, interview, 2 + channel, 300).get()), "clip");
            Check(comp->AppendNewTimelineSlot(kRate, sound.get(), 2 + channel, channel ? u"A2" : u"A1", 0, nullptr),
                  "sound slot");
        }

        auto marker = Make<IAAFCommentMarker>(kAAFClassID_CommentMarker);
        marker->SetDataDef(DataDef(kAAFDataDef_Timecode).get());
        marker->SetLength(1);
        marker->SetPosition(200);
        marker->SetComment(u"Cut to the interview here");
        auto markers = Make<IAAFSequence>(kAAFClassID_Sequence);
        markers->Initialize(DataDef(kAAFDataDef_Timecode).get());
        Check(markers->AppendComponent(marker.get()), "marker");
        // Events carry their own position, here frame 200, which is why they sit in an event slot
        // and not in a timeline slot. ID 1000 stays clear of slots 1 to 3 above.
        auto events = Make<IAAFEventMobSlot>(kAAFClassID_EventMobSlot);
        events->SetEditRate(kRate);
        events->SetSlotID(1000);
        events->SetName(u"Markers");
        events->SetPhysicalNum(1);
        Check(events->SetSegment(markers.get()), "marker slot");
        Check(comp->AppendSlot(events.get()), "add marker slot");
        Check(mHeader->AddMob(comp.get()), "add composition");
    }

    void Save()
    {
        // Save has to come before Close, and nothing more can be added through this Writer
        // afterwards.
        Check(mFile->Save(), "save");
        Check(mFile->Close(), "close");
    }

private:
    // Members are destroyed in reverse order, so the dictionary and the header are released before
    // the file.
    Ptr<IAAFFile> mFile;
    Ptr<IAAFHeader> mHeader;
    Ptr<IAAFDictionary> mDict;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-example-aaf OUT.aaf\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::remove(argv[1], ec);
    const std::u16string path = kvocore::utility::UTF8ToUTF16(argv[1]);
    try {
        // w is local to the try block, so it is destroyed, and its hold on the file released,
        // before the handler deletes the unfinished output.
        Writer w(path);
        const aafMobID_t interview = w.MasterMob(u"Interview", u"interview", 600);
        const aafMobID_t broll = w.MasterMob(u"B-roll", u"broll", 300);
        w.Sequence(interview, broll);
        w.Save();
    } catch (const Failure& f) {
        std::fprintf(stderr, "make-example-aaf: cannot %s (result 0x%08x)\n", f.what, static_cast<unsigned>(f.result));
        std::filesystem::remove(argv[1], ec);
        return 1;
    }
    return 0;
}
