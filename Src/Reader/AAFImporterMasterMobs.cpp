// The master-mob pass: master mobs into media sources, and the source-chain look-ups.
#include <algorithm>
#include <fstream>
#include <thread>

#include "Core/ConversionLog.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Reader/SourceHandOver.h"
#include "Model/AAFMasterMob.h"
#include "Model/AAFSource.h"
#include "Model/AudioHeaderCodec.h"
#include "Model/ScopeStack.h"
#include "Model/TessAAFFootage.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Query;
using detail::Required;
using detail::ToLayer;
using detail::ToModel;
using kvocore::UTF16String;

namespace {

// Limits how deep FindChainSourceClip and FindSourceClip descend into nested segments, so that a
// very deep or circular structure ends with kResultNothingFound. Depths 0 to 64 are examined,
// which makes 65 levels.
constexpr int kMaxSegmentDepth = 64;
// Marks that no essence group was met. Zero cannot serve, since it is a valid choice index.
constexpr uint32_t kNoChoice = 0xFFFFFFFFu;
const UTF16String kUnnamedClip = u"Unnamed Clip";

// Deletes the sources of a master mob that were not handed over.
void DeleteSources(const std::vector<Source*>& sources, std::map<UTF16String, Source*>& pathMap)
{
    for (Source* s : sources) {
        // Entries that point to the source must leave the map before the delete, or a later
        // look-up by path would return a dangling pointer. The whole map is scanned because it is
        // keyed by path, and erase supplies the next valid iterator.
        for (auto it = pathMap.begin(); it != pathMap.end();)
            it = it->second == s ? pathMap.erase(it) : std::next(it);
        delete s;
    }
}

// Tells ReadOneMasterMob which lower-level mobs to keep: those whose first slot holds an essence
// group, and those without slots. Only the first slot is examined.
bool FirstSlotIsEssenceGroup(IAAFMob* mob)
{
    aafNumSlots_t n = 0;
    Check(mob->CountSlots(&n));
    if (n == 0)
        return true; // a mob without slots is not skipped
    Ptr<IAAFMobSlot> slot;
    Check(mob->GetSlotAt(0, &slot));
    Ptr<IAAFSegment> seg;
    Check(Required(slot, "slot")->GetSegment(&seg));
    return static_cast<bool>(As<IAAFEssenceGroup>(seg));
}

// A readable first locator, or none (a text locator answers its path with a failure).
Ptr<IAAFLocator> FirstReadableLocator(IAAFEssenceDescriptor* desc)
{
    aafUInt32 n = 0;
    Check(desc->CountLocators(&n));
    if (n == 0)
        return {};
    Ptr<IAAFLocator> loc;
    Check(desc->GetLocatorAt(0, &loc));
    // The length itself is not used. Asking for it is the test of whether the locator has a path
    // that can be read.
    aafUInt32 len = 0;
    if (!loc || loc->GetPathBufLen(&len) < 0)
        return {};
    return loc;
}

// Compares the IDs byte by byte. FindMobTimecodeIn uses it to recognise a mob it has already
// visited.
bool SameMobID(const aafMobID_t& a, const aafMobID_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// Working data for one timeline slot. ReadMasterMobSlot fills it step by step and
// CreateMediaSource reads it. The two raw slot pointers are borrowed from the caller's
// enumeration, so a context must not outlive the reading of its slot.
struct Importer::SlotContext {
    IAAFMobSlot* slot = nullptr;
    IAAFTimelineMobSlot* timelineSlot = nullptr;
    MobID masterMobID{};
    Rational editRate{0, 1}; // snapped
    aafSlotID_t slotID = 0;
    aafLength_t segmentLength = 0;
    bool picture = false;
    UTF16String kind;
    UTF16String mobName; // as read, possibly empty
    Ptr<IAAFSourceClip> sourceClip;
    aafSourceRef_t ref{};
    // Null when the clip's mob is not found in the file. The descriptor, path and sample rate then
    // keep their initial values.
    Ptr<IAAFMob> sourceMob;
    Ptr<IAAFEssenceDescriptor> descriptor;
    UTF16String path;
    // A numerator of 0 means that no rate was read, and the source's own rate is then left alone.
    Rational sampleRate{0, 1};
    bool pulldown = false;
};

// ---- the pass ---------------------------------------------------------------------------------

int32_t Importer::ReadMasterMobs()
{
    if (!mHeader)
        return kResultFileNotOpen;
    Ptr<IEnumAAFMobs> mobs;
    try {
        mobs = detail::MobsOfKind(mHeader.get(), kAAFMasterMob);
    } catch (int32_t e) {
        return e;
    }
    // Master clips are built on a helper while the next mobs are read; whatever way the pass
    // ends, every list read so far reaches the hook before it returns.
    struct HandOverScope {
        // A reference to the member, so the scope also covers a helper created after it. The
        // destructor runs on normal return and when an exception leaves the pass.
        std::unique_ptr<SourceHandOver>& handOver;
        ~HandOverScope() { handOver.reset(); }
    } scope{mHandOver};
    // hardware_concurrency may return 0 when the number is unknown; the sources are then added on
    // this thread, just as with a single processor.
    if (AddSourcesMayRunApart() && std::thread::hardware_concurrency() > 1)
        mHandOver = std::make_unique<SourceHandOver>([this](const std::vector<Source*>& s) { AddSources(s); });
    Ptr<IAAFMob> mob;
    int32_t result = 0;
    for (;;) {
        // Cancelling ends the pass with result 0, and the mobs read so far stay handed over.
        if (mCancelled && mCancelled())
            break;
        AAFRESULT hr = mobs->NextOne(&mob);
        // The end of the enumeration arrives as a result code of its own and must be tested before
        // the general failure check, or a complete pass would be reported as an error.
        if (hr == AAFRESULT_NO_MORE_OBJECTS)
            break;
        if (hr < 0) {
            result = hr;
            break;
        }
        // Reports nothing back: a mob that cannot be read is logged inside, and the pass goes on
        // with the next one.
        ReadOneMasterMob(mob.get());
    }
    if (mHandOver) {
        // Moving the helper out leaves the member null, so the scope's destructor has nothing left
        // to do. Finish is thus called from ordinary code, where an exception can propagate; one
        // leaving a destructor would end the program.
        std::unique_ptr<SourceHandOver> handOver = std::move(mHandOver);
        handOver->Finish();
    }
    return result;
}

// With a helper the list is queued and this returns while the sources may still be in work;
// without one AddSources runs right here. Callers should therefore take what they need from a
// source before passing it on.
void Importer::HandOverSources(std::vector<Source*> sources)
{
    if (mHandOver)
        mHandOver->Push(std::move(sources));
    else
        AddSources(sources);
}

// Takes one mob through three stages: embedded sound first, then the filter on the usage code,
// then the ordinary reading by ReadMasterMob. Integer failures are logged and end only this mob;
// other exceptions go on to the caller.
void Importer::ReadOneMasterMob(IAAFMob* mob)
{
    MobID id{};
    UTF16String name;
    try {
        aafMobID_t mid;
        Check(mob->GetMobID(&mid));
        id = ToModel(mid);
        GetMobName(mob, name);
    } catch (int32_t e) {
        WarnMasterMobSkipped(name.empty() ? kUnnamedClip : name, id, e);
        return;
    }
    // Declared outside the try block so that the handlers can still reach its list and delete the
    // sources built before a failure.
    MasterMob master;
    try {
        ScopeStackGuard guard(*mScopeStack, detail::ScopeOwner(mob));
        if (ReadEmbeddedAudioMasterMob(mob) != kResultNoEmbeddedSound)
            return; // handled (or dropped, with its warning) there

        Ptr<IAAFMob2> mob2 = Query<IAAFMob2>(mob);
        aafUID_t usage;
        // A mob whose usage code cannot be read is not filtered out. Lower-level mobs are skipped
        // without a log line, unless the first-slot test keeps them.
        if (mob2->GetUsageCode(&usage) >= 0 && usage == ids::kUsageLowerLevel && !FirstSlotIsEssenceGroup(mob))
            return;

        int32_t r = ReadMasterMob(mob, master);
        if (r < 0) {
            // ReadMasterMob may fail after several slots, so the sources of the earlier slots are
            // still listed here and have to be deleted together with their path entries.
            DeleteSources(master.GetSources(), mPathMap);
            if (r != kResultAudioConfigurationNotSupported) // that one has its own line
                WarnMasterMobSkipped(master.GetName(), id, r);
            return;
        }
        std::vector<Source*> list = master.GetSources();
        if (!list.empty()) {
            HandOverSources(std::move(list));
            // Taken from master rather than from the sources, which may already be in the helper's
            // hands.
            mChannelCounts[id] = master.GetChannelCount();
            return;
        }
        TessAAF::AppendToConversionLog(TessAAF::Msg::NoInfoInMasterMob, master.GetName(), MobIDToText(id));
        std::unique_ptr<Source> placeholder = NewSource();
        placeholder->SetHasVideo(true);
        placeholder->SetHasAudio(true);
        placeholder->SetChannelCount(2);
        placeholder->SetChannelIDs({0, 1});
        placeholder->SetIDText(NextSerialText());
        placeholder->AddSourceMobID(MobID{});
        placeholder->SetName(master.GetName());
        HandOverSources({placeholder.get()});
        // Released only after the hand-over, so that a failure while the placeholder is being
        // filled still frees it.
        placeholder.release();
        mChannelCounts[id] = 2;
    } catch (int32_t e) {
        DeleteSources(master.GetSources(), mPathMap);
        WarnMasterMobSkipped(name.empty() ? kUnnamedClip : name, id, e);
    } catch (...) {
        // Catches what is not an integer result code. The sources are deleted as above, but the
        // exception is passed on because it does not concern this mob alone.
        DeleteSources(master.GetSources(), mPathMap);
        throw;
    }
}

// Fills master from its timeline slots, one after another, and turns a thrown result code into a
// return value. After a failure master keeps the sources made so far, and the caller must delete
// them.
int32_t Importer::ReadMasterMob(IAAFMob* mob, MasterMob& master)
{
    try {
        UTF16String name;
        GetMobName(mob, name);
        // Only master gets the fallback name; the slots receive the name as read, which may be
        // empty.
        master.SetName(name.empty() ? kUnnamedClip : name);
        aafMobID_t mid;
        Check(mob->GetMobID(&mid));
        master.SetMobID(ToModel(mid));
        Ptr<IEnumAAFMobSlots> slots;
        Check(mob->GetSlots(&slots));
        Required(slots, "slot enumerator");
        Ptr<IAAFMobSlot> slot;
        while (slots->NextOne(&slot) >= 0) {
            // The slot reading needs an edit rate, which only a timeline slot provides, so other
            // kinds of slot are passed over.
            Ptr<IAAFTimelineMobSlot> timeline = As<IAAFTimelineMobSlot>(slot);
            if (timeline)
                ReadMasterMobSlot(mob, slot.get(), timeline.get(), name, master);
        }
        // Channels are counted per source; the mob's count is that of its widest sound source.
        uint32_t channels = 0;
        // Sources with 1 and 4 channels give the mob 4, not 5.
        for (Source* s : master.GetSources())
            if (s->HasAudio())
                channels = std::max(channels, s->GetChannelCount());
        master.SetChannelCount(channels);
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Turns one slot into media: it either creates a source or adds the slot to one that this master
// mob already has for the same path. Returning early means that the slot has no media to offer,
// while a thrown code makes ReadMasterMob give up the whole mob.
void Importer::ReadMasterMobSlot(IAAFMob* /*mob*/, IAAFMobSlot* slot, IAAFTimelineMobSlot* timelineSlot,
                                 const UTF16String& mobName, MasterMob& master)
{
    SlotContext ctx;
    ctx.slot = slot;
    ctx.timelineSlot = timelineSlot;
    ctx.masterMobID = master.GetMobID();
    ctx.mobName = mobName;
    aafRational_t rate;
    Check(timelineSlot->GetEditRate(&rate));
    ctx.editRate = ToModel(rate);
    SnapNTSCEditRate(ctx.editRate);
    Check(slot->GetSlotID(&ctx.slotID));
    Ptr<IAAFSegment> segment;
    Check(slot->GetSegment(&segment));
    Required(segment, "segment");
    ctx.segmentLength = detail::ComponentLength(segment.get());
    DataKind kind = RequireDataKind(segment.get());
    ctx.picture = kind.picture;
    ctx.kind = kind.picture ? kPictureKind : kSoundKind;

    if (As<IAAFTimecode>(segment))
        return;
    // Data, auxiliary, matte and other slots that are neither picture nor sound carry no media.
    if (!kind.picture && !kind.sound)
        return;

    // Stays kNoChoice unless FindSourceClip passes through an essence group, so the log line below
    // appears only when a choice was really made.
    uint32_t choice = kNoChoice;
    Ptr<IAAFSourceClip> clip;
    if (FindSourceClip(segment.get(), &clip, &choice) < 0)
        return;
    if (choice != kNoChoice)
        TessAAF::AppendToConversionLog(TessAAF::Msg::EssenceGroupFoundInMasterMob, mobName, MobIDToText(master.GetMobID()),
                                       UIntToText(ctx.slotID), UIntToText(choice));
    // A slot with no source clip (fillers only) carries no media either.
    if (!clip)
        return;
    ctx.sourceClip = clip;
    Check(clip->GetSourceReference(&ctx.ref));
    // A missing source mob is not an error. CreateMediaSource then builds the source from the clip
    // and the slot alone.
    if (mHeader->LookupMob(ctx.ref.sourceID, &ctx.sourceMob) < 0)
        ctx.sourceMob = nullptr;

    if (ctx.sourceMob) {
        Ptr<IAAFSourceMob> sourceMob = Query<IAAFSourceMob>(ctx.sourceMob);
        ctx.pulldown = MobHasPulldown(ctx.sourceMob.get());
        Check(sourceMob->GetEssenceDescriptor(&ctx.descriptor));
        Required(ctx.descriptor, "essence descriptor");
        Ptr<IAAFLocator> locator = FirstReadableLocator(ctx.descriptor.get());
        ResolveLocator(ctx.sourceMob.get(), locator.get(), ctx.kind, ctx.path);
        // Relinking is tried only for a path that was found but whose file is absent; an empty
        // path gives nothing to search for.
        if (!ctx.path.empty() && !mFileChecks.Exists(ctx.path))
            RelinkMissingMedia(ctx.path);
        if (!ctx.picture) {
            // Only file descriptors carry a sample rate. For others, such as a tape descriptor,
            // ctx.sampleRate stays 0/1.
            if (Ptr<IAAFFileDescriptor> fd = As<IAAFFileDescriptor>(ctx.descriptor)) {
                aafRational_t sr;
                Check(fd->GetSampleRate(&sr));
                // A sound descriptor's sample rate may be the edit rate of its essence; the rate
                // of the sound itself is its audio sampling rate.
                aafRational_t audio{};
                // With a sample rate of 25/1 and an audio sampling rate of 48000/1, the result is
                // 48000/1. A failed or non-positive audio rate leaves the first value in place.
                if (Ptr<IAAFSoundDescriptor> sound = As<IAAFSoundDescriptor>(fd))
                    if (sound->GetAudioSamplingRate(&audio) >= 0 && audio.numerator > 0 && audio.denominator > 0)
                        sr = audio;
                ctx.sampleRate = ToModel(sr);
                SnapNTSCEditRate(ctx.sampleRate);
            }
        }
        if (mFileChecks.Exists(ctx.path) && IsMultichannelAudioFile(ctx.path)) {
            TessAAF::AppendToConversionLog(TessAAF::Msg::AudioConfigurationNotSupported, mobName);
            // Caught in ReadMasterMob and returned from there, so one such file drops every source
            // of this master mob. ReadOneMasterMob recognises the code and adds no second warning.
            throw kResultAudioConfigurationNotSupported;
        }
    }

    const std::vector<UTF16String>& paths = master.GetMediaPaths();
    bool join = false;
    // Slots with the same path share one source: a picture slot and a sound slot that both name
    // clip.mov end as one source with video and audio. A slot without a path, numbered 2 or
    // higher, is taken to belong to the mob's first path.
    if (!paths.empty() && ctx.slotID >= 2 && ctx.path.empty()) {
        ctx.path = paths.front();
        join = true;
    } else if (std::find(paths.begin(), paths.end(), ctx.path) != paths.end()) {
        join = true;
    }
    // The map spans all master mobs, but the search is made only for paths already listed in this
    // one, whose entry CreateMediaSource has pointed at this mob's own source.
    auto joined = join ? mPathMap.find(ctx.path) : mPathMap.end();
    if (joined == mPathMap.end() || !joined->second) {
        CreateMediaSource(ctx, master);
        return;
    }
    Source* source = joined->second;
    // A joined source collects the mob IDs of all its slots, so that it can be matched with any of
    // them.
    source->AddSourceMobID(ToModel(ctx.ref.sourceID));
    // A picture slot only adds video; the channel count and sample rate belong to sound slots.
    if (ctx.picture) {
        source->SetHasVideo(true);
        return;
    }
    // Each source numbers its own channels.
    uint32_t counter = source->GetChannelCount() + 1;
    source->SetHasAudio(true);
    source->SetChannelCount(counter);
    if (ctx.sampleRate.numerator > 0)
        source->SetSampleRate(ctx.sampleRate);
    // IDs count from 0: a picture source with no channels yet gets counter 1 from its first sound
    // slot, and ID 0 is appended.
    if (source->GetChannelIDs().size() < counter)
        source->AddChannelID(counter - 1);
    mSlotChannels[ctx.masterMobID][ctx.slotID] = source->GetChannelIDs()[counter - 1];
}

// Builds the source for the first slot that uses a path. It is entered in master and in mPathMap
// before the descriptor is read, so later slots can join it, and a failure on the way leaves it
// where DeleteSources can find it.
Source* Importer::CreateMediaSource(SlotContext& ctx, MasterMob& master)
{
    master.AddMediaPath(ctx.path);
    Source* source = NewSource().release();
    master.AddSource(source); // listed first, so that a failure below deletes it with the others
    source->SetMasterMobID(master.GetMobID());
    source->SetMediaPath(ctx.path);
    source->SetHasPulldown(ctx.sourceMob ? ctx.pulldown : false);
    uint32_t counter = 0;
    if (!ctx.picture) {
        counter = 1;
        source->SetChannelIDs(ReadChannelIDs(ctx.sourceClip.get(), ctx.sourceMob.get(), 1));
        // The slot is tied to a channel only when there is exactly one; with none or several, no
        // single channel stands for the slot.
        if (source->GetChannelIDs().size() == 1)
            mSlotChannels[ctx.masterMobID][ctx.slotID] = source->GetChannelIDs().front();
        if (ctx.sampleRate.numerator > 0)
            source->SetSampleRate(ctx.sampleRate);
    }
    source->SetChannelCount(counter);
    // Replaces an entry that an earlier master mob may have left for the same path, so later slots
    // of this mob join this source and not the other mob's.
    mPathMap[ctx.path] = source;
    source->SetFrameRate(ctx.editRate);
    source->SetLength(ctx.segmentLength);
    source->SetSourceStart(ctx.ref.startTime);
    if (ctx.sourceMob)
        ReadTapeName(ctx.sourceMob.get(), ctx.kind, *source);
    source->SetName(master.GetName());
    source->AddSourceMobID(ToModel(ctx.ref.sourceID));
    if (ctx.sourceMob) {
        int64_t start = 0;
        (void)ReadSourceStart(ctx.sourceMob.get(), start);
        TimecodeInfo tc;
        bool haveTimecode = FindMobTimecode(mHeader.get(), ctx.sourceMob.get(), tc) >= 0;
        // The source mob's own start wins if it is not 0; otherwise the timecode supplies it.
        // Start 0 with a timecode at frame 86400 gives 86400, while start 100 stays 100. Without a
        // timecode the start remains 0.
        if (start == 0 && haveTimecode)
            start = tc.startFrame;
        source->SetTimecodeStart(start);
        int64_t mediaLength = 0;
        (void)ReadMediaLength(ctx.sourceMob.get(), mediaLength);
        source->SetMediaLength(mediaLength);
        if (haveTimecode)
            source->SetDropFrame(tc.drop == 1);
    } else {
        // With no source mob to ask, the length of the slot's segment stands in for the media
        // length.
        source->SetTimecodeStart(0);
        source->SetMediaLength(ctx.segmentLength);
    }

    if (ctx.picture) {
        source->SetHasVideo(true);
        if (Ptr<IAAFDigitalImageDescriptor> image = As<IAAFDigitalImageDescriptor>(ctx.descriptor)) {
            aafUInt32 height = 0, width = 0;
            aafInt32 x = 0, y = 0;
            // The display view is preferred. If it fails or has an empty side, both values are
            // reset and the stored view is tried, whose own failure leaves them at 0.
            if (image->GetDisplayView(&height, &width, &x, &y) < 0 || height == 0 || width == 0) {
                height = width = 0;
                (void)image->GetStoredView(&height, &width);
            }
            aafFrameLayout_t layout = kAAFFullFrame;
            Check(image->GetFrameLayout(&layout));
            // The height describes a single field in these layouts: a 720 by 240 view in separate
            // fields becomes 720 by 480. This has to come after the choice of view and before the
            // fallback size, which is already that of a full frame.
            if (layout == kAAFSeparateFields || layout == kAAFMixedFields)
                height *= 2;
            if (height == 0 || width == 0) {
                width = 720;
                height = 480;
            }
            source->SetWidth(width);
            source->SetHeight(height);
            Ratio aspect = PixelAspectFromFrameSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
            // The importer has one frame size and one compression. They come from an image
            // descriptor met while no frame size is set, and later pictures leave them alone.
            if (!IsFrameSizeSet()) {
                aafUID_t compression{};
                if (image->GetCompression(&compression) < 0)
                    compression = aafUID_t{};
                SetVideoCompression(ToModel(compression));
                SetFrameSize(width, height, aspect);
            }
        }
    } else {
        source->SetHasAudio(true);
    }
    source->SetIDText(NextSerialText());

    // Only a Footage object can hold marks; for another kind of source they are not read.
    if (auto* footage = dynamic_cast<TessAAF::Footage*>(source)) {
        kvomediatypes::TickTime in = kvomediatypes::kTime_Invalid, out = kvomediatypes::kTime_Invalid;
        aafPosition_t mark = 0;
        if (ctx.timelineSlot->GetMarkIn(&mark) >= 0)
            in = kvomediatypes::TickTime(UnitsToTicks(mark, ctx.editRate));
        if (ctx.timelineSlot->GetMarkOut(&mark) >= 0)
            out = kvomediatypes::TickTime(UnitsToTicks(mark, ctx.editRate));
        // Marks are stored as a pair, and only if they enclose some time: equal or reversed marks
        // leave the footage without either.
        if (out > in) {
            footage->SetMarkIn(in);
            footage->SetMarkOut(out);
        }
    }
    return source;
}

// ---- source-chain look-ups ------------------------------------------------------------------

int32_t FindSourceClipInSegment(IAAFSegment* segment, IAAFSourceClip** clip, IAAFPulldown** pulldown)
{
    try {
        // The outputs are cleared before the search, so a caller can test the clip pointer as well
        // as the result. On success the caller receives the reference given up by detach and must
        // release it.
        if (!segment || !clip)
            return AAFRESULT_NULL_PARAM;
        *clip = nullptr;
        if (pulldown)
            *pulldown = nullptr;
        if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(segment)) {
            *clip = sc.detach();
            return 0;
        }
        // Looks exactly one level into a pulldown. The pulldown object is handed back too, because
        // ReadSourceStart needs its kind and direction to convert the clip's start.
        if (Ptr<IAAFPulldown> pd = As<IAAFPulldown>(segment)) {
            Ptr<IAAFSegment> input;
            Check(pd->GetInputSegment(&input));
            if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(input)) {
                *clip = sc.detach();
                if (pulldown)
                    *pulldown = pd.detach();
                return 0;
            }
            return kResultNothingFound;
        }
        // Only the first component counts: a sequence that begins with a filler yields nothing,
        // even if a source clip follows. ReadSourceStart relies on this to take a start position
        // only from the head of a slot.
        if (Ptr<IAAFSequence> seq = As<IAAFSequence>(segment)) {
            aafUInt32 n = 0;
            Check(seq->CountComponents(&n));
            if (n > 0) {
                Ptr<IAAFComponent> first;
                Check(seq->GetComponentAt(0, &first));
                if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(first)) {
                    *clip = sc.detach();
                    return 0;
                }
            }
            return kResultNothingFound;
        }
        return AAFRESULT_E_NOINTERFACE;
    } catch (int32_t e) {
        return e;
    }
}

// Descends through effects until a source clip appears, following the first input of each
// operation group. It differs from FindSourceClip in not entering essence groups and in reporting
// a miss as kResultNothingFound instead of 0 with a null clip.
int32_t FindChainSourceClip(IAAFSegment* segment, IAAFSourceClip** clip)
{
    try {
        if (!segment || !clip)
            return AAFRESULT_NULL_PARAM;
        *clip = nullptr;
        Ptr<IAAFSegment> current(segment);
        for (int depth = 0; depth <= kMaxSegmentDepth; ++depth) {
            if (FindSourceClipInSegment(current.get(), clip, nullptr) >= 0 && *clip)
                return 0;
            Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(current);
            if (Ptr<IAAFSequence> seq = As<IAAFSequence>(current)) {
                aafUInt32 n = 0;
                Check(seq->CountComponents(&n));
                // An effect inside a sequence is followed only when it is the sole component. With
                // several components and no leading clip, no single one stands for the whole.
                if (n != 1)
                    return kResultNothingFound;
                Ptr<IAAFComponent> only;
                Check(seq->GetComponentAt(0, &only));
                group = As<IAAFOperationGroup>(only);
            }
            if (!group)
                return kResultNothingFound;
            aafUInt32 inputs = 0;
            Check(group->CountSourceSegments(&inputs));
            if (inputs == 0)
                return kResultNothingFound;
            Ptr<IAAFSegment> first;
            Check(group->GetInputSegmentAt(0, &first));
            if (!first)
                return kResultNothingFound;
            // The next round examines the input just as the original segment was, so an effect on
            // an effect on a clip is resolved in the third round.
            current = first;
        }
        return kResultNothingFound;
    } catch (int32_t e) {
        return e;
    }
}

// The first source clip input of an operation group; a sequence counts only as the last input.
static int32_t FindSourceClipInOperationGroup(IAAFOperationGroup* group, IAAFSourceClip** clip)
{
    aafUInt32 n = 0;
    Check(group->CountSourceSegments(&n));
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFSegment> input;
        Check(group->GetInputSegmentAt(i, &input));
        if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(input)) {
            *clip = sc.detach();
            return 0;
        }
        // Only for the last input is a sequence opened, and then only its first component is
        // looked at.
        if (i + 1 == n) {
            if (Ptr<IAAFSequence> seq = As<IAAFSequence>(input)) {
                aafUInt32 m = 0;
                Check(seq->CountComponents(&m));
                if (m > 0) {
                    Ptr<IAAFComponent> first;
                    Check(seq->GetComponentAt(0, &first));
                    if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(first)) {
                        *clip = sc.detach();
                        return 0;
                    }
                }
            }
        }
    }
    // No clip among the inputs is still result 0, with *clip left null. Callers have to test the
    // pointer and not the result alone.
    return 0;
}

