// The legacy form's tracks: a clip that plays a sequence is replaced by that sequence's contents,
// placed on the composition's tracks from the clip's track upward, shifted to the clip's start
// and played at its speed. Every position of a nested level (clips, transitions, cut points,
// the composition's duration) goes through the same placement; the composition keeps its rate.
#include <algorithm>
#include <cmath>
#include <optional>

#include "Export/LegacyExporter.h"
#include "Core/ConversionLog.h"
#include "Model/TimeConversion.h"

namespace TessAAFExport {
namespace {

// Both item converters dereference the subclip, the clip and the master clip once this returns
// true, so each pointer is tested before anything is read through it. The clip is passed in
// because picture and sound items fetch it through different getters.
template <typename ItemRecord>
bool HasClipParts(const ItemRecord& item, const ClipRecord* clip)
{
    const SubClipRecord* sub = item.GetSubClip();
    return sub && sub->GetElement() && clip && sub->GetMasterClip() && sub->GetMasterClip()->GetElement() &&
           clip->GetSource();
}

// Falls back to the item's ID when the subclip is missing or has an empty name, so that a warning
// can still identify the clip.
template <typename ItemRecord>
Text ItemName(const ItemRecord& item)
{
    const SubClipRecord* sub = item.GetSubClip();
    return sub && !sub->GetName().empty() ? sub->GetName() : item.GetID();
}

// ticks is a position in the composition, already shifted and scaled when it comes from a nested
// level. It is turned into units of the composition's edit rate, so that rate has to be set before
// the first warning. trackIndex counts from 0 and is reported from 1.
void Warning(const char* key, const Text& item, const TessAAF::Composition& composition, const Text& trackName,
             size_t trackIndex, int64_t ticks)
{
    const int64_t position = TicksToUnits(ticks, composition.GetEditRate());
    TessAAF::AppendExportTimelineWarning(
        key, item, composition.GetSequenceName(), trackName, static_cast<int32_t>(trackIndex + 1), position,
        FramesToTimecodeText(position, composition.GetFrameRate(), composition.IsDropFrame()));
}

// The signed speed of a clip; 0 counts as 1.
double SignedSpeed(const ClipRecord& clip)
{
    // The zero test comes before the sign is applied, so a stopped clip marked as backwards yields
    // -1, not 0. Callers that must know about a speed of 0 have to ask the clip itself.
    const double speed = clip.GetPlaybackSpeed() == 0.0f ? 1.0 : double(clip.GetPlaybackSpeed());
    return clip.GetPlayBackwards() ? -speed : speed;
}

// One nested level: its sequence on the flattening stack and its placement, both restored when
// the level ends.
class Level {
public:
    // The saved values are initialised from the references before the body overwrites them, so the
    // destructor can put the enclosing level's placement back on every way out, exceptions
    // included.
    Level(std::vector<Text>& stack, const Text& id, double& scale, int64_t& offset, double speed, int64_t start)
        : mStack(stack), mScale(scale), mOffset(offset), mSavedScale(scale), mSavedOffset(offset)
    {
        mStack.push_back(id);
        // The new scale replaces the enclosing one instead of multiplying it, because the caller
        // passes a speed that already contains the outer scales. A size of 0 becomes 1, since
        // positions are divided by this value.
        mScale = std::fabs(speed) > 0.0 ? std::fabs(speed) : 1.0;
        mOffset = start;
    }
    ~Level()
    {
        mStack.pop_back();
        mScale = mSavedScale;
        mOffset = mSavedOffset;
    }
    // A copy would pop the stack a second time when it is destroyed.
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

private:
    std::vector<Text>& mStack;
    double& mScale;
    int64_t& mOffset;
    double mSavedScale;
    int64_t mSavedOffset;
};

} // namespace

// Grows the composition as needed: asking for index 3 of a composition with two tracks adds tracks
// 2 and 3, both with the model's name and channel type. Tracks that exist already are returned
// unchanged.
TessAAF::Track& LegacyExporter::TrackAt(TessAAF::Composition& composition, size_t index, bool audio,
                                        const TessAAF::Track& model)
{
    while ((audio ? composition.GetAudioTracks() : composition.GetVideoTracks()).size() <= index) {
        auto track = std::make_unique<TessAAF::Track>();
        track->SetName(model.GetName());
        track->SetChannelType(model.GetChannelType());
        if (audio)
            composition.AddAudioTrack(std::move(track));
        else
            composition.AddVideoTrack(std::move(track));
    }
    return *static_cast<TessAAF::Track*>((audio ? composition.GetAudioTracks() : composition.GetVideoTracks())[index]);
}

void LegacyExporter::PlaceItems(TessAAF::Track& converted, TessAAF::Composition& composition, size_t target,
                                bool audio)
{
    // Ownership of the items moves here, and the converted track can take further items for a
    // later call. The grouping below relies on the items being in order of their start.
    std::vector<std::unique_ptr<AAF::TrackItem>> items = converted.ReleaseItems();
    const auto overlaps = [this](const AAF::Track& track, int64_t start, int64_t end) {
        auto found = mTaken.find(&track);
        if (found == mTaken.end())
            return false;
        // Spans on a track never overlap: only the last one starting before end can reach start.
        auto it = found->second.lower_bound(end);
        // No span starts before end, so nothing can overlap. The test also keeps the iterator from
        // stepping back past the first span.
        if (it == found->second.begin())
            return false;
        --it;
        // Spans that merely touch do not overlap. With 0-100 and 200-300 taken, a request for
        // 100-200 steps back to 0-100, whose end of 100 is not greater than 100, so the place is
        // free.
        return it->second > start;
    };
    // Each pass handles one group and then jumps to the item after it. A group holds at least one
    // item, so the loop moves forward even for items of no length.
    for (size_t first = 0; first < items.size();) {
        int64_t start = items[first]->GetStart();
        int64_t end = start + std::max<int64_t>(items[first]->GetLength(), 0);
        size_t last = first + 1;
        // The group's end grows as items join, so a chain stays together. A clip at 0-100, a
        // transition at 90-110 and a clip at 100-200 move the end from 100 to 110 to 200; an item
        // starting at 200 opens the next group. Negative lengths count as 0.
        for (; last < items.size() && items[last]->GetStart() < end; ++last)
            end = std::max(end, items[last]->GetStart() + std::max<int64_t>(items[last]->GetLength(), 0));
        size_t index = target;
        // The size test comes first because TrackAt would otherwise add a track for each index
        // tried. When every existing track from target up is occupied, the loop stops one past the
        // last, and the call below creates that track.
        while (index < (audio ? composition.GetAudioTracks() : composition.GetVideoTracks()).size() &&
               overlaps(TrackAt(composition, index, audio, converted), start, end))
            ++index;
        TessAAF::Track& track = TrackAt(composition, index, audio, converted);
        // The warning names the first layer in the group that has a clip name, since items such as
        // transitions are not layers. It reports the track the group was meant for, not the one it
        // ends up on.
        if (index != target) {
            Text name;
            for (size_t k = first; k < last && name.empty(); ++k)
                if (const auto* layer = dynamic_cast<const TessAAF::Layer*>(items[k].get()))
                    name = layer->GetClipName();
            Warning(audio ? TessAAF::Msg::MovedOverlappingAudioClip : TessAAF::Msg::MovedOverlappingClip, name,
                    composition, TrackAt(composition, target, audio, converted).GetName(), target, start);
        }
        for (size_t k = first; k < last; ++k)
            track.AddItem(std::move(items[k]));
        // An item of no length may share its start with a span already recorded on this track.
        // Keeping the larger end stops it from shortening that span.
        int64_t& taken = mTaken[&track][start];
        taken = std::max(taken, end);
        track.SetEndPosition(std::max(track.GetEndPosition(), end));
        first = last;
    }
}

bool LegacyExporter::ConvertVideoTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                        ExportProject& project, int32_t targetTrack, int64_t offset, double speed)
{
    return ConvertTracks(TrackKind::kVideo, sequence, composition, project, targetTrack, offset, speed);
}

