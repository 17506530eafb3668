// The legacy form's tracks: a clip that plays a sequence is replaced by that sequence's contents,
// placed on the composition's tracks from the clip's track upward, shifted to the clip's start
// and played at its speed. Every position of a nested level (clips, transitions, cut points,
// the composition's duration) goes through the same placement; the composition keeps its rate.
#include <algorithm>
#include <cmath>

#include "Export/LegacyExporter.h"
#include "Core/ConversionLog.h"
#include "Model/TimeConversion.h"

namespace TessAAFExport {
namespace {

template <typename ItemRecord>
bool HasClipParts(const ItemRecord& item, const ClipRecord* clip)
{
    const SubClipRecord* sub = item.GetSubClip();
    return sub && sub->GetElement() && clip && sub->GetMasterClip() && sub->GetMasterClip()->GetElement() &&
           clip->GetSource();
}

template <typename ItemRecord>
Text ItemName(const ItemRecord& item)
{
    const SubClipRecord* sub = item.GetSubClip();
    return sub && !sub->GetName().empty() ? sub->GetName() : item.GetID();
}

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
    const double speed = clip.GetPlaybackSpeed() == 0.0f ? 1.0 : double(clip.GetPlaybackSpeed());
    return clip.GetPlayBackwards() ? -speed : speed;
}

// One nested level: its sequence on the flattening stack and its placement, both restored when
// the level ends.
class Level {
public:
    Level(std::vector<Text>& stack, const Text& id, double& scale, int64_t& offset, double speed, int64_t start)
        : mStack(stack), mScale(scale), mOffset(offset), mSavedScale(scale), mSavedOffset(offset)
    {
        mStack.push_back(id);
        mScale = std::fabs(speed) > 0.0 ? std::fabs(speed) : 1.0;
        mOffset = start;
    }
    ~Level()
    {
        mStack.pop_back();
        mScale = mSavedScale;
        mOffset = mSavedOffset;
    }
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
    std::vector<std::unique_ptr<AAF::TrackItem>> items = converted.ReleaseItems();
    const auto overlaps = [this](const AAF::Track& track, int64_t start, int64_t end) {
        auto found = mTaken.find(&track);
        if (found == mTaken.end())
            return false;
        // Spans on a track never overlap: only the last one starting before end can reach start.
        auto it = found->second.lower_bound(end);
        if (it == found->second.begin())
            return false;
        --it;
        return it->second > start;
    };
    for (size_t first = 0; first < items.size();) {
        int64_t start = items[first]->GetStart();
        int64_t end = start + std::max<int64_t>(items[first]->GetLength(), 0);
        size_t last = first + 1;
        for (; last < items.size() && items[last]->GetStart() < end; ++last)
            end = std::max(end, items[last]->GetStart() + std::max<int64_t>(items[last]->GetLength(), 0));
        size_t index = target;
        while (index < (audio ? composition.GetAudioTracks() : composition.GetVideoTracks()).size() &&
               overlaps(TrackAt(composition, index, audio, converted), start, end))
            ++index;
        TessAAF::Track& track = TrackAt(composition, index, audio, converted);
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
        int64_t& taken = mTaken[&track][start];
        taken = std::max(taken, end);
        track.SetEndPosition(std::max(track.GetEndPosition(), end));
        first = last;
    }
}

bool LegacyExporter::ConvertVideoTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                        ExportProject& project, int32_t targetTrack, int64_t offset, double speed)
{
    const bool top = mFlattening.empty();
    Level level(mFlattening, sequence.GetID(), mPlaceScale, mPlaceOffset, speed, offset);
    try {
        TrackGroupRecord group(sequence.GetVideoTrackGroup(), project);
        if (top) {
            mTaken.clear();
            double rate = TicksPerUnitToRate(group.GetFrameRate());
            if (!IsUsableFrameRate(rate))
                rate = mProjectFrameRate > 0 ? mProjectFrameRate : GetFrameRate();
            composition.SetFrameRate(rate);
            composition.SetEditRateFromDouble(rate);
        }
        const double scale = mPlaceScale;
        const std::vector<const Element*>& tracks = group.GetTracks();
        for (size_t i = 0; i < tracks.size(); ++i) {
            VideoTrackRecord record(tracks[i], project);
            const size_t target = size_t(std::max(targetTrack, 0)) + i;
            TessAAF::Track converted;
            converted.SetName(record.GetName());
            TrackAt(composition, target, false, converted).SetName(record.GetName());
            for (const Element* itemElement : record.GetTrackItems()) {
                VideoClipTrackItemRecord item(itemElement, project);
                const SubClipRecord* sub = item.GetSubClip();
                const VideoClipRecord* clip = sub ? sub->GetVideoClip() : nullptr;
                if (!HasClipParts(item, clip)) {
                    Warning(TessAAF::Msg::CantExportClipWithoutSource, ItemName(item), composition, record.GetName(),
                            target, Placed(item.GetStart()));
                    continue;
                }
                auto layer = std::make_unique<TessAAF::Layer>();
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
                    continue;
                }

                const double nestedSpeed = SignedSpeed(*clip) * scale;
                const int64_t start = layer->GetStart();
                layer.reset();
                const auto* source = dynamic_cast<const SequenceSource*>(clip->GetSource());
                const Element* nestedElement = source ? project.FindObject(source->GetSequenceID()) : nullptr;
                if (!nestedElement) {
                    Warning(TessAAF::Msg::CantExportClipWithoutSource, ItemName(item), composition, record.GetName(),
                            target, start);
                    continue;
                }
                SequenceRecord nested(nestedElement, project);
                if (std::find(mFlattening.begin(), mFlattening.end(), nested.GetID()) != mFlattening.end()) {
                    Warning(TessAAF::Msg::CantFlattenNestedSequenceInItself, nested.GetName(), composition,
                            record.GetName(), target, start);
                    continue;
                }
                Warning(TessAAF::Msg::CantRetainNestedSequence, nested.GetName(), composition, record.GetName(),
                        target, start);
                if (clip->GetPlaybackSpeed() == 0.0f)
                    Warning(TessAAF::Msg::ExportZeroSpeedAsNormal, ItemName(item), composition, record.GetName(),
                            target, start);
                if (nestedSpeed < 0.0)
                    Warning(TessAAF::Msg::CantRetainReversedNestedSequence, nested.GetName(), composition,
                            record.GetName(), target, start);
                // What the track holds so far is placed first: the nested contents come after it.
                PlaceItems(converted, composition, target, false);
                ConvertVideoTracks(nested, composition, project, static_cast<int32_t>(target), start,
                                   std::fabs(nestedSpeed));
            }
            PlaceItems(converted, composition, target, false);
        }
        return true;
    } catch (...) {
        mWarningTrack = nullptr;
        return false;
    }
}