// Finds the clip that carries a slot's media. Direct clips are tried first, then a sequence, an
// essence group or an operation group. Result 0 with a null clip means a known structure without a
// clip; an unknown segment type gives a failure.
int32_t Importer::FindSourceClip(IAAFSegment* segment, IAAFSourceClip** clip, uint32_t* choice, int depth)
{
    try {
        if (!segment || !clip)
            return AAFRESULT_NULL_PARAM;
        *clip = nullptr;
        if (depth > kMaxSegmentDepth)
            return kResultNothingFound;
        if (FindSourceClipInSegment(segment, clip, nullptr) >= 0 && *clip)
            return 0;
        if (Ptr<IAAFSequence> seq = As<IAAFSequence>(segment)) {
            aafUInt32 n = 0;
            Check(seq->CountComponents(&n));
            if (n == 0)
                return 0;
            Ptr<IAAFComponent> first;
            Check(seq->GetComponentAt(0, &first));
            if (Ptr<IAAFSourceClip> sc = As<IAAFSourceClip>(first)) {
                *clip = sc.detach();
                return 0;
            }
            if (Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(first))
                return FindSourceClipInOperationGroup(group.get(), clip);
            // The sequence starts with neither a clip nor an effect, for example with a filler,
            // and later components are not searched.
            return 0;
        }
        if (Ptr<IAAFEssenceGroup> group = As<IAAFEssenceGroup>(segment)) {
            aafUInt32 n = 0;
            Check(group->CountChoices(&n));
            std::vector<UTF16String> texts(n);
            uint32_t index = ChooseEssenceGroupChoice(texts);
            // Written before descending, so when groups are nested the index of the innermost one
            // is what the caller sees.
            if (choice)
                *choice = index;
            Ptr<IAAFSegment> chosen;
            Check(group->GetChoiceAt(index, &chosen));
            // The recursion passes only through essence groups. Raising depth each time lets the
            // check at the top stop a group that leads back to itself.
            return FindSourceClip(chosen.get(), clip, choice, depth + 1);
        }
        if (Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(segment))
            return FindSourceClipInOperationGroup(group.get(), clip);
        return AAFRESULT_E_NOINTERFACE;
    } catch (int32_t e) {
        return e;
    }
}

