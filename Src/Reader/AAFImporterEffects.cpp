// Operation groups on reading: effects with their constant and varying parameters, the inputs
// of slot-level and clip-level groups, and the pairing of two parameter curves.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Model/TessAAFFootage.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Model/AAFTrack.h"
#include "Model/AAFVaryingParam.h"
#include "Model/ScopeStack.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Required;
using detail::ToModel;
using kvocore::UTF16String;

namespace {

// Reads operation groups at two levels. For a group that fills a slot, ReadOperationGroupInputs
// puts effects and content on a track; for a group inside a sequence, ReadOperationGroup puts them
// on a clip, or makes one multi-channel clip out of a channel combiner. Both walk nested groups
// and sequences recursively and follow scope references, with mWalk->visiting stopping a reference
// that leads back to itself. mWalk->placed tells whether a clip is already filled, so that a
// second source clip does not overwrite it. Methods that return a code catch the thrown errors,
// while the input readers let them through to those methods.
std::vector<uint8_t> ReadValueBytes(aafUInt32 size, const std::function<AAFRESULT(aafUInt32, aafMemPtr_t, aafUInt32*)>& get)
{
    std::vector<uint8_t> bytes(size);
    aafUInt32 read = 0;
    // A size of 0 makes no call at all and returns an empty vector, which counts as a value
    // without bytes and not as an error.
    if (size > 0) {
        Check(get(size, bytes.data(), &read));
        // Keeps just the bytes delivered: 12 read of 16 asked leaves 12. The minimum stops a
        // larger reported count from growing the vector with zeros.
        bytes.resize(std::min<aafUInt32>(read, size));
    }
    return bytes;
}

// The effect of a group: its operation definition's id and name.
std::unique_ptr<Effect> MakeEffect(IAAFOperationGroup* group)
{
    Ptr<IAAFOperationDef> def;
    Check(group->GetOperationDefinition(&def));
    Required(def, "operation definition");
    aafUID_t id;
    Check(def->GetAUID(&id));
    auto effect = std::make_unique<Effect>();
    effect->SetID(ToModel(id));
    effect->SetName(detail::ReadText([&](aafUInt32* n) { return def->GetNameBufLen(n); },
                                     [&](aafCharacter* b, aafUInt32 n) { return def->GetName(b, n); }));
    return effect;
}

// Gives the operation's ID without building an effect, so ReadOperationGroup can choose how to
// read the inputs first.
aafUID_t OperationID(IAAFOperationGroup* group)
{
    Ptr<IAAFOperationDef> def;
    Check(group->GetOperationDefinition(&def));
    aafUID_t id;
    Check(Required(def, "operation definition")->GetAUID(&id));
    return id;
}

} // namespace