bool LegacyExporter::ConvertAudioTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                        ExportProject& project, int32_t targetTrack, int64_t offset, double speed)
{
    return ConvertTracks(TrackKind::kAudio, sequence, composition, project, targetTrack, offset, speed);
}

namespace {

// The warnings of a nested clip that differ between the kinds of track.
struct NestingMessages {
    const char* withoutSource;
    const char* inItself;
    const char* retained;
    const char* reversed;
};

const NestingMessages& MessagesOf(LegacyExporter::TrackKind kind)
{
    static const NestingMessages kVideo = {TessAAF::Msg::CantExportClipWithoutSource,
                                           TessAAF::Msg::CantFlattenNestedSequenceInItself,
                                           TessAAF::Msg::CantRetainNestedSequence,
                                           TessAAF::Msg::CantRetainReversedNestedSequence};
    static const NestingMessages kAudio = {TessAAF::Msg::CantExportAudioClipWithoutSource,
                                           TessAAF::Msg::CantFlattenNestedAudioSequenceInItself,
                                           TessAAF::Msg::CantRetainNestedAudioSequence,
                                           TessAAF::Msg::CantRetainReversedNestedAudioSequence};
    return kind == LegacyExporter::TrackKind::kAudio ? kAudio : kVideo;
}

} // namespace

