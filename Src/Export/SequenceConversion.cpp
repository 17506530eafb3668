// Sequences, tracks and clips: TessAAFExport::Exporter's conversion of a sequence record into a
// composition with tracks and layers.
#include <algorithm>
#include <cmath>

#include "Export/TessAAFExporter.h"
#include "Core/ConversionLog.h"
#include "Model/TimeConversion.h"
#include "Platform/kvoMediaTypes.h"

namespace TessAAFExport {
namespace {

// Host ticks as the composition's frames, exactly (the inverse of the import's frames to ticks).
// The model itself keeps ticks (AAF::TrackItem); the writer turns them into each slot's units.
int64_t Frames(const TessAAF::Composition& composition, int64_t ticks)
{
    return TicksToUnits(ticks, composition.GetEditRate());
}

// The warning shows the position in the composition's frames.
void TimelineWarning(const char* key, const TessAAF::Composition& composition, const TessAAF::Track& track,
                     const Text& item, int32_t trackIndex, int64_t ticks)
{
    const int64_t position = Frames(composition, ticks);
    TessAAF::AppendExportTimelineWarning(key, item, composition.GetSequenceName(), track.GetName(), trackIndex + 1,
                                         position,
                                         FramesToTimecodeText(position, composition.GetFrameRate(),
                                                              composition.IsDropFrame()));
}

// The comparison is with exact fractions, so 24000/1001 does not count and a 23.976 sequence is
// never made drop-frame by this test.
bool IsNTSCFamily(Rational rate) { return rate == Rational{30000, 1001} || rate == Rational{60000, 1001}; }

// The media length of a media source in ticks: its content boundaries, else a stream's duration.
int64_t MediaTicks(const MediaSource& source, bool videoFirst, bool& known)
{
    known = true;
    // Boundaries win over stream durations. Without them videoFirst only sets which stream is
    // asked first; the other still serves as a fallback. A false known tells a missing length from
    // a real length of 0.
    if (source.GetContent().HasBothBoundaries())
        return (source.GetEndBoundary() - source.GetStartBoundary()).GetTicks();
    const MediaRecord& media = source.GetMedia();
    if (videoFirst && media.GetVideoStream())
        return media.GetVideoStream()->GetDuration();
    if (media.GetAudioStream())
        return media.GetAudioStream()->GetDuration();
    if (!videoFirst && media.GetVideoStream())
        return media.GetVideoStream()->GetDuration();
    known = false;
    return 0;
}

// What a clip track item needs to be converted; null parts make the item unusable.
template <typename ItemRecord>
bool HasClipParts(const ItemRecord& item, const ClipRecord* clip)
{
    // GetMasterClip gives the record of a null element for a missing master clip, so its element
    // has to be tested as well. The track loops dereference the subclip, clip, master clip and
    // source without further checks once this returns true.
    const SubClipRecord* sub = item.GetSubClip();
    return sub && sub->GetElement() && clip && sub->GetMasterClip() && sub->GetMasterClip()->GetElement() &&
           clip->GetSource();
}

template <typename ItemRecord>
Text ItemName(const ItemRecord& item)
{
    // Warnings need a name even for items without a subclip, so the item's id stands in.
    const SubClipRecord* sub = item.GetSubClip();
    return sub && !sub->GetName().empty() ? sub->GetName() : item.GetID();
}

} // namespace

// Converts one sequence in a fixed order: identity, video tracks, drop-frame flag, audio tracks,
// length, timecode, markers. The later steps read what the earlier ones left in the composition.
// An exception that gets here is logged and gives false, with the composition filled as far as it
// got.
bool Exporter::ConvertSequence(const Text& id, TessAAF::Composition& composition, ExportProject& project)
{
    try {
        SequenceRecord record(project.FindObject(id), project);
        // Set before the tracks, because the track loops file nested sequences in mSequenceUses
        // under this id.
        composition.SetID(record.GetID());
        composition.SetSequenceName(record.GetName());
        // Runs before the audio pass because it sets the edit rate, which the drop-frame choice
        // below and the frame positions in audio warnings depend on.
        ConvertVideoTracks(record, composition, project, 0, 0, 1.0);
        // Without a display format (the import writes one only for non-drop 29.97 and 59.94) the
        // flag follows the rate, known once the video tracks are read.
        if (record.HasVideoTimeDisplayFormat() || !Path(record.GetElement(), {u"Node", u"Properties"}))
            composition.SetDropFrame(kvomediatypes::IsTimeDisplayDropFrame(record.GetVideoTimeDisplayFormat()));
        else
            composition.SetDropFrame(IsNTSCFamily(composition.GetEditRate()));
        ConvertAudioTracks(record, composition, project, 0, 0, 1.0);
        // Both track passes raise the duration to the latest item end they meet, so the length is
        // read only after the two have run.
        const int64_t length = composition.GetDurationTicks();
        composition.SetLength(length);
        composition.SetName(composition.GetSequenceName());

        // The start timecode: MZ.ZeroPoint holds the start frame's ticks at the whole timecode rate.
        const auto fps = static_cast<int32_t>(std::trunc(RateValue(composition.GetEditRate()) + 0.5));
        // Adding 0.5 and truncating rounds to the whole timecode rate: 30000/1001 is about 29.97
        // and gives 30, 24000/1001 gives 24. A rate that rounds to 0 cannot count frames, so the
        // timecode fields are left alone.
        if (fps > 0) {
            composition.SetTimecodeFPS(static_cast<uint32_t>(fps));
            composition.SetTimecodeStart(TicksToUnits(record.GetZeroPoint(), Rational{fps, 1}));
        }

        if (const MarkerListRecord* markers = record.GetMarkers()) {
            for (const Text& markerID : markers->GetMarkerIDs()) {
                MarkerRecord marker(project.FindObject(markerID), project);
                const int64_t position = marker.GetTime();
                // In the legacy format a marker must lie on a frame of the sequence. With a length
                // of 100 frames the last frame is 99, so a marker at frame 100 is left out. Other
                // formats keep it.
                if (IsLegacyFormat() && Frames(composition, position) > Frames(composition, length) - 1)
                    continue;
                composition.AddMarker(std::make_unique<AAF::Marker>(marker.GetName(), position, marker.GetComments()));
            }
        }
        return true;
    } catch (...) {
        TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportSequenceCompletely,
                                       composition.GetSequenceName().empty() ? id : composition.GetSequenceName());
        return false;
    }
}