// Parameters are added one by one, so after a failure the effect keeps those read before it. Both
// callers ignore the returned code and use the effect as it is.
int32_t Importer::ReadParameters(IAAFOperationGroup* group, Effect& effect)
{
    try {
        aafUInt32 n = 0;
        Check(group->CountParameters(&n));
        // A group without parameters is finished here, before an enumerator is requested that it
        // may not be able to give.
        if (n == 0)
            return 0;
        Ptr<IEnumAAFParameters> params;
        Check(group->GetParameters(&params));
        Ptr<IAAFParameter> param;
        while (Required(params, "parameter enumerator")->NextOne(&param) >= 0) {
            aafUID_t defID;
            Check(param->GetParameterDefID(&defID));
            if (Ptr<IAAFVaryingValue> varying = As<IAAFVaryingValue>(param)) {
                auto vp = std::make_unique<VaryingParam>();
                vp->SetParameterDefID(ToModel(defID));
                aafUInt32 points = 0;
                Check(varying->CountControlPoints(&points));
                for (aafUInt32 i = 0; i < points; ++i) {
                    Ptr<IAAFControlPoint> point;
                    Check(varying->GetControlPointAt(i, &point));
                    Required(point, "control point");
                    aafUInt32 len = 0;
                    Check(point->GetValueBufLen(&len));
                    // Point values stay raw bytes; nothing here interprets them by type. The
                    // length is asked for each point, since it need not be the same for all.
                    std::vector<uint8_t> bytes = ReadValueBytes(len, [&](aafUInt32 s, aafMemPtr_t b, aafUInt32* r) {
                        return point->GetValue(s, b, r);
                    });
                    aafRational_t time;
                    Check(point->GetTime(&time));
                    auto cp = std::make_unique<ControlPoint>();
                    cp->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
                    // The time is kept as the rational that the file holds and is not converted to
                    // ticks.
                    cp->SetTimeRational(ToModel(time));
                    vp->AddControlPoint(cp.release(), -1);
                }
                // Added after all its points are read, so a bad control point drops the whole
                // parameter and never leaves a shortened curve.
                effect.AddParam(vp.release());
            } else if (Ptr<IAAFConstantValue> constant = As<IAAFConstantValue>(param)) {
                auto cp = std::make_unique<ConstantParam>();
                cp->SetParameterDefID(ToModel(defID));
                aafUInt32 len = 0;
                Check(constant->GetValueBufLen(&len));
                std::vector<uint8_t> bytes = ReadValueBytes(len, [&](aafUInt32 s, aafMemPtr_t b, aafUInt32* r) {
                    return constant->GetValue(s, b, r);
                });
                // For a value without bytes the size is 0 and the data pointer may be null.
                cp->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
                effect.AddParam(cp.release());
            }
        }
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Fails only if the operation definition cannot be read or the effect cannot be added. Unreadable
// parameters still leave an effect with the right ID and name on the clip.
int32_t Importer::AddClipEffect(Clip& clip, IAAFOperationGroup* group)
{
    try {
        std::unique_ptr<Effect> effect = MakeEffect(group);
        (void)ReadParameters(group, *effect);
        clip.AddEffect(std::move(effect));
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// The counterpart for slot-level groups: the same steps and the same tolerance for bad parameters,
// but the effect applies to the whole track.
int32_t Importer::AddTrackEffect(Track& track, IAAFOperationGroup* group)
{
    try {
        std::unique_ptr<Effect> effect = MakeEffect(group);
        (void)ReadParameters(group, *effect);
        track.AddEffect(std::move(effect));
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Resolves a scope reference against the scope stack; none when it points at a segment that is
// being read through a reference already.
static Ptr<IAAFSegment> ResolveReference(ScopeStack& stack, IAAFScopeReference* reference,
                                         const std::set<std::pair<size_t, uint32_t>>& visiting,
                                         std::pair<size_t, uint32_t>& where)
{
    aafUInt32 relScope = 0, relSlot = 0;
    Check(reference->GetRelativeScope(&relScope));
    Check(reference->GetRelativeSlot(&relSlot));
    // Locate fills the position before the visiting set is checked, so the position alone proves
    // nothing. Callers may use it only when a segment was returned.
    if (!stack.Locate(relScope, relSlot, where.first, where.second) || visiting.count(where))
        return {};
    return detail::SegmentOfScope(stack.GetEntry(where.first).owner.get(), where.second);
}

// The first input that throws ends the loop. What earlier inputs put on the track stays there, and
// the caller gets the error code.
int32_t Importer::ReadOperationGroupInputs(IAAFOperationGroup* group, Composition& composition,
                                           const UTF16String& kind, Track& track, int32_t& skip)
{
    try {
        aafUInt32 n = 0;
        Check(group->CountSourceSegments(&n));
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> input;
            Check(group->GetInputSegmentAt(i, &input));
            // With three inputs just the third is marked as last, and that mark decides whether a
            // sequence is read as the track's content.
            ReadOperationGroupInput(Required(input, "input segment"), i + 1 == n, group, composition, kind, track, skip);
        }
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Acts on a sequence in last place, a nested group or a scope reference. Anything else, such as a
// sequence in an earlier place, adds neither content nor effect.
void Importer::ReadOperationGroupInput(IAAFSegment* segment, bool last, IAAFOperationGroup* group,
                                       Composition& composition, const UTF16String& kind, Track& track, int32_t& skip)
{
    if (Ptr<IAAFSequence> sequence = As<IAAFSequence>(segment); sequence && last) {
        // ReadEffectSequence makes a track of its own when given a null pointer. Passing this one
        // makes it fill the track the caller already holds.
        Track* target = &track;
        (void)ReadEffectSequence(sequence.get(), composition, kind, skip, target, nullptr);
        (void)AddTrackEffect(track, group);
        return;
    }
    // The outer effect goes on before the inner group is read, so nested effects stand on the
    // track from the outside in.
    if (Ptr<IAAFOperationGroup> inner = As<IAAFOperationGroup>(segment)) {
        (void)AddTrackEffect(track, group);
        (void)ReadOperationGroupInputs(inner.get(), composition, kind, track, skip);
        return;
    }
    if (Ptr<IAAFScopeReference> reference = As<IAAFScopeReference>(segment)) {
        std::pair<size_t, uint32_t> where;
        Ptr<IAAFSegment> target = ResolveReference(*mScopeStack, reference.get(), mWalk->visiting, where);
        if (!target)
            return;
        // Marks the segment as being read. If it contains a reference to itself, ResolveReference
        // then returns nothing and the recursion ends.
        mWalk->visiting.insert(where);
        try {
            // The referenced segment takes the place of the reference, so it keeps the same group
            // and the same last mark.
            ReadOperationGroupInput(target.get(), last, group, composition, kind, track, skip);
        } catch (...) {
            // The mark must also go when an error passes through. Otherwise a later, harmless
            // reference to the same slot would look like a loop and be ignored.
            mWalk->visiting.erase(where);
            throw;
        }
        mWalk->visiting.erase(where);
    }
}

// Tries the special operations first and then reads the inputs in order. Like the track version,
// it returns the first error and keeps what was already put on the clip.
int32_t Importer::ReadOperationGroup(IAAFOperationGroup* group, Clip& clip, Composition& composition,
                                     const UTF16String& kind, int32_t& second, Track& track, int32_t& channels)
{
    try {
        aafUInt32 n = 0;
        Check(group->CountSourceSegments(&n));
        aafUID_t op = OperationID(group);
        // False means that the combiner's inputs could not all be resolved and the clip was not
        // touched, so the group is read below like any other.
        if (op == ids::kOpChannelCombiner && ReadChannelCombiner(group, clip, track, kind, channels))
            return 0;
        if (op == ids::kOpSecondInput) {
            if (n < 2)
                return 0; // nothing to read
            Ptr<IAAFSegment> input;
            Check(group->GetInputSegmentAt(1, &input));
            // Only the input at index 1 is read. It is passed as the last one whatever the count,
            // because a sequence is accepted just in that place.
            ReadClipEffectInput(Required(input, "input segment"), true, group, clip, composition, kind, second, track,
                                channels);
            return 0;
        }
        // A clip is filled from one source clip: later source clip inputs are passed over.
        bool sourceClipSeen = false;
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> input;
            Check(group->GetInputSegmentAt(i, &input));
            Required(input, "input segment");
            // For the inputs clip, clip, sequence, the first clip is read, the second passed over
            // and the sequence read as last. The flag is set before reading, so a first clip that
            // fails is not replaced by the second.
            if (As<IAAFSourceClip>(input)) {
                if (sourceClipSeen)
                    continue;
                sourceClipSeen = true;
            }
            ReadClipEffectInput(input.get(), i + 1 == n, group, clip, composition, kind, second, track, channels);
        }
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

// Succeeds only if the reference can be tied to exactly one channel. The result may be partly
// written when it returns false, so the caller must discard it then.
bool Importer::ResolveChannelSource(IAAFSourceClip* sourceClip, ChannelSource& channel)
{
    try {
        aafSourceRef_t ref{};
        Check(sourceClip->GetSourceReference(&ref));
        Ptr<IAAFMob> mob;
        Check(mHeader->LookupMob(ref.sourceID, &mob));
        Required(mob, "mob");
        const MobID mobID = ToModel(ref.sourceID);
        // A clip composition's slot is one channel of the media its own source clip plays, as a
        // clip of it plays that media (ReadSourceClip); a nested sequence is not one channel of a file.
        if (As<IAAFCompositionMob>(mob)) {
            auto footages = mClipCompositions.find(mobID);
            if (footages == mClipCompositions.end() || !IsClipComposition(mob.get()))
                return false;
            const auto& list = footages->second;
            const TessAAF::Footage* footage = nullptr;
            // A single footage serves every slot. With several, the slot number picks one counting
            // from 1: slot 2 of 3 gives index 1, while slots 0 and 4 give none.
            if (list.size() == 1)
                footage = list.front();
            else if (ref.sourceSlotID >= 1 && ref.sourceSlotID <= list.size())
                footage = list[ref.sourceSlotID - 1];
            if (!footage || footage->GetSourceMobIDs().empty())
                return false;
            Ptr<IAAFSourceClip> inner;
            FindSlotSourceClip(mob.get(), ref.sourceSlotID, &inner);
            aafSourceRef_t innerRef{};
            if (!inner || inner->GetSourceReference(&innerRef) < 0)
                return false;
            // Channel 0 is the fallback when the inner reference has no recorded slot channel. For
            // a master mob a missing record is a failure instead.
            channel.channelID = 0;
            if (auto slots = mSlotChannels.find(ToModel(innerRef.sourceID)); slots != mSlotChannels.end())
                if (auto slot = slots->second.find(innerRef.sourceSlotID); slot != slots->second.end())
                    channel.channelID = slot->second;
            channel.sourceMobID = mobID;
            channel.sourceSlotID = ref.sourceSlotID;
            channel.mediaMobID = footage->GetSourceMobIDs().front();
            return true;
        }
        auto count = mChannelCounts.find(mobID);
        if (count == mChannelCounts.end())
            return false;
        // The reference's own channel ids, or else the channel that the referenced slot is.
        aafUInt32 named = 0;
        Check(detail::Query<IAAFSourceReference2>(sourceClip)->CountChannelIDs(&named));
        if (named > 0) {
            // An explicit list must name one channel. Two or more would make this input more than
            // a single channel of the combined clip.
            const std::vector<uint32_t> ids = ReadChannelIDs(sourceClip, mob.get(), count->second);
            if (ids.size() != 1)
                return false;
            channel.channelID = ids.front();
        } else {
            auto slots = mSlotChannels.find(mobID);
            if (slots == mSlotChannels.end())
                return false;
            auto slot = slots->second.find(ref.sourceSlotID);
            if (slot == slots->second.end())
                return false;
            channel.channelID = slot->second;
        }
        channel.sourceMobID = mobID;
        channel.sourceSlotID = ref.sourceSlotID;
        channel.mediaMobID = FindSlotSourceMobID(mobID, ref.sourceSlotID);
        // An empty ID means that no media was found behind the slot, so the channel cannot be used
        // even though its number is known.
        return !(channel.mediaMobID == MobID{});
    } catch (int32_t) {
        return false;
    }
}

// False leaves the clip untouched and lets the caller read the group in the ordinary way. True
// means that the group is dealt with, even if placing the clip failed.
bool Importer::ReadChannelCombiner(IAAFOperationGroup* group, Clip& clip, Track& track, const UTF16String& kind,
                                   int32_t& channels)
{
    if (IsPictureText(kind) || mWalk->placed.count(&clip))
        return false;
    aafUInt32 n = 0;
    Check(group->CountSourceSegments(&n));
    if (n == 0)
        return false;
    std::vector<Ptr<IAAFSourceClip>> inputs;
    // Sized in advance so that entry i belongs to input i; the order of the inputs becomes the
    // order of the channels.
    std::vector<ChannelSource> sources(n);
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFSegment> input;
        Check(group->GetInputSegmentAt(i, &input));
        Ptr<IAAFSourceClip> sourceClip = As<IAAFSourceClip>(input);
        // All inputs are resolved before the clip is changed, so one bad input cannot leave a
        // half-built clip behind.
        if (!sourceClip || !ResolveChannelSource(sourceClip.get(), sources[i]))
            return false;
        inputs.push_back(sourceClip);
    }
    // The first input places the clip. The channels stand in the group, not in the slots after
    // this one: the counter reports one channel, so that no slot is passed over for them.
    const int32_t placed = ReadSourceClip(inputs.front().get(), clip, track, kind, channels);
    // Set after ReadSourceClip, which gets the same counter and may change it, and before the
    // failure test, so the value holds on both ways out.
    channels = 1;
    if (placed < 0)
        return true;
    std::vector<uint32_t> ids;
    for (const ChannelSource& c : sources)
        ids.push_back(c.channelID);
    // These must follow ReadSourceClip, so that the combined channels have the last word over the
    // first input's own. Two inputs with channels 0 and 1 give a count of 2 and the IDs 0 and 1,
    // while the slot counter stays at 1.
    clip.SetChannelSources(sources);
    clip.SetChannelCount(static_cast<uint32_t>(n));
    clip.SetChannelIDs(ids);
    return true;
}

// Here an effect is added only if its input could be read, except for a nested group, whose outer
// effect goes on first. Other segments, and a sequence that is not last, are ignored.
void Importer::ReadClipEffectInput(IAAFSegment* segment, bool last, IAAFOperationGroup* group, Clip& clip,
                                   Composition& composition, const UTF16String& kind, int32_t& second, Track& track,
                                   int32_t& channels)
{
    if (Ptr<IAAFSourceClip> sourceClip = As<IAAFSourceClip>(segment)) {
        if (mWalk->placed.count(&clip))
            return; // already filled from another source clip
        if (ReadSourceClip(sourceClip.get(), clip, track, kind, channels) >= 0)
            (void)AddClipEffect(clip, group);
        return;
    }
    if (Ptr<IAAFSequence> sequence = As<IAAFSequence>(segment); sequence && last) {
        Track* target = &track;
        // The cursor is noted before the sequence moves it, since the corrected end is counted
        // from this point.
        const int64_t start = TrackCursor(track);
        aafUInt32 components = 0;
        const bool single = sequence->CountComponents(&components) >= 0 && components == 1;
        auto known = mWalk->clipLengths.find(&clip);
        const bool hasLength = known != mWalk->clipLengths.end();
        // Copied before the sequence is read, so the correction uses the length known at the start
        // and holds no iterator into the map while the nested items are handled.
        const int64_t groupLength = hasLength ? known->second : 0;
        if (ReadEffectSequence(sequence.get(), composition, kind, second, target, &clip) >= 0) {
            // One clip under the effect stands for the effect's whole length: a speed change's
            // input counts source frames, which must not move the items after it.
            if (single && hasLength && mWalk->placed.count(&clip)) {
                // With a start of 100, a group length of 50 and an input of 100 source frames, the
                // cursor may stand at 200 after reading. It is put back to 150, where the next
                // item belongs.
                clip.SetLength(SlotLengthTicks(start, groupLength));
                SetTrackCursor(track, start + groupLength);
            }
            (void)AddClipEffect(clip, group);
        }
        return;
    }
    if (Ptr<IAAFOperationGroup> inner = As<IAAFOperationGroup>(segment)) {
        // If the outer effect cannot be made, the inner group is not read, and this input adds
        // nothing to the clip.
        if (AddClipEffect(clip, group) >= 0)
            (void)ReadOperationGroup(inner.get(), clip, composition, kind, second, track, channels);
        return;
    }
    if (Ptr<IAAFScopeReference> reference = As<IAAFScopeReference>(segment)) {
        std::pair<size_t, uint32_t> where;
        Ptr<IAAFSegment> target = ResolveReference(*mScopeStack, reference.get(), mWalk->visiting, where);
        if (!target)
            return;
        // The same protection as for track inputs, using the same set, so a loop that passes
        // through both kinds of reading is caught too.
        mWalk->visiting.insert(where);
        try {
            ReadClipEffectInput(target.get(), last, group, clip, composition, kind, second, track, channels);
        } catch (...) {
            mWalk->visiting.erase(where);
            throw;
        }
        mWalk->visiting.erase(where);
    }
}

// With a null track it makes one and, on success, adds it to the composition and leaves the
// pointer with the caller. With a track given, it just appends to it and the caller stays the
// owner.
int32_t Importer::ReadEffectSequence(IAAFSequence* sequence, Composition& composition, const UTF16String& kind,
                                     int32_t& counter, Track*& track, Clip* clip)
{
    std::unique_ptr<Track> owned;
    if (!track) {
        owned = NewTrack();
        track = owned.get();
    }
    try {
        Ptr<IEnumAAFComponents> components;
        Check(sequence->GetComponents(&components));
        Ptr<IAAFComponent> component;
        while (Required(components, "component enumerator")->NextOne(&component) >= 0) {
            // The one counter is passed for both counter arguments, so a change made through
            // either is seen in the other and by the caller.
            int32_t r = ReadSequenceComponent(composition, kind, component.get(), *track, counter, counter, clip);
            if (r < 0) {
                // A track made here is destroyed on return, so the caller's pointer is cleared to
                // keep it from dangling. A track passed in stays valid and keeps the components
                // read so far.
                if (owned)
                    track = nullptr;
                return r;
            }
        }
    } catch (int32_t e) {
        if (owned)
            track = nullptr;
        return e;
    }
    // Reached only when all components were read, so a new track is never added to the composition
    // half filled.
    if (owned)
        AddTrackToComposition(composition, kind, std::move(owned));
    return 0;
}

} // namespace AAF