// Works track by track: clips gather on a temporary track and PlaceItems moves them to the
// composition. A clip that plays a sequence comes back here through ConvertVideoTracks or
// ConvertAudioTracks, one level deeper. An exception ends this level with false, and what was
// placed before it stays in the composition.
bool LegacyExporter::ConvertTracks(TrackKind kind, const SequenceRecord& sequence, TessAAF::Composition& composition,
                                   ExportProject& project, int32_t targetTrack, int64_t offset, double speed)
{
    const bool audio = kind == TrackKind::kAudio;
    const NestingMessages& messages = MessagesOf(kind);
    // Must be read before the level below pushes this sequence, after which the stack is no longer
    // empty.
    const bool top = mFlattening.empty();
    // Stands outside the try block so that it lasts for the whole call. With a speed of 2 and an
    // offset of 1000, a position of 600 in this sequence lands at 600 / 2 + 1000 = 1300.
    Level level(mFlattening, sequence.GetID(), mPlaceScale, mPlaceOffset, speed, offset);
    try {
        TrackGroupRecord group(audio ? sequence.GetAudioTrackGroup() : sequence.GetVideoTrackGroup(), project);
        // The video tracks come first: the outermost sequence's rate is known from them.
        if (top && !audio) {
            // The spans are keyed by track address, so entries left from an earlier composition
            // could be mistaken for those of a new track at the same address.
            mTaken.clear();
            // An unusable rate falls back to the project's rate, then to the exporter's own.
            // Nested levels skip this block, so their rates do not alter the composition's.
            double rate = TicksPerUnitToRate(group.GetFrameRate());
            if (!IsUsableFrameRate(rate))
                rate = mProjectFrameRate > 0 ? mProjectFrameRate : GetFrameRate();
            composition.SetFrameRate(rate);
            composition.SetEditRateFromDouble(rate);
        }
        // Taken after the level has set it, so this is the corrected size of the speed, never 0.
        const double scale = mPlaceScale;
        const std::vector<const Element*>& tracks = group.GetTracks();
        for (size_t i = 0; i < tracks.size(); ++i) {
            std::optional<VideoTrackRecord> videoTrack;
            std::optional<AudioTrackRecord> audioTrack;
            if (audio)
                audioTrack.emplace(tracks[i], project);
            else
                videoTrack.emplace(tracks[i], project);
            const Text& trackName = audio ? audioTrack->GetName() : videoTrack->GetName();
            // A nested sequence's first track lands on the track of the clip that plays it and the
            // others follow above: three tracks played from track 2 aim for tracks 2, 3 and 4. A
            // negative targetTrack counts as 0.
            const size_t target = size_t(std::max(targetTrack, 0)) + i;
            TessAAF::Track converted;
            converted.SetName(trackName);
            if (audio)
                converted.SetChannelType(static_cast<uint32_t>(audioTrack->GetChannelType()));
            TessAAF::Track& compositionTrack = TrackAt(composition, target, audio, converted);
            // TrackAt names only the tracks it adds. A track that an earlier nested sequence
            // already created takes this track's name and channel type here.
            compositionTrack.SetName(trackName);
            if (audio)
                compositionTrack.SetChannelType(converted.GetChannelType());
            for (const Element* itemElement : audio ? audioTrack->GetTrackItems() : videoTrack->GetTrackItems()) {
                NestedClip nested;
                const bool placed =
                    audio ? ConvertAudioItem(itemElement, converted, target, composition, project, offset, scale, nested)
                          : ConvertVideoItem(itemElement, converted, target, composition, project, offset, scale, nested);
                if (placed)
                    continue;
                // Without a sequence there is nothing to flatten, so the item is reported and
                // dropped, and the rest of the track goes on.
                if (!nested.sequence) {
                    Warning(messages.withoutSource, nested.itemName, composition, trackName, target, nested.start);
                    continue;
                }
                SequenceRecord record(nested.sequence, project);
                // The stack holds this sequence and those enclosing it, so a sequence that plays
                // itself, directly or through others, is stopped here instead of recursing without
                // end. Playing the same sequence twice side by side is allowed, because its ID is
                // popped after the first use.
                if (std::find(mFlattening.begin(), mFlattening.end(), record.GetID()) != mFlattening.end()) {
                    Warning(messages.inItself, record.GetName(), composition, trackName, target, nested.start);
                    continue;
                }
                Warning(messages.retained, record.GetName(), composition, trackName, target, nested.start);
                // A sound clip keeps its own speed: only pictures warn about a speed of 0.
                if (!audio && nested.zeroSpeed)
                    Warning(TessAAF::Msg::ExportZeroSpeedAsNormal, nested.itemName, composition, trackName, target,
                            nested.start);
                // The contents are still placed, but forwards: just the size of the speed is
                // passed down.
                if (nested.speed < 0.0)
                    Warning(messages.reversed, record.GetName(), composition, trackName, target, nested.start);
                // What the track holds so far is placed first: the nested contents come after it.
                PlaceItems(converted, composition, target, audio);
                // nested.start is already a position in the composition and becomes the new offset
                // as it is. nested.speed already includes this level's scale.
                if (audio)
                    ConvertAudioTracks(record, composition, project, static_cast<int32_t>(target), nested.start,
                                       std::fabs(nested.speed));
                else
                    ConvertVideoTracks(record, composition, project, static_cast<int32_t>(target), nested.start,
                                       std::fabs(nested.speed));
            }
            // Places the clips gathered since the last nested sequence, or all of them when there
            // was none.
            PlaceItems(converted, composition, target, audio);
            if (!audio)
                continue;
            // Track volume and pan are not written in this form: the slots warn when they are set.
            mWarningTrackIndex = static_cast<int32_t>(target);
            TessAAF::Track& placed = TrackAt(composition, target, true, converted);
            if (const PanProcessorRecord* pan = audioTrack->GetPanProcessor(); pan && pan->GetParam())
                ConvertTrackPan(composition, *pan->GetParam(), placed, project);
            if (const AudioComponentChainRecord* chain = audioTrack->GetComponentChain();
                chain && !chain->GetComponents().empty()) {
                // Track volume is looked for in the chain's first component; the others are not
                // read.
                AudioComponentParamsRecord params(chain->GetComponents().front(), project);
                ConvertTrackGain(composition, params, placed, project);
            }
        }
        return true;
    } catch (...) {
        // An exception during effect conversion skips the reset there, and the pointer would be
        // left aimed at the converted track, which is destroyed with the loop.
        mWarningTrack = nullptr;
        return false;
    }
}

