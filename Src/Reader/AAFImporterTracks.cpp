// The track walk: one slot's segment into a track of clips and transitions.
#include "Core/ConversionLog.h"
#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/ScopeStack.h"
#include "Model/TessAAFFootage.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Required;
using detail::ToModel;
using kvocore::UTF16String;

// ---- positions --------------------------------------------------------------------------------

int64_t Importer::TrackCursor(const Track& track) const
{
    // A track without an entry stands at 0, so a fresh track needs no set-up before its first
    // item. The cursor counts in the slot's edit units, not in ticks.
    auto it = mWalk->cursors.find(&track);
    return it == mWalk->cursors.end() ? 0 : it->second;
}

// Moves the cursor and the track's end position together, so that the end stays the cursor's value
// in ticks. The cursor may also step back: a transition sets it to its own start.
void Importer::SetTrackCursor(Track& track, int64_t cursor)
{
    mWalk->cursors[&track] = cursor;
    track.SetEndPosition(SlotTicks(cursor));
}

int64_t Importer::SlotTicks(int64_t slotPosition) const { return UnitsToTicks(slotPosition, mWalk->slotRate); }

int64_t Importer::SlotLengthTicks(int64_t slotPosition, int64_t length) const
{
    return UnitsLengthToTicks(slotPosition, length, mWalk->slotRate);
}

void Importer::AddTrackToComposition(Composition& composition, const UTF16String& kind, std::unique_ptr<Track> track)
{
    if (IsPictureText(kind))
        composition.AddVideoTrack(std::move(track));
    else
        composition.AddAudioTrack(std::move(track));
}

// A clip that is dropped still takes its place on the track: a gap of its length.
static void WarnClipDropped(const Composition* composition, const UTF16String& item, int32_t trackNumber,
                            int64_t ticks)
{
    UTF16String sequence = composition ? composition->GetName() : UTF16String();
    Rational r{30000, 1001};
    bool drop = true;
    int64_t tcStart = 0;
    if (composition) {
        if (composition->GetEditRate().numerator > 0 && composition->GetEditRate().denominator > 0)
            r = composition->GetEditRate();
        drop = composition->IsDropFrame();
        tcStart = composition->GetTimecodeStart();
    }
    // Shown in the composition's frames.
    const double rate = RateValue(r);
    // Ticks become frames first and the start frame is added after. Position 50 in a composition
    // that starts at frame 90000 is reported as 50, with the timecode of frame 90050.
    const int64_t position = TicksToUnits(ticks, r);
    TessAAF::AppendImportTimelineWarning(TessAAF::Msg::ClipMediaMissing, item, sequence, trackNumber, position,
                                         FramesToTimecodeText(tcStart + position, rate, drop));
}

// ---- the walk ---------------------------------------------------------------------------------

int32_t Importer::ReadSequence(IAAFSequence* sequence, Composition& composition, const UTF16String& kind,
                               int32_t& largest)
{
    // The track joins the composition only after the whole sequence is read. When a component
    // fails, the half-filled track is destroyed here together with its items.
    std::unique_ptr<Track> track = NewTrack();
    try {
        Ptr<IEnumAAFComponents> components;
        Check(sequence->GetComponents(&components));
        Ptr<IAAFComponent> component;
        while (Required(components, "component enumerator")->NextOne(&component) >= 0) {
            int32_t channels = 0;
            int32_t r = ReadSequenceComponent(composition, kind, component.get(), *track, channels, channels, nullptr);
            if (r < 0)
                return r;
            // Keeps the highest channel count among the components, from which ReadNestedScope
            // tells how many sound sequences this one covers. Clips of 1, 2 and 1 channels leave
            // 2, unless the caller came in with more.
            if (!IsPictureText(kind) && channels > largest)
                largest = channels;
        }
    } catch (int32_t e) {
        return e;
    }
    AddTrackToComposition(composition, kind, std::move(track));
    return 0;
}