// Finds the mob ID that the clip of one master mob slot refers to. An empty ID is the answer for
// every kind of miss: unknown mob, unknown slot, no clip or a failed read.
MobID Importer::FindSlotSourceMobID(const MobID& masterMobID, uint32_t slotID)
{
    try {
        Ptr<IAAFMob> mob;
        Check(mHeader->LookupMob(ToLayer(masterMobID), &mob));
        Ptr<IEnumAAFMobSlots> slots;
        Check(Required(mob, "mob")->GetSlots(&slots));
        Ptr<IAAFMobSlot> slot;
        while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
            aafSlotID_t id = 0;
            Check(slot->GetSlotID(&id));
            Ptr<IAAFSegment> segment;
            Check(slot->GetSegment(&segment));
            if (id != slotID)
                continue;
            Ptr<IAAFSourceClip> clip;
            if (FindSourceClip(segment.get(), &clip, nullptr) >= 0 && clip) {
                aafSourceRef_t ref;
                if (clip->GetSourceReference(&ref) >= 0)
                    return ToModel(ref.sourceID);
            }
            // The slot with the wanted ID has been examined without success, so the remaining
            // slots cannot help.
            break;
        }
    } catch (int32_t) {
    }
    return MobID{};
}

// Takes one step along the source chain: from mob, through the first slot of the given kind that
// leads to a clip, to the mob which that clip refers to. ReadTapeName repeats it through
// WalkSourceChain.
int32_t Importer::FollowSourceClip(IAAFMob* mob, IAAFMob** next, const UTF16String& kind)
{
    try {
        *next = nullptr;
        Ptr<IEnumAAFMobSlots> slots;
        Check(mob->GetSlots(&slots));
        Ptr<IAAFMobSlot> slot;
        while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
            Ptr<IAAFSegment> segment;
            if (slot->GetSegment(&segment) < 0 || !segment)
                continue;
            DataKind k = ReadDataKind(segment.get());
            // Picture and sound of one mob can come from different tapes, so only slots of the
            // requested kind are followed.
            if (IsPictureText(kind) ? !k.picture : !k.sound)
                continue;
            Ptr<IAAFSourceClip> clip;
            if (FindChainSourceClip(segment.get(), &clip) < 0 || !clip)
                continue;
            aafSourceRef_t ref{};
            if (clip->GetSourceReference(&ref) < 0)
                ref.sourceID = aafMobID_t{};
            (void)mHeader->LookupMob(ref.sourceID, next);
            // The look-up's result is ignored above: 0 says that a clip was found, not that *next
            // was filled.
            return 0;
        }
        return kResultNothingFound;
    } catch (int32_t e) {
        return e;
    }
}