// Makes one track per track element and one layer per usable item. An unusable item is logged and
// skipped; an exception ends the pass with false, keeping the tracks already added but losing the
// one in progress.
bool Exporter::ConvertVideoTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                  ExportProject& project, int32_t, int64_t, double)
{
    try {
        TrackGroupRecord group(sequence.GetVideoTrackGroup(), project);
        double rate = TicksPerUnitToRate(group.GetFrameRate());
        // A sequence without a rate of its own takes the project's.
        if (!IsUsableFrameRate(rate))
            rate = mProjectFrameRate > 0 ? mProjectFrameRate : GetFrameRate();
        // Both rates are set before the first item is read, because a warning about an item turns
        // its ticks into frames with them.
        composition.SetFrameRate(rate);
        composition.SetEditRateFromDouble(rate);

        for (const Element* trackElement : group.GetTracks()) {
            auto track = std::make_unique<TessAAF::Track>();
            VideoTrackRecord record(trackElement, project);
            track->SetName(record.GetName());
            const TessAAF::Layer* last = nullptr;
            for (const Element* itemElement : record.GetTrackItems()) {
                VideoClipTrackItemRecord item(itemElement, project);
                const SubClipRecord* sub = item.GetSubClip();
                // The clip is also null when the subclip holds an audio clip, so such an item on a
                // video track is skipped with the warning below.
                const VideoClipRecord* clip = sub ? sub->GetVideoClip() : nullptr;
                if (!HasClipParts(item, clip)) {
                    TimelineWarning(TessAAF::Msg::CantExportClipWithoutSource, composition, *track, ItemName(item),
                                    item.GetTrackIndex(), item.GetStart());
                    continue;
                }
                auto layer = std::make_unique<TessAAF::Layer>();
                ConvertVideoClipTiming(*track, composition, item, *clip, *sub, *layer, 0, 1.0);
                const MasterClipRecord& master = *sub->GetMasterClip();
                // The master clip decides whether the layer is nested. A plain layer refers to the
                // master clip's id, a nested one to the id of the sequence its clip plays.
                const bool nested = master.HasSequenceSource();
                layer->SetNestedSequence(nested);
                if (!nested) {
                    layer->SetSourceID(master.GetID());
                    if (mStillSources[master.GetID()])
                        layer->SetStill(true);
                } else if (const auto* source = dynamic_cast<const SequenceSource*>(clip->GetSource())) {
                    layer->SetSourceID(source->GetSequenceID());
                    // The use is noted twice: in the composition itself and in the exporter's own
                    // list of which sequence uses which.
                    composition.AddNestedSequenceID(source->GetSequenceID());
                    mSequenceUses[composition.GetID()].push_back(source->GetSequenceID());
                }
                // Effects see the clip's own source times, as its keyframes and frame hold count them.
                ConvertVideoEffects(item, composition, *track, *clip, *layer, project, 1.0);
                // Subclip starts are kept by master clip id, so a nested layer, which plays a
                // sequence, is not shifted.
                if (!nested)
                    PlayFromSubclipStart(*layer, composition, master.GetID());
                // The pointer is taken before the move; moving the unique_ptr changes the owner
                // and not the layer's address, so it can still be read after the loop.
                last = layer.get();
                track->AddLayer(std::move(layer));
            }
            // The end comes from the last converted layer in list order, with its length as the
            // timing step left it. A track without layers keeps its default end.
            if (last)
                track->SetEndPosition(last->GetStart() + last->GetLength());
            composition.AddVideoTrack(std::move(track));
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Follows the same steps as the video pass, then adds pan and gain for the whole track. It relies
// on the rates that the video pass set and sets none itself.
bool Exporter::ConvertAudioTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                  ExportProject& project, int32_t, int64_t, double)
{
    try {
        TrackGroupRecord group(sequence.GetAudioTrackGroup(), project);
        for (const Element* trackElement : group.GetTracks()) {
            auto track = std::make_unique<TessAAF::Track>();
            AudioTrackRecord record(trackElement, project);
            track->SetName(record.GetName());
            track->SetChannelType(static_cast<uint32_t>(record.GetChannelType()));
            const TessAAF::Layer* last = nullptr;
            for (const Element* itemElement : record.GetTrackItems()) {
                AudioClipTrackItemRecord item(itemElement, project);
                const SubClipRecord* sub = item.GetSubClip();
                const AudioClipRecord* clip = sub ? sub->GetAudioClip() : nullptr;
                if (!HasClipParts(item, clip)) {
                    TimelineWarning(TessAAF::Msg::CantExportAudioClipWithoutSource, composition, *track,
                                    ItemName(item), item.GetTrackIndex(), item.GetStart());
                    continue;
                }
                auto layer = std::make_unique<TessAAF::Layer>();
                ConvertAudioClipTiming(*track, composition, project, item, *clip, *sub, *layer, 0, 1.0);
                const MasterClipRecord& master = *sub->GetMasterClip();
                // Null when the clip plays a sequence. The media and sequence branches below go by
                // this cast, while the nested flag comes from the master clip.
                const auto* media = dynamic_cast<const MediaSource*>(clip->GetSource());
                layer->SetNestedSequence(master.HasSequenceSource());
                if (media) {
                    PlayAudioMedia(*layer, master, *media, *clip, project);
                } else if (const auto* nested = dynamic_cast<const SequenceSource*>(clip->GetSource())) {
                    layer->SetSourceID(nested->GetSequenceID());
                    mSequenceUses[composition.GetID()].push_back(nested->GetSequenceID());
                }
                // The source start is still the clip's own here. The shift to the subclip start
                // must stay after this call, as in the video pass.
                ConvertAudioEffects(*track, item, composition, *clip, *layer, project);
                if (media)
                    PlayFromSubclipStart(*layer, composition, master.GetID());
                last = layer.get();
                track->AddLayer(std::move(layer));
            }
            if (last)
                track->SetEndPosition(last->GetStart() + last->GetLength());
            if (const PanProcessorRecord* pan = record.GetPanProcessor(); pan && pan->GetParam())
                ConvertTrackPan(composition, *pan->GetParam(), *track, project);
            // Only the first component of the chain supplies the track gain, and front() needs the
            // chain to be non-empty.
            if (const AudioComponentChainRecord* chain = record.GetComponentChain();
                chain && !chain->GetComponents().empty()) {
                AudioComponentParamsRecord params(chain->GetComponents().front(), project);
                ConvertTrackGain(composition, params, *track, project);
            }
            composition.AddAudioTrack(std::move(track));
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Fills the layer's timeline and source ranges in ticks. Timeline times are divided by speed and
// then moved by offset: an item from 200 to 500 at speed 2 and offset 50 starts at 150, is 150
// long and ends at 300. With offset 0 and speed 1.0 the times stay as they are.
bool Exporter::ConvertVideoClipTiming(const TessAAF::Track& track, TessAAF::Composition& composition,
                                      const VideoClipTrackItemRecord& item, const VideoClipRecord& clip,
                                      const SubClipRecord& subClip, TessAAF::Layer& layer, int64_t offset,
                                      double speed)
{
    const bool variable = clip.GetTimeRemapping() && !clip.GetTimeRemapping()->HasNoKeyframes();
    const auto end = static_cast<int64_t>(std::trunc(double(item.GetEnd()) / speed + double(offset)));
    if (end > composition.GetDurationTicks())
        composition.SetDurationTicks(end);
    const int64_t start = item.GetStart();
    const int64_t length = item.GetEnd() - start;
    // Negative and unset points read as 0 here, so a clip with neither point set has a source
    // length of 0.
    int64_t sourceIn = clip.GetInPoint().GetTicks();
    const int64_t sourceLength = clip.GetOutPoint().GetTicks() - sourceIn;
    const auto* media = dynamic_cast<const MediaSource*>(clip.GetSource());
    // Reversed media is addressed from its far end. With 1000 ticks of media, in 100 and out 300,
    // the source length is 200 and the start becomes 1000 - 200 - 100 = 700, so 700 to 900 mirrors
    // 100 to 300. When the media length is not known the in point stays.
    if (clip.GetPlayBackwards() && media) {
        bool known = false;
        const int64_t mediaLength = MediaTicks(*media, true, known);
        if (known)
            sourceIn = mediaLength - sourceLength - sourceIn;
    }
    layer.SetStart(static_cast<int64_t>(std::trunc(double(start) / speed + double(offset))));
    layer.SetLength(static_cast<int64_t>(std::trunc(double(length) / speed)));
    layer.SetSourceStart(sourceIn);
    layer.SetSourceLength(sourceLength);
    layer.SetObjectID(subClip.GetID());
    layer.SetName(subClip.GetName());
    layer.SetClipName(subClip.GetName());
    // The rest handles only clips whose speed changes over time through keyframes; others are
    // complete at this point.
    if (!variable)
        return true;

    int64_t mediaTicks = 0;
    if (media) {
        if (media->GetContent().HasBothBoundaries())
            mediaTicks = (media->GetEndBoundary() - media->GetStartBoundary()).GetTicks();
        else if (media->GetMedia().GetVideoStream())
            mediaTicks = media->GetMedia().GetVideoStream()->GetDuration();
    }
    if (clip.GetPlayBackwards())
        layer.SetSourceStart(mediaTicks - sourceLength - sourceIn);
    int64_t available = mediaTicks;
    // A reversed clip whose out point lies past the media's length has a negative start.
    // Subtracting that would add media that does not exist, so the whole length counts instead.
    if (sourceIn >= 0)
        available -= sourceIn;
    // The layer may not run past the media. With 1000 ticks of media and a source start of 700,
    // 300 remain, so a layer of 400 is cut to 300 on both the timeline and the source side.
    if (available < static_cast<int64_t>(std::trunc(double(length) / speed))) {
        layer.SetLength(available);
        layer.SetSourceLength(available);
    }
    // Logged for each keyframed clip, whether or not it was cut.
    TimelineWarning(TessAAF::Msg::CantExportVariableRateVideo, composition, track, layer.GetClipName(),
                    item.GetTrackIndex(), layer.GetStart());
    return true;
}

// The audio counterpart of ConvertVideoClipTiming. It also stores the clip's channel ids, which
// PlayAudioMedia later renumbers, so it has to run before that method.
bool Exporter::ConvertAudioClipTiming(const TessAAF::Track& track, TessAAF::Composition& composition,
                                      ExportProject&, const AudioClipTrackItemRecord& item,
                                      const AudioClipRecord& clip, const SubClipRecord& subClip,
                                      TessAAF::Layer& layer, int64_t offset, double speed)
{
    const auto end = static_cast<int64_t>(std::trunc(double(item.GetEnd()) / speed + double(offset)));
    if (end > composition.GetDurationTicks())
        composition.SetDurationTicks(end);
    const int64_t start = item.GetStart();
    const int64_t length = item.GetEnd() - start;
    const int64_t sourceIn = clip.GetInPoint().GetTicks();
    // Serves only the reversed start further down; the layer's source length is taken from the
    // timeline length instead.
    const int64_t sourceLength = clip.GetOutPoint().GetTicks() - sourceIn;
    const auto len = static_cast<int64_t>(std::trunc(double(length) / speed));
    layer.SetStart(static_cast<int64_t>(std::trunc(double(start) / speed + double(offset))));
    layer.SetLength(len);
    layer.SetSourceStart(sourceIn);
    layer.SetSourceLength(len);
    layer.SetObjectID(subClip.GetID());
    layer.SetClipName(subClip.GetName());
    AudioChannelIndices(clip, layer);

    // The sign is dropped, so -1 counts as normal speed too. What follows is for stretched audio
    // only.
    const float s = std::fabs(clip.GetPlaybackSpeed());
    if (s == 1.0f)
        return true;
    int64_t mediaTicks = 0;
    if (const auto* media = dynamic_cast<const MediaSource*>(clip.GetSource())) {
        if (media->GetContent().HasBothBoundaries())
            mediaTicks = (media->GetEndBoundary() - media->GetStartBoundary()).GetTicks();
        else if (media->GetMedia().GetAudioStream())
            mediaTicks = media->GetMedia().GetAudioStream()->GetDuration();
    } else if (const auto* nested = dynamic_cast<const SequenceSource*>(clip.GetSource())) {
        // A nested sequence is measured at its played length: 1000 ticks at speed 2 count as 500.
        // Media lengths above are not scaled.
        mediaTicks = static_cast<int64_t>(std::trunc(float(nested->GetOriginalDuration()) / s));
    }
    if (clip.GetPlayBackwards())
        layer.SetSourceStart(mediaTicks - sourceLength - sourceIn);
    int64_t available = mediaTicks;
    if (sourceIn >= 0)
        available -= sourceIn;
    // The layer is cut to what remains after the source in point: with 1000 ticks of media and an
    // in point of 100, a length of 1200 becomes 900.
    if (available < len) {
        layer.SetLength(available);
        layer.SetSourceLength(available);
    }
    // The message is chosen by speed alone: slowed clips get the "filled" text, sped-up ones the
    // "trimmed" text, even if the length did not change.
    TimelineWarning(s < 1.0f ? TessAAF::Msg::ExportFilledStretchedAudio : TessAAF::Msg::ExportTrimmedStretchedAudio,
                    composition, track, layer.GetClipName(), item.GetTrackIndex(), layer.GetStart());
    return true;
}

// Makes the source start count from the subclip's start: 500 with a noted start of 200 becomes
// 300. A master clip without an entry leaves the layer unchanged. A second call on the same layer
// would subtract again.
void Exporter::PlayFromSubclipStart(TessAAF::Layer& layer, const TessAAF::Composition&,
                                    const Text& masterClipID) const
{
    auto it = mSubclipStarts.find(masterClipID);
    if (it != mSubclipStarts.end())
        layer.SetSourceStart(layer.GetSourceStart() - it->second);
}

void Exporter::NumberChannelsInMasterClip(TessAAF::Layer& layer, const MasterClipRecord& master,
                                          const MediaSource& source, ExportProject& project) const
{
    // A clip's channel ids count in its own media; the master mob numbers the channels of all its
    // audio files in a row, so a clip of the second file plays channels after the first file's.
    uint32_t before = 0;
    // Adds up the channels of the audio sources listed ahead of this one. Video sources and audio
    // sources without a stream add nothing.
    for (const Text& id : master.GetSourceIDs()) {
        if (id == source.GetID())
            break;
        const auto* other = dynamic_cast<const MediaSource*>(project.GetSource(id));
        if (other && other->IsAudio())
            if (const AudioStreamRecord* stream = other->GetMedia().GetAudioStream())
                before += stream->GetChannelCount();
    }
    // Nothing moves for the first audio file. A source missing from the list must be caught as
    // well, since the loop then never broke off and before holds the channels of all the audio
    // files.
    if (before == 0 || std::find(master.GetSourceIDs().begin(), master.GetSourceIDs().end(), source.GetID()) ==
                           master.GetSourceIDs().end())
        return;
    std::vector<uint32_t> ids = layer.GetChannelIDs();
    // A layer without channel ids is taken to play channel 1, which needs moving like the others.
    // After a first file with 2 channels, ids 1 and 2 become 3 and 4.
    if (ids.empty())
        ids.push_back(1);
    for (uint32_t& id : ids)
        id += before;
    layer.SetChannelIDs(ids);
}

// Notes for each audio source which master clip lists it and how many channels come before it
// there. Files with 2 and 1 channels get 0 and 2. FindChannelSources can place only channels whose
// master clip was noted before it runs.
void Exporter::NoteChannelPlaces(const MasterClipRecord& master, ExportProject& project)
{
    uint32_t before = 0;
    for (const Text& id : master.GetSourceIDs()) {
        const auto* source = dynamic_cast<const MediaSource*>(project.GetSource(id));
        if (!source || !source->IsAudio())
            continue;
        // emplace keeps an existing entry, so a source listed by several master clips stays with
        // the one noted first.
        mChannelPlaces.emplace(id, ChannelPlace{master.GetID(), before});
        if (const AudioStreamRecord* stream = source->GetMedia().GetAudioStream())
            before += stream->GetChannelCount();
    }
}

void Exporter::PlayAudioMedia(TessAAF::Layer& layer, const MasterClipRecord& master, const MediaSource& media,
                              const AudioClipRecord& clip, ExportProject& project)
{
    const std::vector<Text>& sources = master.GetSourceIDs();
    for (size_t k = 0; k < sources.size(); ++k) {
        const auto* candidate = dynamic_cast<const MediaSource*>(project.GetSource(sources[k]));
        // Sources are matched by media path and not by id, so another source record of the same
        // file counts. The slot is the 1-based place among all listed sources, the first match
        // wins, and no match leaves the slot unset.
        if (candidate && candidate->GetMedia().GetMediaPath() == media.GetMedia().GetMediaPath()) {
            layer.SetSourceSlotID(static_cast<uint32_t>(k + 1));
            break;
        }
    }
    // Changes the ids that the timing step stored, so it must run once, after that step.
    NumberChannelsInMasterClip(layer, master, media, project);
    FindChannelSources(layer, clip);
    layer.SetSourceID(master.GetID());
    const AudioStreamRecord* stream = media.GetMedia().GetAudioStream();
    layer.SetChannelCount(stream ? stream->GetChannelCount() : 0);
    if (mStillSources[master.GetID()])
        layer.SetStill(true);
}

// Names a source for each channel when a clip's channels come from different sources. It is all or
// nothing: one channel that can't be placed returns before the layer is touched.
void Exporter::FindChannelSources(TessAAF::Layer& layer, const AudioClipRecord& clip) const
{
    const auto& items = clip.GetSecondaryContents();
    if (items.size() < 2)
        return;
    std::vector<AAF::ChannelSource> channels;
    bool several = false;
    for (const auto& item : items) {
        const Source* content = item->GetSource();
        auto place = content ? mChannelPlaces.find(content->GetID()) : mChannelPlaces.end();
        // A channel of media that no master clip lists keeps the clip's own numbering.
        if (place == mChannelPlaces.end() || item->GetChannelIndex() < 0)
            return;
        // Sources come from the project's cache, so comparing pointers with the first item's
        // source shows whether they differ.
        several = several || content != items.front()->GetSource();
        AAF::ChannelSource channel;
        channel.sourceID = place->second.masterClipID;
        channel.channelID = static_cast<uint32_t>(item->GetChannelIndex());
        // The channel id counts from 0 and the slot from 1 across the master clip: index 0 of a
        // file with 2 channels before it gives slot 3.
        channel.sourceSlotID = place->second.before + channel.channelID + 1;
        channels.push_back(channel);
    }
    // When all channels share one source, the layer's source id and channel ids already describe
    // them.
    if (several)
        layer.SetChannelSources(channels);
}

// Turns the 0-based channel indices of the secondary contents into the layer's 1-based ids, so 0
// and 1 become 1 and 2, in list order. Without secondary contents no ids are set, which
// NumberChannelsInMasterClip reads as channel 1.
void Exporter::AudioChannelIndices(const AudioClipRecord& clip, TessAAF::Layer& layer)
{
    const auto& items = clip.GetSecondaryContents();
    if (items.empty())
        return;
    std::vector<uint32_t> ids;
    for (const auto& item : items)
        ids.push_back(static_cast<uint32_t>(item->GetChannelIndex() + 1));
    layer.SetChannelIDs(ids);
}

} // namespace TessAAFExport
