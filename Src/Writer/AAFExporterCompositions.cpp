// Compositions: the picture slot's nested scope with a sequence per video track, sound slots per
// audio track and channel, the timecode slot, event slots for markers, and subclips.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Model/AAFMarker.h"
#include "Model/EffectDefinitions.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/TimeConversion.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

// Ids of two optional Int64 properties on a subclip's composition mob. WriteComposition looks each
// one up in the class definition and registers it there when the lookup fails, so both ids have to
// stay fixed for the property to be found again.
constexpr aafUID_t kSubclipBegin = {0xaa24b657, 0xfcbb, 0x4921, {0x95, 0x1d, 0x3a, 0x20, 0x38, 0x39, 0x67, 0x22}};
constexpr aafUID_t kSubclipFullLength = {0x1262bf7b, 0xfce2, 0x4dfe, {0xa0, 0xf6, 0xce, 0xec, 0x04, 0x7c, 0x80, 0xaa}};

// Mark positions in ticks, where kInvalidTicks stands for a mark that isn't set. Callers unpack
// this by structured binding, which goes by position, so reordering the members would silently
// swap marks at each call.
struct Marks {
    int64_t videoIn, audioIn, videoOut, audioOut;
};

// Collects the four marks from the composition's two getters. The values stay in ticks, so callers
// compare them with kInvalidTicks before converting them to edit units.
Marks MarkTicks(const Composition& composition)
{
    kvomediatypes::TickTime videoIn, audioIn, videoOut, audioOut;
    composition.GetMarkIns(videoIn, audioIn);
    composition.GetMarkOuts(videoOut, audioOut);
    return Marks{videoIn.GetTicks(), audioIn.GetTicks(), videoOut.GetTicks(), audioOut.GetTicks()};
}

// Gives null for a null track, an empty track, or a track whose first item is something other than
// a clip, such as a transition. It doesn't search past the first item.
Clip* FirstClip(const Track* track)
{
    if (!track || track->GetItems().empty())
        return nullptr;
    return dynamic_cast<Clip*>(track->GetItems().front());
}

// Looks at the first track alone: if that one is empty, the result is null even when a later track
// holds clips.
Clip* FirstClipOf(const std::vector<Track*>& tracks)
{
    return tracks.empty() ? nullptr : FirstClip(tracks.front());
}

// The master-mob channel a clip plays in the slotIndex-th slot of its track: its own channel id,
// else the track's.
uint32_t ClipChannel(const Clip& clip, size_t slotIndex, uint32_t trackChannel)
{
    // With ids {3, 4}, slotIndex 1 gives 4, while slotIndex 2 is past the end and gives
    // trackChannel. A clip with fewer channels than the track's first clip therefore still gets a
    // channel.
    const auto& ids = clip.GetChannelIDs();
    return slotIndex < ids.size() ? ids[slotIndex] : trackChannel;
}

// True when a position in ticks is a whole number of units at the rate.
bool WholeUnits(int64_t ticks, Rational rate) { return UnitsToTicks(TicksToUnits(ticks, rate), rate) == ticks; }

// Every place a track's sound slot writes, in ticks: the ends of its items, the cut points of its
// transitions and where its clips start in their sources.
std::vector<int64_t> SlotPlaces(const Track& track)
{
    // Duplicates are harmless here, since SoundSlotRate only asks whether every place falls on a
    // whole unit.
    std::vector<int64_t> places;
    // Track effects wrap the whole sequence, so the end of the track counts as a place too.
    if (!track.GetEffects().empty())
        places.push_back(track.GetEndPosition());
    for (const TrackItem* item : track.GetItems()) {
        places.push_back(item->GetStart());
        places.push_back(item->GetStart() + item->GetLength());
        if (const auto* clip = dynamic_cast<const Clip*>(item)) {
            // The inputs of a channel combiner are measured from the clip's start by its source
            // length, which can differ from its length on the track. A still's source start is
            // left out below because stills are written with start time 0.
            places.push_back(clip->GetStart() + clip->GetSourceLength());
            if (!clip->IsStill())
                places.push_back(clip->GetSourceStart());
        } else if (const auto* transition = dynamic_cast<const Transition*>(item)) {
            places.push_back(transition->GetStart() + transition->GetCutPoint());
        }
    }
    return places;
}