void Importer::ReadTapeName(IAAFMob* sourceMob, const UTF16String& kind, Source& source)
{
    try {
        // A chain that leads back has no tape name.
        (void)WalkSourceChain(
            sourceMob, [&](IAAFMob* mob, IAAFMob** next) { return FollowSourceClip(mob, next, kind); },
            [&](const Ptr<IAAFMob>& next) {
                // This callback judges each mob on the chain. It answers false for one without a
                // tape descriptor and true once a tape mob has given its name to the source.
                Ptr<IAAFSourceMob> sm = Query<IAAFSourceMob>(next);
                Ptr<IAAFEssenceDescriptor> desc;
                Check(sm->GetEssenceDescriptor(&desc));
                if (!As<IAAFTapeDescriptor>(desc))
                    return false;
                UTF16String name;
                GetMobName(next.get(), name);
                source.SetTapeName(name);
                return true;
            });
    } catch (int32_t) {
    }
}

// Takes the start of the first slot that leads directly, or through a pulldown, to a source clip.
// The output is zeroed first, since CreateMediaSource ignores the result and reads 0 as no start
// of its own.
int32_t Importer::ReadSourceStart(IAAFMob* sourceMob, int64_t& start)
{
    start = 0;
    try {
        Ptr<IEnumAAFMobSlots> slots;
        Check(sourceMob->GetSlots(&slots));
        Ptr<IAAFMobSlot> slot;
        while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
            Ptr<IAAFSegment> segment;
            Check(slot->GetSegment(&segment));
            Ptr<IAAFSourceClip> clip;
            Ptr<IAAFPulldown> pulldown;
            if (FindSourceClipInSegment(segment.get(), &clip, &pulldown) < 0 || !clip)
                continue;
            aafSourceRef_t ref;
            if (clip->GetSourceReference(&ref) < 0)
                continue;
            start = ref.startTime;
            // The clip lies inside the pulldown and counts in the pulldown's input frames, so its
            // start must be converted for use outside it.
            if (pulldown) {
                aafPulldownKind_t kind;
                aafPulldownDir_t dir;
                Check(pulldown->GetPulldownKind(&kind));
                Check(pulldown->GetPulldownDirection(&dir));
                start = ConvertPulldownPosition(start, kind, dir);
            }
            return 0;
        }
        return kResultNothingFound;
    } catch (int32_t e) {
        return e;
    }
}