bool LegacyExporter::ConvertAudioTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                        ExportProject& project, int32_t targetTrack, int64_t offset, double speed)
{
    Level level(mFlattening, sequence.GetID(), mPlaceScale, mPlaceOffset, speed, offset);
    try {
        TrackGroupRecord group(sequence.GetAudioTrackGroup(), project);
        const double scale = mPlaceScale;
        const std::vector<const Element*>& tracks = group.GetTracks();
        for (size_t i = 0; i < tracks.size(); ++i) {
            AudioTrackRecord record(tracks[i], project);
            const size_t target = size_t(std::max(targetTrack, 0)) + i;
            TessAAF::Track converted;
            converted.SetName(record.GetName());
            converted.SetChannelType(static_cast<uint32_t>(record.GetChannelType()));
            TessAAF::Track& compositionTrack = TrackAt(composition, target, true, converted);
            compositionTrack.SetName(record.GetName());
            compositionTrack.SetChannelType(static_cast<uint32_t>(record.GetChannelType()));
            for (const Element* itemElement : record.GetTrackItems()) {
                AudioClipTrackItemRecord item(itemElement, project);
                const SubClipRecord* sub = item.GetSubClip();
                const AudioClipRecord* clip = sub ? sub->GetAudioClip() : nullptr;
                const auto* media = clip ? dynamic_cast<const MediaSource*>(clip->GetSource()) : nullptr;
                const auto* source = clip ? dynamic_cast<const SequenceSource*>(clip->GetSource()) : nullptr;
                const Element* nestedElement = source ? project.FindObject(source->GetSequenceID()) : nullptr;
                // Media or a sequence that is there; nothing else can be placed.
                if (!HasClipParts(item, clip) || (!media && !nestedElement)) {
                    Warning(TessAAF::Msg::CantExportAudioClipWithoutSource, ItemName(item), composition,
                            record.GetName(), target, Placed(item.GetStart()));
                    continue;
                }
                auto layer = std::make_unique<TessAAF::Layer>();
                ConvertAudioClipTiming(converted, composition, project, item, *clip, *sub, *layer, offset, scale);
                const MasterClipRecord& master = *sub->GetMasterClip();
                if (media) {
                    PlayAudioMedia(*layer, master, *media, *clip, project);
                    // Played faster or slower by a nested clip: the sound keeps its own speed.
                    if (scale != 1.0 && std::fabs(clip->GetPlaybackSpeed()) == 1.0f)
                        Warning(scale > 1.0 ? TessAAF::Msg::ExportTrimmedStretchedAudio
                                            : TessAAF::Msg::ExportFilledStretchedAudio,
                                layer->GetClipName(), composition, record.GetName(), target, layer->GetStart());
                    mWarningTrack = &converted;
                    mWarningTrackIndex = static_cast<int32_t>(target);
                    ConvertAudioEffects(converted, item, composition, *clip, *layer, project);
                    mWarningTrack = nullptr;
                    PlayFromSubclipStart(*layer, composition, master.GetID());
                    converted.AddLayer(std::move(layer));
                    continue;
                }

                const double nestedSpeed = SignedSpeed(*clip) * scale;
                const int64_t start = layer->GetStart();
                layer.reset();
                SequenceRecord nested(nestedElement, project);
                if (std::find(mFlattening.begin(), mFlattening.end(), nested.GetID()) != mFlattening.end()) {
                    Warning(TessAAF::Msg::CantFlattenNestedAudioSequenceInItself, nested.GetName(), composition,
                            record.GetName(), target, start);
                    continue;
                }
                Warning(TessAAF::Msg::CantRetainNestedAudioSequence, nested.GetName(), composition, record.GetName(),
                        target, start);
                if (nestedSpeed < 0.0)
                    Warning(TessAAF::Msg::CantRetainReversedNestedAudioSequence, nested.GetName(), composition,
                            record.GetName(), target, start);
                PlaceItems(converted, composition, target, true);
                ConvertAudioTracks(nested, composition, project, static_cast<int32_t>(target), start,
                                   std::fabs(nestedSpeed));
            }
            PlaceItems(converted, composition, target, true);
            // Track volume and pan are not written in this form: the slots warn when they are set.
            mWarningTrackIndex = static_cast<int32_t>(target);
            TessAAF::Track& placed = TrackAt(composition, target, true, converted);
            if (const PanProcessorRecord* pan = record.GetPanProcessor(); pan && pan->GetParam())
                ConvertTrackPan(composition, *pan->GetParam(), placed, project);
            if (const AudioComponentChainRecord* chain = record.GetComponentChain();
                chain && !chain->GetComponents().empty()) {
                AudioComponentParamsRecord params(chain->GetComponents().front(), project);
                ConvertTrackGain(composition, params, placed, project);
            }
        }
        return true;
    } catch (...) {
        mWarningTrack = nullptr;
        return false;
    }
}

} // namespace TessAAFExport