// An error thrown while a segment is read passes through to the caller, while one in a transition
// is caught and returned; ReadSequence gives up the sequence in both cases. A component that is
// neither leaves the track as it was.
int32_t Importer::ReadSequenceComponent(Composition& composition, const UTF16String& kind, IAAFComponent* component,
                                        Track& track, int32_t& channels, int32_t& second, Clip* clip)
{
    aafLength_t length = 0;
    length = detail::ComponentLength(component);
    if (Ptr<IAAFSegment> segment = As<IAAFSegment>(component)) {
        ReadSegment(composition, kind, segment.get(), length, track, channels, second, clip);
        return 0;
    }
    Ptr<IAAFTransition> transition = As<IAAFTransition>(component);
    if (!transition)
        return 0;
    try {
        aafPosition_t cut = 0;
        Check(transition->GetCutPoint(&cut));
        Ptr<IAAFOperationGroup> group;
        Check(transition->GetOperationGroup(&group));
        Ptr<IAAFOperationDef> def;
        Check(Required(group, "operation group")->GetOperationDefinition(&def));
        Required(def, "operation definition");
        aafUID_t opID;
        Check(def->GetAUID(&opID));
        UTF16String name = detail::ReadText([&](aafUInt32* n) { return def->GetNameBufLen(n); },
                                            [&](aafCharacter* b, aafUInt32 n) { return def->GetName(b, n); });
        std::unique_ptr<Transition> item = NewTransition();
        item->SetID(ToModel(opID));
        item->SetName(name);
        (void)ReadParameters(group.get(), *item);
        // The transition overlaps the items on both sides: it starts its length before the cursor.
        int64_t end = TrackCursor(track);
        // With the cursor at 100 and a length of 20, the transition covers 80 to 100 and the
        // cursor goes back to 80, so the next clip starts there too. A cut point of 10 is measured
        // from that start.
        int64_t start = end - length;
        item->SetStart(SlotTicks(start));
        item->SetLength(SlotLengthTicks(start, length));
        item->SetCutPoint(SlotLengthTicks(start, cut));
        track.AddItem(std::move(item));
        SetTrackCursor(track, start);
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// The length is the place the segment takes on the track, which need not be its own: behind a
// scope reference, the reference's length is passed on. Fillers and segments of an unknown kind
// only move the cursor, so later items do not shift.
void Importer::ReadSegment(Composition& composition, const UTF16String& kind, IAAFSegment* segment, int64_t length,
                           Track& track, int32_t& channels, int32_t& second, Clip* clip)
{
    int64_t end = TrackCursor(track);
    if (Ptr<IAAFSourceClip> sourceClip = As<IAAFSourceClip>(segment)) {
        // A clip stands on a track once: a clip already placed is not filled again.
        std::unique_ptr<Clip> owned;
        Clip* target = clip;
        if (!target || mWalk->placed.count(target)) {
            owned = NewClip();
            target = owned.get();
        }
        // Must be set before the call: ReadSourceClip takes the length of the place from here and
        // asks the source clip itself only when there is no entry.
        mWalk->clipLengths[target] = length;
        (void)ReadSourceClip(sourceClip.get(), *target, track, kind, channels);
        // Once placed, the clip belongs to the track, so the pointer is let go here or the clip
        // would be deleted twice. A dropped clip was not placed and is freed with its owner.
        if (owned && mWalk->placed.count(target))
            (void)owned.release();
        return;
    }
    if (Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(segment)) {
        std::unique_ptr<Clip> owned;
        Clip* target = clip;
        if (!target) {
            owned = NewClip();
            target = owned.get();
            mWalk->clipLengths[target] = length;
        }
        (void)ReadOperationGroup(group.get(), *target, composition, kind, second, track, channels);
        if (owned && mWalk->placed.count(target))
            (void)owned.release();
        return;
    }
    if (As<IAAFFiller>(segment)) {
        SetTrackCursor(track, end + length);
        return;
    }
    if (Ptr<IAAFScopeReference> reference = As<IAAFScopeReference>(segment)) {
        aafUInt32 relScope = 0, relSlot = 0;
        Check(reference->GetRelativeScope(&relScope));
        Check(reference->GetRelativeSlot(&relSlot));
        size_t entry = 0;
        uint32_t index = 0;
        Ptr<IAAFSegment> target;
        // A reference that cannot be located, or that leads back to a slot being read, gets no
        // target. A slot that refers to itself thus ends as a gap on the second visit instead of
        // recursing without end.
        if (mScopeStack->Locate(relScope, relSlot, entry, index) && !mWalk->visiting.count({entry, index}))
            target = detail::SegmentOfScope(mScopeStack->GetEntry(entry).owner.get(), index);
        if (!target) {
            SetTrackCursor(track, end + length);
            return;
        }
        // A segment reached through a reference is not entered again while it is read.
        mWalk->visiting.insert({entry, index});
        try {
            ReadSegment(composition, kind, target.get(), length, track, channels, second, clip);
        } catch (...) {
            // Without this, a failed read would leave the slot marked, and later references to it
            // would turn into gaps.
            mWalk->visiting.erase({entry, index});
            throw;
        }
        mWalk->visiting.erase({entry, index});
        return;
    }
    // The scope's tracks go straight into the composition, not onto the track at hand.
    if (Ptr<IAAFNestedScope> scope = As<IAAFNestedScope>(segment)) {
        (void)ReadNestedScope(scope.get(), composition, kind);
        return;
    }
    SetTrackCursor(track, end + length);
}

int32_t Importer::ReadNestedScope(IAAFNestedScope* scope, Composition& composition, const UTF16String& kind)
{
    try {
        ScopeStackGuard guard(*mScopeStack, detail::ScopeOwner(scope));
        int32_t skip = 0;
        aafUInt32 n = 0;
        Check(scope->CountSegments(&n));
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> segment;
            Check(scope->GetSegmentAt(i, &segment));
            Required(segment, "segment");
            if (Ptr<IAAFSequence> sequence = As<IAAFSequence>(segment)) {
                if (IsPictureText(kind)) {
                    Check(ReadSequence(sequence.get(), composition, kind, skip));
                } else {
                    // A sound sequence with several channels stands for that many sequences. One
                    // with 2 channels is read and sets skip to 2, which falls to 1; the next is
                    // passed over and skip falls to 0; the third is read again. A count of 0 skips
                    // nothing.
                    if (skip == 0)
                        Check(ReadSequence(sequence.get(), composition, kind, skip));
                    if (skip > 0)
                        --skip;
                }
            } else if (Ptr<IAAFSourceClip> sourceClip = As<IAAFSourceClip>(segment)) {
                std::unique_ptr<Track> track = NewTrack();
                std::unique_ptr<Clip> clip = NewClip();
                aafLength_t length = 0;
                length = detail::ComponentLength(segment.get());
                mWalk->clipLengths[clip.get()] = length;
                int32_t channels = 0;
                int32_t r = ReadSourceClip(sourceClip.get(), *clip, *track, kind, channels);
                if (mWalk->placed.count(clip.get()))
                    (void)clip.release(); // the track holds it
                // A negative result means the clip was dropped, and its track is then discarded,
                // unlike a clip dropped within a sequence, which leaves a gap on a track that is
                // kept.
                if (r >= 0)
                    AddTrackToComposition(composition, kind, std::move(track));
            } else if (Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(segment)) {
                std::unique_ptr<Track> track = NewTrack();
                (void)ReadOperationGroupInputs(group.get(), composition, kind, *track, skip);
                // Added even when reading the inputs failed. The count is then cleared, so that
                // the next sound sequence is read.
                AddTrackToComposition(composition, kind, std::move(track));
                skip = 0;
            }
            // Runs for skipped and unknown segments too, so that the stack's slot keeps in step
            // with i.
            mScopeStack->AdvanceSlot();
        }
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Fills the clip and hands it to the track, or drops it and leaves a gap; the cursor ends behind
// its place either way. The clip must be on the heap and owned by the caller, because on success
// the track takes over its raw pointer. The caller looks in the placed set to see whether to let
// go.
int32_t Importer::ReadSourceClip(IAAFSourceClip* sourceClip, Clip& clip, Track& track, const UTF16String& kind,
                                 int32_t& channels)
{
    int64_t cursor = TrackCursor(track);
    auto lengthIt = mWalk->clipLengths.find(&clip);
    int64_t slotLength = 0;
    if (lengthIt != mWalk->clipLengths.end()) {
        slotLength = lengthIt->second;
    } else {
        aafLength_t own = 0;
        if (sourceClip->GetLength(&own) >= 0)
            slotLength = own;
    }
    aafSourceRef_t ref{};
    auto drop = [&](int32_t result) {
        // The clip's place stays: the items after it keep their positions.
        size_t tracks = 0;
        if (mWalk->composition)
            tracks = IsPictureText(kind) ? mWalk->composition->GetVideoTracks().size()
                                         : mWalk->composition->GetAudioTracks().size();
        WarnClipDropped(mWalk->composition, MobIDToText(ToModel(ref.sourceID)), static_cast<int32_t>(tracks + 1),
                        SlotTicks(cursor));
        SetTrackCursor(track, cursor + slotLength);
        return result;
    };
    if (sourceClip->GetSourceReference(&ref) < 0)
        return drop(-1);
    try {
        Ptr<IAAFMob> mob;
        Check(mHeader->LookupMob(ref.sourceID, &mob));
        Required(mob, "mob");
        MobID mobID = ToModel(ref.sourceID);
        bool clipComposition = IsClipComposition(mob.get());
        ScopeStackGuard guard(*mScopeStack, detail::ScopeOwner(mob.get()));
        uint32_t count = 0;
        // A composition used as a source counts as one channel. For other mobs the count comes
        // from the table, where an unlisted mob gets 0.
        if (IsCompositionMob(mob.get())) {
            count = 1;
            clip.SetNestedSequence(true);
        } else {
            count = mChannelCounts[mobID];
        }
        clip.SetChannelCount(count);
        if (!IsPictureText(kind)) {
            std::vector<uint32_t> ids = ReadChannelIDs(sourceClip, mob.get(), count);
            clip.SetChannelIDs(ids);
            channels = static_cast<int32_t>(ids.size());
        }
        clip.SetSourceMobID(mobID);
        // Stored before the clip composition case below replaces the slot id in ref, so the clip
        // keeps the slot it refers to itself.
        clip.SetSourceSlotID(ref.sourceSlotID);
        MobID media{};
        // Kept in ticks because the two starts may count at different rates. A reference start of
        // 50 at 25 per second and an inner start of 48 at 24 per second are 2 seconds each, so the
        // source starts at 4 seconds.
        int64_t innerStartTicks = 0; // where a clip composition's own source clip starts
        if (!clipComposition) {
            media = FindSlotSourceMobID(mobID, ref.sourceSlotID);
            // A nested sequence is found by its own mob id; its slot may start with a filler or
            // hold its tracks in a nested scope.
            if (media == MobID{} && !clip.IsNestedSequence())
                return drop(-1);
        } else {
            Ptr<IAAFSourceClip> inner;
            FindSlotSourceClip(mob.get(), ref.sourceSlotID, &inner);
            if (inner) {
                // The clip plays the clip composition from its own start: the media from that
                // composition's start on.
                aafSourceRef_t innerRef;
                Check(inner->GetSourceReference(&innerRef));
                // Its start counts in the clip composition's slot's units, which need not be ours.
                innerStartTicks = UnitsToTicks(innerRef.startTime, SlotEditRate(mob.get(), ref.sourceSlotID));
                // From here on the slot id only picks the footage. The rate above had to be looked
                // up first, with the outer slot's id.
                ref.sourceSlotID = innerRef.sourceSlotID;
            }
            auto it = mClipCompositions.find(mobID);
            if (it != mClipCompositions.end()) {
                const auto& list = it->second;
                const TessAAF::Footage* footage = nullptr;
                // A single footage is taken whatever the slot. With several, slot ids count from
                // 1, so slot 3 takes list[2]. A slot outside the list leaves the media id empty,
                // and the clip is placed all the same.
                if (list.size() == 1)
                    footage = list.front();
                else if (ref.sourceSlotID >= 1 && ref.sourceSlotID <= list.size())
                    footage = list[ref.sourceSlotID - 1];
                if (footage && !footage->GetSourceMobIDs().empty())
                    media = footage->GetSourceMobIDs().front();
            }
        }
        clip.SetMediaMobID(media);
        // The reference counts in the slot's edit units, like the clip's lengths.
        clip.SetSourceStart(SlotTicks(ref.startTime) + innerStartTicks);
        clip.SetStart(SlotTicks(cursor));
        clip.SetLength(SlotLengthTicks(cursor, slotLength));
        aafLength_t own = 0;
        own = detail::ComponentLength(sourceClip);
        clip.SetSourceLength(SlotLengthTicks(cursor, own));
        // The track owns the clip from here; its maker lets go of it once it is placed.
        track.AddItem(std::unique_ptr<TrackItem>(&clip));
        mWalk->placed.insert(&clip);
        SetTrackCursor(track, cursor + slotLength);
        return 0;
    } catch (int32_t e) {
        return drop(e);
    }
}

// Snaps and reduces the rate of a slot in another mob. If the slot is missing or not a timeline
// slot, or its rate is unreadable or not positive, the rate of the slot being walked is used.
Rational Importer::SlotEditRate(IAAFMob* mob, uint32_t slotID) const
{
    Ptr<IAAFMobSlot> slot;
    aafRational_t rate{};
    Ptr<IAAFTimelineMobSlot> timeline;
    if (mob->LookupSlot(slotID, &slot) < 0 || !(timeline = As<IAAFTimelineMobSlot>(slot)) ||
        timeline->GetEditRate(&rate) < 0)
        return mWalk->slotRate;
    Rational r = ToModel(rate);
    SnapNTSCEditRate(r);
    r = ReduceRational(r);
    return r.numerator > 0 && r.denominator > 0 ? r : mWalk->slotRate;
}

// Gives the caller a reference of its own, or null when the chain yields no source clip. A failed
// slot or segment lookup is thrown instead, so null does not stand for it.
void Importer::FindSlotSourceClip(IAAFMob* mob, uint32_t slotID, IAAFSourceClip** clip)
{
    *clip = nullptr;
    Ptr<IAAFMobSlot> slot;
    Check(mob->LookupSlot(slotID, &slot));
    Ptr<IAAFSegment> segment;
    Check(Required(slot, "slot")->GetSegment(&segment));
    Ptr<IAAFSourceClip> found;
    if (FindChainSourceClip(segment.get(), &found) >= 0 && found)
        *clip = found.detach();
}

} // namespace AAF