// Fills nested as far as it gets, so the caller can warn with a name and a start even when it
// returns false.
bool LegacyExporter::ConvertVideoItem(const Element* itemElement, TessAAF::Track& converted, size_t target,
                                      TessAAF::Composition& composition, ExportProject& project, int64_t offset,
                                      double scale, NestedClip& nested)
{
    VideoClipTrackItemRecord item(itemElement, project);
    const SubClipRecord* sub = item.GetSubClip();
    const VideoClipRecord* clip = sub ? sub->GetVideoClip() : nullptr;
    nested.itemName = ItemName(item);
    if (!HasClipParts(item, clip)) {
        // No layer has been timed yet, so the start for the warning is worked out from the item
        // itself.
        nested.start = Placed(item.GetStart());
        return false;
    }
    auto layer = std::make_unique<TessAAF::Layer>();
    // Runs for nested sequences too: their layer is thrown away, but its start, already placed in
    // the composition, is needed below.
    ConvertVideoClipTiming(converted, composition, item, *clip, *sub, *layer, offset, scale);
    const MasterClipRecord& master = *sub->GetMasterClip();
    if (!master.HasSequenceSource()) {
        layer->SetSourceID(master.GetID());
        if (mStillSources[master.GetID()])
            layer->SetStill(true);
        // Effects see the clip's own source times, as its keyframes and frame hold count them.
        mWarningTrack = &converted;
        mWarningTrackIndex = static_cast<int32_t>(target);
        ConvertVideoEffects(item, composition, converted, *clip, *layer, project, scale);
        mWarningTrack = nullptr;
        PlayFromSubclipStart(*layer, composition, master.GetID());
        converted.AddLayer(std::move(layer));
        return true;
    }
    // Speeds multiply through the levels and the sign carries the direction: a clip at speed 2
    // played backwards in a level with scale 1.5 gives -3.
    nested.speed = SignedSpeed(*clip) * scale;
    // Kept separately because SignedSpeed has already turned 0 into 1.
    nested.zeroSpeed = clip->GetPlaybackSpeed() == 0.0f;
    nested.start = layer->GetStart();
    const auto* source = dynamic_cast<const SequenceSource*>(clip->GetSource());
    // Stays null when the source is not a sequence or its ID is not found in the project; the
    // caller then reports a clip without a source.
    nested.sequence = source ? project.FindObject(source->GetSequenceID()) : nullptr;
    return false;
}