// Sets a writer value for one slot and restores it when the slot is done.
template <typename T>
class SlotScope {
public:
    // Saves the old value before overwriting it. The destructor puts it back on a normal exit and
    // on a throw alike, so a failed slot can't leave its rate or flag behind for the next one.
    SlotScope(T& value, T slotValue) : mValue(value), mSaved(value) { mValue = slotValue; }
    ~SlotScope() { mValue = mSaved; }
    // Not copyable, because a copy's destructor would restore the old value while the slot is
    // still being written.
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

private:
    // A reference to the caller's variable, which has to outlive this object.
    T& mValue;
    T mSaved;
};

// The channels a clip combines, as (source id text, channel in that source from 1): its channel
// sources, else its own source's channel ids; empty for a nested sequence.
std::vector<std::pair<UTF16String, uint32_t>> CombinedChannels(const Clip& clip)
{
    // A clip of source S with channel ids {1, 2} and no channel sources gives (S, 1) and (S, 2).
    // The order is kept, and WriteChannelCombiner appends its inputs in that order.
    std::vector<std::pair<UTF16String, uint32_t>> out;
    if (clip.IsNestedSequence())
        return out;
    if (!clip.GetChannelSources().empty()) {
        // An empty source id in a channel source stands for the clip's own source.
        for (const ChannelSource& c : clip.GetChannelSources())
            out.emplace_back(c.sourceID.empty() ? clip.GetSourceID() : c.sourceID, c.sourceSlotID);
        return out;
    }
    for (uint32_t id : clip.GetChannelIDs())
        out.emplace_back(clip.GetSourceID(), id);
    return out;
}

// A track whose clips play channels of several media files: its channels stand in one slot.
bool CombinesSources(const Track& track)
{
    // One clip with two or more channel sources is enough to put the whole track in a single slot.
    for (const TrackItem* item : track.GetItems())
        if (const auto* clip = dynamic_cast<const Clip*>(item); clip && clip->GetChannelSources().size() > 1)
            return true;
    return false;
}

} // namespace

// Picks the edit rate for a track's sound slot. The composition's own rate wins if every place is
// a whole unit in it; next comes the first source sample rate that holds every place. For example,
// a cut at 0.02 s is half a frame at 25 fps, so that rate is refused, but it is exactly 960 units
// at 48000.
Rational Exporter::SoundSlotRate(const Composition& composition, const Track& track) const
{
    const Rational own = composition.GetEditRate();
    const std::vector<int64_t> places = SlotPlaces(track);
    auto holdsAll = [&](Rational rate) {
        return std::all_of(places.begin(), places.end(), [&](int64_t t) { return WholeUnits(t, rate); });
    };
    if (holdsAll(own))
        return own;
    // Distinct sample rates in the order their clips appear on the track, so an earlier clip's
    // rate is preferred when several would fit.
    std::vector<Rational> rates;
    for (const TrackItem* item : track.GetItems()) {
        const auto* clip = dynamic_cast<const Clip*>(item);
        if (!clip)
            continue;
        // Sources without a known sample rate are passed over. find leaves the map unchanged,
        // which this const method needs.
        auto it = mSampleRates.find(clip->GetSourceID());
        if (it != mSampleRates.end() && std::find(rates.begin(), rates.end(), it->second) == rates.end())
            rates.push_back(it->second);
    }
    for (Rational rate : rates)
        if (holdsAll(rate))
            return rate;
    // No rate holds every place: positions will be rounded, in the finest case known here to the
    // first clip's samples, or to the composition's rate when no source has a sample rate.
    return rates.empty() ? own : rates.front();
}

// The result depends on mUnitsRate at the time of the call. That is the composition's rate, except
// while WriteAudioTrack has swapped in the slot's rate.
int64_t Exporter::Units(int64_t ticks) const { return TicksToEditUnits(ticks, mUnitsRate); }

int64_t Exporter::UnitsLength(int64_t start, int64_t length) const { return Units(start + length) - Units(start); }