// Uses the segment length of the first slot only. The output is 0 for a mob without slots and
// stays 0 if a read fails, which matters because the callers ignore the result.
int32_t Importer::ReadMediaLength(IAAFMob* mob, int64_t& length)
{
    length = 0;
    try {
        aafNumSlots_t n = 0;
        Check(mob->CountSlots(&n));
        if (n == 0)
            return 0;
        Ptr<IAAFMobSlot> slot;
        Check(mob->GetSlotAt(0, &slot));
        Ptr<IAAFSegment> segment;
        Check(Required(slot, "slot")->GetSegment(&segment));
        length = detail::ComponentLength(Required(segment, "segment"));
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

std::vector<uint32_t> Importer::ReadChannelIDs(IAAFSourceClip* clip, IAAFMob* sourceMob, uint32_t defaultCount)
{
    std::vector<uint32_t> ids;
    // Gives the IDs 0 up to defaultCount - 1, so a default count of 1 gives just ID 0.
    auto defaults = [&] {
        ids.clear();
        for (uint32_t i = 0; i < defaultCount; ++i)
            ids.push_back(i);
        return ids;
    };
    if (!clip)
        return defaults();
    Ptr<IAAFSourceReference2> ref = Query<IAAFSourceReference2>(clip);
    aafUInt32 count = 0;
    Check(ref->CountChannelIDs(&count));
    // Without a source mob the clip's channel IDs cannot be translated into track numbers, so the
    // defaults apply even if IDs are present.
    if (count == 0 || !sourceMob)
        return defaults();
    std::vector<aafUInt32> raw(count);
    Check(ref->GetChannelIDs(count, raw.data()));
    // The list may come back shorter than count or empty, because IDs that lead to no physical
    // track are left out and not replaced by defaults.
    ChannelIDsToTrackNumbers(raw, sourceMob, ids);
    return ids;
}

// Translates channel IDs, used as slot positions counted from 1, into physical track numbers
// counted from 0. With physical numbers 3 and 4 on the first two slots, the IDs 2, 1 give 3, 2.
// The order of the IDs is kept.
void ChannelIDsToTrackNumbers(const std::vector<uint32_t>& channelIDs, IAAFMob* mob, std::vector<uint32_t>& out)
{
    out.clear();
    aafNumSlots_t slots = 0;
    Check(mob->CountSlots(&slots));
    for (uint32_t id : channelIDs) {
        // Zero ends the list, so IDs after it are ignored.
        if (id == 0)
            break;
        if (id > slots)
            continue; // names no slot of the mob
        Ptr<IAAFMobSlot> slot;
        Check(mob->GetSlotAt(id - 1, &slot));
        aafUInt32 physical = 0;
        Check(Required(slot, "slot")->GetPhysicalNum(&physical));
        // Physical number 0 means that none is assigned; subtracting 1 from it would wrap to the
        // largest unsigned value.
        if (physical == 0)
            continue;
        out.push_back(physical - 1);
    }
}

// Reports whether a slot's segment is itself a pulldown. One nested in a sequence or an effect is
// not noticed.
bool MobHasPulldown(IAAFMob* mob)
{
    Ptr<IAAFMob2> mob2 = Query<IAAFMob2>(mob);
    Ptr<IEnumAAFMobSlots> slots;
    Check(mob2->GetSlots(&slots));
    Ptr<IAAFMobSlot> slot;
    while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
        Ptr<IAAFSegment> segment;
        if (slot->GetSegment(&segment) < 0)
            continue;
        if (As<IAAFPulldown>(segment))
            return true;
    }
    return false;
}

// Looks for a timecode as the segment itself, as the input of a pulldown or as the first component
// of a sequence. The return value says whether one was found; whether it could be read is told by
// result, and timecode is changed only in that case.
static bool ReadTimecodeOf(IAAFSegment* segment, TimecodeInfo& timecode, int32_t& result)
{
    Ptr<IAAFTimecode> tc = As<IAAFTimecode>(segment);
    if (!tc) {
        if (Ptr<IAAFPulldown> pd = As<IAAFPulldown>(segment)) {
            Ptr<IAAFSegment> input;
            if (pd->GetInputSegment(&input) >= 0)
                tc = As<IAAFTimecode>(input);
        } else if (Ptr<IAAFSequence> seq = As<IAAFSequence>(segment)) {
            aafUInt32 n = 0;
            if (seq->CountComponents(&n) >= 0 && n > 0) {
                Ptr<IAAFComponent> first;
                if (seq->GetComponentAt(0, &first) >= 0)
                    tc = As<IAAFTimecode>(first);
            }
        }
    }
    if (!tc)
        return false;
    aafTimecode_t t;
    result = tc->GetTimecode(&t);
    if (result >= 0) {
        timecode.startFrame = t.startFrame;
        timecode.drop = t.drop;
        timecode.fps = t.fps;
    }
    return true;
}

// Searches depth first: the mob's own slots are checked before any clip is followed, so the
// timecode nearest to the starting mob wins. visited is shared by the whole recursion, so no mob
// is searched twice and a chain that leads back ends.
static int32_t FindMobTimecodeIn(IAAFHeader* header, IAAFMob* mob, TimecodeInfo& timecode,
                                 std::vector<aafMobID_t>& visited)
{
    aafMobID_t id;
    Check(mob->GetMobID(&id));
    for (const auto& v : visited)
        if (SameMobID(v, id))
            return kResultNoTimecode;
    visited.push_back(id);
    std::vector<Ptr<IAAFSegment>> segments;
    Ptr<IEnumAAFMobSlots> slots;
    Check(mob->GetSlots(&slots));
    Ptr<IAAFMobSlot> slot;
    while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
        if (!As<IAAFTimelineMobSlot>(slot))
            continue;
        Ptr<IAAFSegment> segment;
        Check(slot->GetSegment(&segment));
        // Kept for the second pass, so that the mob need not be enumerated again when none of its
        // slots holds a timecode.
        segments.push_back(segment);
        int32_t result = 0;
        if (ReadTimecodeOf(segment.get(), timecode, result))
            return result;
    }
    for (const auto& segment : segments) {
        Ptr<IAAFSourceClip> clip;
        if (FindChainSourceClip(segment.get(), &clip) < 0 || !clip)
            continue;
        aafSourceRef_t ref;
        if (clip->GetSourceReference(&ref) < 0)
            continue;
        Ptr<IAAFMob> next;
        if (header->LookupMob(ref.sourceID, &next) < 0 || !next)
            continue;
        int32_t r = FindMobTimecodeIn(header, next.get(), timecode, visited);
        // Only the lack of a timecode lets the search move on to the next segment. A success or
        // any other failure ends it at once.
        if (r != kResultNoTimecode)
            return r;
    }
    return kResultNoTimecode;
}