bool LegacyExporter::ConvertAudioItem(const Element* itemElement, TessAAF::Track& converted, size_t target,
                                      TessAAF::Composition& composition, ExportProject& project, int64_t offset,
                                      double scale, NestedClip& nested)
{
    AudioClipTrackItemRecord item(itemElement, project);
    const SubClipRecord* sub = item.GetSubClip();
    const AudioClipRecord* clip = sub ? sub->GetAudioClip() : nullptr;
    const auto* media = clip ? dynamic_cast<const MediaSource*>(clip->GetSource()) : nullptr;
    const auto* source = clip ? dynamic_cast<const SequenceSource*>(clip->GetSource()) : nullptr;
    // Looked up before any timing, unlike for pictures, so a sound clip whose sequence is not
    // found is rejected along with those that have no usable source.
    const Element* sequence = source ? project.FindObject(source->GetSequenceID()) : nullptr;
    nested.itemName = ItemName(item);
    // Media or a sequence that is there; nothing else can be placed.
    if (!HasClipParts(item, clip) || (!media && !sequence)) {
        nested.start = Placed(item.GetStart());
        return false;
    }
    auto layer = std::make_unique<TessAAF::Layer>();
    ConvertAudioClipTiming(converted, composition, project, item, *clip, *sub, *layer, offset, scale);
    const MasterClipRecord& master = *sub->GetMasterClip();
    if (media) {
        PlayAudioMedia(*layer, master, *media, *clip, project);
        // Played faster or slower by a nested clip: the sound keeps its own speed.
        if (scale != 1.0 && std::fabs(clip->GetPlaybackSpeed()) == 1.0f)
            Warning(scale > 1.0 ? TessAAF::Msg::ExportTrimmedStretchedAudio : TessAAF::Msg::ExportFilledStretchedAudio,
                    layer->GetClipName(), composition, converted.GetName(), target, layer->GetStart());
        mWarningTrack = &converted;
        mWarningTrackIndex = static_cast<int32_t>(target);
        ConvertAudioEffects(converted, item, composition, *clip, *layer, project);
        mWarningTrack = nullptr;
        PlayFromSubclipStart(*layer, composition, master.GetID());
        converted.AddLayer(std::move(layer));
        return true;
    }
    // The check above let through just media or a sequence that was found, so the sequence is not
    // null here. zeroSpeed is left false, as the caller reads it for pictures alone.
    nested.speed = SignedSpeed(*clip) * scale;
    nested.start = layer->GetStart();
    nested.sequence = sequence;
    return false;
}

} // namespace TessAAFExport