// Builds one composition mob with its slots and returns 0 or the failing result code. The helpers
// throw that code as an int32_t, and the catch at the end turns it back into a return value; other
// exception types pass through.
int32_t Exporter::WriteComposition(Composition& composition)
{
    // Has to be set before the first call to Units, since every position below is converted at
    // this rate.
    mUnitsRate = composition.GetEditRate();
    try {
        Ptr<IAAFCompositionMob> compositionMob = Create<IAAFCompositionMob>(mDictionary, kAAFClassID_CompositionMob);
        Ptr<IAAFMob> mob = Need<IAAFMob>(compositionMob);
        aafMobID_t id;
        Check(mob->GetMobID(&id));
        Check(mob->SetName(composition.GetName().c_str()));
        // Recorded under the composition's id so that a clip using this composition as its source
        // can find the mob. WriteSourceClip looks its source up in this map.
        mMobIDs[composition.GetID()] = ToModel(id);

        Rational rate = composition.GetEditRate();
        if (composition.IsSubclip()) {
            Check(mob->SetUsageCode(kAAFUsage_SubClip));
            // The subclip's range comes from one clip: the first of the first video track, else
            // the first of the first audio track. Without either, the properties and attributes
            // below are left out, but the mob is still written.
            Clip* first = FirstClipOf(composition.GetVideoTracks());
            if (!first)
                first = FirstClipOf(composition.GetAudioTracks());
            if (first) {
                Ptr<IAAFClassDef> classDef;
                Check(mDictionary->LookupClassDef(kAAFClassID_CompositionMob, &classDef));
                Ptr<IAAFTypeDef> int64Type;
                Check(mDictionary->LookupTypeDef(kAAFTypeID_Int64, &int64Type));
                // Sets an Int64 property on the mob. A negative lookup result means the class
                // doesn't have the property yet, so it is registered first.
                auto setInt64 = [&](const aafUID_t& propertyID, const char16_t* name, int64_t value) {
                    Ptr<IAAFPropertyDef> property;
                    if (classDef->LookupPropertyDef(propertyID, &property) < 0)
                        Check(classDef->RegisterOptionalPropertyDef(propertyID, name, int64Type.get(), &property));
                    Ptr<IAAFPropertyValue> pv;
                    Check(Need<IAAFTypeDefInt>(int64Type)->CreateValue(&value, sizeof value, &pv));
                    Check(Need<IAAFObject>(mob)->SetPropertyValue(property.get(), pv.get()));
                };
                setInt64(kSubclipBegin, u"SubclipBegin", Units(first->GetStart()));
                setInt64(kSubclipFullLength, u"SubclipFullLength", composition.GetSubclipFullLength());
                auto [videoIn, audioIn, videoOut, audioOut] = MarkTicks(composition);
                // Mob attributes are name and text pairs, so the number is written as decimal
                // text.
                auto attribute = [&](const char16_t* name, int64_t value) {
                    Check(mob->AppendAttribute(name, kvocore::utility::AsciiToUTF16(std::to_string(value)).c_str()));
                };
                // Marks count from the subclip's beginning, while these attributes count from the
                // start of the source. With a clip starting at 100 and a mark in at 10, _IN is
                // 110; the mark on the slot itself stays 10. Unset marks write no attribute.
                if (videoIn != kInvalidTicks)
                    attribute(u"_IN", TicksToEditUnits(videoIn, rate) + Units(first->GetStart()));
                if (videoOut != kInvalidTicks)
                    attribute(u"_OUT", TicksToEditUnits(videoOut, rate) + Units(first->GetStart()));
                attribute(u"_START", Units(first->GetStart()));
                attribute(u"_END", Units(first->GetStart() + first->GetLength()));
            }
        } else {
            Check(mob->SetUsageCode(kAAFUsage_TopLevel));
        }
        // A composition's picture slot comes first, with or without video tracks; a subclip has
        // one only over a clip.
        mHasVideo[composition.GetID()] =
            composition.IsSubclip() ? FirstClipOf(composition.GetVideoTracks()) != nullptr : true;

        // Slot numbers start at 1 and the same counter is handed on by reference. Picture has to
        // be written before sound: references elsewhere take slot 1 as picture and shift sound
        // channels up by one when there is a picture slot.
        uint32_t counter = 1;
        Check(WriteVideoTracks(mob.get(), composition, counter));
        Check(WriteAudioTracks(mob.get(), composition, counter));

        if (!composition.IsSubclip()) {
            int32_t start = int32_t(composition.GetTimecodeStart());
            // A zero denominator gives 0.0, which takes the ordinary timecode branch instead of
            // dividing by zero.
            double value = rate.denominator ? double(rate.numerator) / double(rate.denominator) : 0.0;
            // Matches 24000/1001. The tolerance is narrow enough to keep out 24, which differs by
            // about 0.024. For this rate the timecode slot runs at 30000/1001 with its length
            // converted to match, and a pulldown slot is added.
            if (std::fabs(value - 23.976023976023978) < 0.0001) {
                Check(WriteTimecodeSlot(mob.get(), counter, Rational{30000, 1001}, composition.IsDropFrame(),
                                        ConvertPulldownPosition(Units(composition.GetLength()), 0, 1), u"TC1", start));
                // Follows the timecode slot, because the slot number it passes is worked out from
                // the counter as it stands after that call. The length here is in the
                // composition's own units, not the converted ones.
                WritePulldownSlot(mDictionary.get(), mob.get(), counter - 2, Units(composition.GetLength()),
                                  ToModel(kAAFDataDef_Timecode));
            } else {
                Check(WriteTimecodeSlot(mob.get(), counter, rate, composition.IsDropFrame(), Units(composition.GetLength()),
                                        u"TC1", start));
            }
        }
        // Marker positions use Units, so this relies on the sound slots having restored the
        // composition's rate.
        WriteMarkers(mob.get(), composition);
        // Comes last, so a failure in an earlier checked step leaves the mob out of the header.
        Check(mHeader->AddMob(mob.get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Writes a single picture slot. For a full composition it holds a nested scope with one sequence
// per video track, in track order; for a subclip it holds one source clip.
int32_t Exporter::WriteVideoTracks(IAAFMob* mob, Composition& composition, uint32_t& counter)
{
    try {
        Rational rate = composition.GetEditRate();
        if (!composition.IsSubclip()) {
            // Created even when there are no video tracks, which agrees with mHasVideo being true
            // for every composition that isn't a subclip.
            Ptr<IAAFNestedScope> scope = Create<IAAFNestedScope>(mDictionary, kAAFClassID_NestedScope);
            Ptr<IAAFSegment> segment = Need<IAAFSegment>(scope);
            Check(segment->SetDataDef(DataDef(kPicture, false)));
            Check(segment->SetLength(Units(composition.GetLength())));
            Check(AppendTimelineSlot(mob, rate, segment.get(), counter, u"", 1, kInvalidTicks, kInvalidTicks));
            // The scope already belongs to the slot at this point; the sequences are added to that
            // same object.
            for (Track* track : composition.GetVideoTracks())
                Check(WriteVideoSequence(scope.get(), *track, composition));
            return 0;
        }
        // Without a clip no slot is written and the counter stays put. This is the same test that
        // sets mHasVideo for a subclip, so the two have to change together.
        Clip* clip = FirstClipOf(composition.GetVideoTracks());
        if (!clip)
            return 0;
        auto [videoIn, audioIn, videoOut, audioOut] = MarkTicks(composition);
        aafSourceRef_t ref;
        ref.sourceID = ToLayer(composition.GetSubclipSourceMobID());
        // Slot 1 is the picture slot, as in WriteSourceClip.
        ref.sourceSlotID = 1;
        // Taken from the clip's position on the track, not from GetSourceStart, and so equal to
        // the SubclipBegin value when this clip supplies it.
        ref.startTime = Units(clip->GetStart());
        Ptr<IAAFSourceClip> sourceClip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
        Check(sourceClip->Initialize(DataDef(kPicture, false), UnitsLength(clip->GetStart(), clip->GetLength()), ref));
        Check(AppendTimelineSlot(mob, rate, Need<IAAFSegment>(sourceClip).get(), counter, u"V1", 1,
                                 videoIn != kInvalidTicks ? TicksToEditUnits(videoIn, rate) : kInvalidTicks,
                                 videoOut != kInvalidTicks ? TicksToEditUnits(videoOut, rate) : kInvalidTicks));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Decides how many slots each audio track needs and which channel each one plays. The first clip
// settles it for the whole track; later clips adapt through ClipChannel.
int32_t Exporter::WriteAudioTracks(IAAFMob* mob, Composition& composition, uint32_t& counter)
{
    try {
        // The track's number from 1, used as the channel for a track whose first clip has fewer
        // than two channel ids.
        uint32_t position = 0;
        for (Track* track : composition.GetAudioTracks()) {
            ++position;
            Clip* first = FirstClip(track);
            // Empty tracks and tracks starting with a nested sequence get one slot with channel 1.
            if (track->GetItems().empty() || (first && first->IsNestedSequence())) {
                Check(WriteAudioTrack(mob, composition, *track, counter, 1, 0));
            } else if (!composition.IsSubclip() && CombinesSources(*track)) {
                // kAllChannels in place of a slot index tells WriteAudioTrack to keep the channels
                // together. Subclips never take this path, since they write a plain source clip.
                Check(WriteAudioTrack(mob, composition, *track, counter, 1, kAllChannels));
            } else if (!first || first->GetChannelIDs().size() < 2) {
                Check(WriteAudioTrack(mob, composition, *track, counter, position, 0));
            } else {
                // One slot per channel: ids {1, 2} write the track twice, first with channel 1 and
                // index 0, then with channel 2 and index 1. The index lets each clip supply its
                // own channel for that slot.
                const std::vector<uint32_t> ids = first->GetChannelIDs();
                for (size_t k = 0; k < ids.size(); ++k)
                    Check(WriteAudioTrack(mob, composition, *track, counter, ids[k], k));
            }
        }
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Writes one sound slot. slotIndex is the position in a clip's channel ids, or kAllChannels when
// the track's channels share the slot.
int32_t Exporter::WriteAudioTrack(IAAFMob* mob, Composition& composition, Track& track, uint32_t& counter,
                                  uint32_t channel, size_t slotIndex)
{
    try {
        Rational rate = composition.GetEditRate();
        if (!composition.IsSubclip()) {
            // Audio placed between frames keeps its samples: the slot counts them.
            rate = SoundSlotRate(composition, track);
            // From here to the end of this block Units counts in the slot's rate. The same rate
            // goes to AppendTimelineSlot, so the lengths in the sequence and the slot's edit rate
            // agree.
            SlotScope<Rational> slotUnits(mUnitsRate, rate);
            // Read by WritesChannelCombiner further down the call chain.
            SlotScope<bool> allChannels(mAllChannelsInSlot, slotIndex == kAllChannels);
            Ptr<IAAFSequence> sequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
            Check(sequence->Initialize(DataDef(kSound, false)));
            WriteSequenceItems(sequence.get(), track, composition, kSound, channel, slotIndex);
            Ptr<IAAFSegment> segment = Need<IAAFSegment>(sequence);
            const auto& effects = track.GetEffects();
            if (!effects.empty()) {
                // State carried from one WriteEffect call to the next while the track's effects
                // are built around the sequence. Both are raw references that this method has to
                // release or hand over.
                IAAFOperationGroup* holder = nullptr;
                IAAFSegment* outermost = nullptr;
                for (size_t i = 0; i < effects.size(); ++i) {
                    Ptr<IAAFOperationGroup> group = Create<IAAFOperationGroup>(mDictionary, kAAFClassID_OperationGroup);
                    int32_t r = WriteEffect(&holder, segment.get(), &outermost, group.get(),
                                            track, *effects[i], kSound, i + 1 == effects.size());
                    // The raw pointers have no owner that would clean up on a throw, so they are
                    // released before leaving.
                    if (r < 0) {
                        if (holder)
                            holder->Release();
                        if (outermost)
                            outermost->Release();
                        throw r;
                    }
                }
                if (holder)
                    holder->Release();
                // Takes over the reference without adding one. The slot then gets the outermost
                // segment of the effect chain instead of the bare sequence.
                segment = Ptr<IAAFSegment>::Adopt(outermost);
            }
            // The picture slot takes number 1, so counter - 1 numbers the sound slots from 1. It
            // is computed before the call starts, whatever the call does to the counter.
            Check(AppendTimelineSlot(mob, rate, segment.get(), counter, u"", counter - 1, kInvalidTicks, kInvalidTicks));
            return 0;
        }
        // A subclip: one source clip into the master mob's slot, over a clip only.
        Clip* clip = FirstClipOf(composition.GetAudioTracks());
        if (!clip)
            return 0;
        auto [videoIn, audioIn, videoOut, audioOut] = MarkTicks(composition);
        aafSourceRef_t ref;
        ref.sourceID = ToLayer(composition.GetSubclipSourceMobID());
        // Refers to the slot of the same number in the source mob: the sound slot written as 2
        // points at slot 2 there, and is named A1.
        ref.sourceSlotID = counter;
        ref.startTime = Units(clip->GetStart());
        Ptr<IAAFSourceClip> sourceClip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
        Check(sourceClip->Initialize(DataDef(kSound, false), UnitsLength(clip->GetStart(), clip->GetLength()), ref));
        Check(AppendTimelineSlot(mob, rate, Need<IAAFSegment>(sourceClip).get(), counter, u"A" + Decimal(counter - 1),
                                 counter - 1,
                                 audioIn != kInvalidTicks ? TicksToEditUnits(audioIn, rate) : kInvalidTicks,
                                 audioOut != kInvalidTicks ? TicksToEditUnits(audioOut, rate) : kInvalidTicks));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Writes one video track as a sequence and appends it to the shared scope. Picture needs no
// channel, so channel and slot index are both 0.
int32_t Exporter::WriteVideoSequence(IAAFNestedScope* scope, Track& track, Composition& composition)
{
    try {
        Ptr<IAAFSequence> sequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
        Check(sequence->Initialize(DataDef(kPicture, false)));
        WriteSequenceItems(sequence.get(), track, composition, kPicture, 0, 0);
        Check(scope->AppendSegment(Need<IAAFSegment>(sequence).get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Turns a track's items into sequence components. Components carry a length but no start, so each
// gap has to be filled explicitly or everything after it would move earlier. Failures are thrown,
// and the callers catch them.
void Exporter::WriteSequenceItems(IAAFSequence* sequence, Track& track, Composition& composition,
                                  const UTF16String& kind, uint32_t channel, size_t slotIndex)
{
    const auto& items = track.GetItems();
    // An empty track becomes one filler as long as the composition.
    if (items.empty()) {
        Check(AppendFiller(sequence, Units(composition.GetLength()), kind));
        return;
    }
    if (Units(items.front()->GetStart()) > 0)
        Check(AppendFiller(sequence, Units(items.front()->GetStart()), kind));
    bool picture = IsPictureText(kind);
    for (size_t i = 0; i < items.size(); ++i) {
        TrackItem* item = items[i];
        if (auto* clip = dynamic_cast<Clip*>(item)) {
            // In a shared slot there is no single index, so the clip's first channel id is used;
            // it matters for a clip that isn't written through a channel combiner.
            uint32_t clipChannel =
                picture ? channel : ClipChannel(*clip, slotIndex == kAllChannels ? 0 : slotIndex, channel);
            const auto& effects = clip->GetEffects();
            if (effects.empty()) {
                Check(WriteSourceClip(sequence, *clip, kind, clipChannel, track.GetChannelType()));
            } else {
                // Carries the effect chain from one WriteEffectClip call to the next. The flag on
                // the last effect marks where the chain ends.
                IAAFOperationGroup* holder = nullptr;
                for (size_t e = 0; e < effects.size(); ++e) {
                    Ptr<IAAFOperationGroup> group = Create<IAAFOperationGroup>(mDictionary, kAAFClassID_OperationGroup);
                    int32_t r = WriteEffectClip(&holder, sequence, group.get(), *clip, *effects[e], kind,
                                                e + 1 == effects.size(), clipChannel, track.GetChannelType());
                    // The held reference is released before the throw, since nothing else would do
                    // it.
                    if (r < 0) {
                        if (holder)
                            holder->Release();
                        throw r;
                    }
                }
                if (holder)
                    holder->Release();
            }
        } else if (auto* transition = dynamic_cast<Transition*>(item)) {
            // A transition overlaps the segments on both sides of it, so one at the start of the
            // track needs a filler as long as itself to come out of. The qualified call takes the
            // length from TrackItem even if Transition declares its own.
            if (i == 0)
                Check(AppendFiller(sequence, UnitsLength(transition->GetStart(), transition->TrackItem::GetLength()),
                                   kind));
            Check(WriteTransition(sequence, *transition, kind));
        }
        // Compares positions after conversion, so a gap smaller than one unit that rounds away
        // adds no filler. An item ending at 100 with the next at 110 gets a filler of 10;
        // overlapping items get none. Nothing is added after the last item.
        if (i + 1 < items.size()) {
            const int64_t end = Units(item->GetStart() + item->GetLength());
            const int64_t next = Units(items[i + 1]->GetStart());
            if (next > end)
                Check(AppendFiller(sequence, next - end, kind));
        }
    }
}

// Appends a clip without effects to the sequence, either as a channel combiner or as a source clip
// pointing into the source's mob.
int32_t Exporter::WriteSourceClip(IAAFSequence* sequence, Clip& clip, const UTF16String& kind, uint32_t channel,
                                  uint32_t channelType)
{
    try {
        if (WritesChannelCombiner(clip, kind)) {
            Ptr<IAAFSegment> combiner;
            Check(WriteChannelCombiner(clip, kind, combiner.out()));
            Check(sequence->AppendComponent(Need<IAAFComponent>(combiner).get()));
            return 0;
        }
        // The source has to be written and recorded before this, because operator[] gives an id it
        // doesn't know a default entry.
        MobID mobID = mMobIDs[clip.GetSourceID()];
        bool hasVideo = mHasVideo[clip.GetSourceID()];
        bool picture = IsPictureText(kind);
        aafSourceRef_t ref;
        ref.sourceID = ToLayer(mobID);
        // A source with picture keeps it in slot 1, which moves its sound up by one: channel 2 is
        // slot 3 there, but slot 2 in a source with sound only.
        ref.sourceSlotID = picture ? 1 : (hasVideo ? channel + 1 : channel);
        // Every moment of a still is the same, so its reference starts at 0.
        ref.startTime = clip.IsStill() ? 0 : Units(clip.GetSourceStart());
        Ptr<IAAFSourceClip> sourceClip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
        Check(sourceClip->SetSourceReference(ref));
        Check(SetChannelIDs(sourceClip.get(), clip, channelType, channel, hasVideo));
        Ptr<IAAFComponent> component = Need<IAAFComponent>(sourceClip);
        Check(component->SetDataDef(DataDef(kind, false)));
        // The length is the clip's time on the track, taken from its converted ends so that it
        // meets its neighbours.
        Check(component->SetLength(UnitsLength(clip.GetStart(), clip.GetLength())));
        Check(sequence->AppendComponent(component.get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// A slot shared by all channels can still hold clips with just one channel or a nested sequence;
// those are written as ordinary source clips.
bool Exporter::WritesChannelCombiner(const Clip& clip, const UTF16String& kind) const
{
    return mAllChannelsInSlot && !IsPictureText(kind) && CombinedChannels(clip).size() > 1;
}

// Builds an operation group with one source clip per combined channel. The result stays null on
// failure; on success the caller receives a reference it has to release.
int32_t Exporter::WriteChannelCombiner(Clip& clip, const UTF16String& kind, IAAFSegment** out)
{
    *out = nullptr;
    try {
        Ptr<IAAFOperationDef> operationDef;
        Check(RegisterOperationDef(EffectDefs::kAudioChannelCombiner, u"Audio Channel Combiner",
                                   u"Audio Channel Combiner", 0, false, 1, ToModel(kAAFDataDef_Sound),
                                   operationDef.out()));
        Ptr<IAAFOperationGroup> group = Create<IAAFOperationGroup>(mDictionary, kAAFClassID_OperationGroup);
        // The group lasts as long as the clip does on the track, while each input below spans the
        // clip's source length.
        Check(group->Initialize(DataDef(kind, true), UnitsLength(clip.GetStart(), clip.GetLength()),
                                operationDef.get()));
        for (const auto& [source, channel] : CombinedChannels(clip)) {
            aafSourceRef_t ref;
            ref.sourceID = ToLayer(mMobIDs[source]);
            // The same slot shift as in WriteSourceClip, but decided for each channel's source,
            // since one may have picture and another not.
            ref.sourceSlotID = mHasVideo[source] ? channel + 1 : channel;
            ref.startTime = clip.IsStill() ? 0 : Units(clip.GetSourceStart());
            Ptr<IAAFSourceClip> input = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
            Check(input->Initialize(DataDef(kind, true), UnitsLength(clip.GetStart(), clip.GetSourceLength()), ref));
            Check(group->AppendInputSegment(Need<IAAFSegment>(input).get()));
        }
        *out = Need<IAAFSegment>(group).detach();
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Adds a channel list to the source reference for multichannel clips on tracks with channel type
// 0. In other cases it reports success and changes nothing.
int32_t Exporter::SetChannelIDs(IAAFSourceClip* sourceClip, Clip& clip, uint32_t channelType, uint32_t channel,
                                bool hasVideo)
{
    if (channelType != 0 || clip.GetChannelCount() <= 1)
        return 0;
    Ptr<IAAFSourceReference2> reference = As<IAAFSourceReference2>(sourceClip);
    if (!reference)
        return AAFRESULT_E_NOINTERFACE;
    // The first entry is the slot number that WriteSourceClip computes for sound: channel 2 of a
    // source with picture gives {3, 0, 0, 0}.
    const aafUInt32 ids[4] = {hasVideo ? channel + 1 : channel, 0, 0, 0};
    return reference->SetChannelIDs(4, ids);
}

void Exporter::WriteMarkers(IAAFMob* mob, Composition& composition)
{
    // Markers have their own number range, apart from the counter used for the other slots. A
    // marker that fails is dropped, its number stays unused, and the composition is written
    // without it.
    uint32_t slotID = 1001;
    for (Marker* marker : composition.GetMarkers())
        (void)WriteMarkerSlot(mob, composition, *marker, slotID++);
}

// Writes one marker as a comment event inside a sequence, in an event slot of its own.
int32_t Exporter::WriteMarkerSlot(IAAFMob* mob, Composition& composition, const Marker& marker, uint32_t slotID)
{
    try {
        Ptr<IAAFCommentMarker> comment = Create<IAAFCommentMarker>(mDictionary, kAAFClassID_CommentMarker);
        Ptr<IAAFEvent> event = Need<IAAFEvent>(comment);
        Check(event->SetDataDef(TimecodeDataDef()));
        // In the composition's units, matching the edit rate set on the slot below.
        Check(event->SetPosition(Units(marker.GetPosition())));
        Check(event->SetComment(marker.GetComment().c_str()));
        Ptr<IAAFSequence> sequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
        Check(sequence->Initialize(TimecodeDataDef()));
        Check(sequence->AppendComponent(Need<IAAFComponent>(comment).get()));
        Ptr<IAAFEventMobSlot> slot = Create<IAAFEventMobSlot>(mDictionary, kAAFClassID_EventMobSlot);
        Check(slot->SetEditRate(ToLayer(composition.GetEditRate())));
        Check(slot->SetPhysicalNum(1));
        Check(slot->SetName(marker.GetName().c_str()));
        Check(slot->SetSlotID(slotID));
        Check(slot->SetSegment(Need<IAAFSegment>(sequence).get()));
        // The slot joins the mob as the last step, so a marker that fails earlier leaves no
        // partial slot behind.
        Check(mob->AppendSlot(Need<IAAFMobSlot>(slot).get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

} // namespace AAF