// Starts the search with an empty list of visited mobs and turns a thrown result code into a
// return value. CreateMediaSource treats every negative result as no timecode.
int32_t FindMobTimecode(IAAFHeader* header, IAAFMob* mob, TimecodeInfo& timecode)
{
    try {
        std::vector<aafMobID_t> visited;
        return FindMobTimecodeIn(header, mob, timecode, visited);
    } catch (int32_t e) {
        return e;
    }
}

// Decides from the header alone whether a sound file has more than two channels. A file that
// cannot be opened, or is neither WAVE nor AIFC, gives false, so this is no test of whether the
// file is usable.
bool IsMultichannelAudioFile(const UTF16String& path)
{
    if (path.empty())
        return false;
    std::ifstream in(kvocore::utility::UTF16ToUTF8(path), std::ios::binary);
    if (!in)
        return false;
    uint8_t bytes[4096];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A file shorter than the buffer makes the read fail, yet gcount still tells how many bytes
    // arrived, and the parsers are given just that many.
    size_t got = static_cast<size_t>(in.gcount());
    uint16_t bits = 0, channels = 0;
    uint32_t rate = 0, dataSize = 0;
    uint64_t offset = 0;
    bool extensible = false;
    // An extensible WAVE header gives false at any channel count: six channels in a plain WAVE
    // file give true, six in an extensible one false. AIFC files are judged by the count alone.
    if (ParseWAVEHeader(bytes, got, bits, channels, rate, offset, dataSize, extensible) == 0)
        return !extensible && channels > 2;
    if (ParseAIFCHeader(bytes, got, bits, channels, rate, offset, dataSize) == 0)
        return channels > 2;
    return false;
}

} // namespace AAF
