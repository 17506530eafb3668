// Master clips: TessAAFExport::Exporter's conversion of a master clip record into the footage
// that the writer turns into a media source.
#include <cmath>

#include "Export/TessAAFExporter.h"
#include "Core/ConversionLog.h"
#include "Model/MobIDFactory.h"
#include "Model/TimeConversion.h"
#include "Platform/kvoMediaTypes.h"
#include "Writer/MXFLookups.h"

namespace TessAAFExport {

using kvomediatypes::kTime_Invalid;
using kvomediatypes::kTime_Zero;

// Fills the footage in steps that build on each other: later ones read back the media path, still
// flag and duration stored by earlier ones, so the order matters. On false a message has been
// logged and the footage may be partly filled.
bool Exporter::ConvertMasterClip(const MasterClipRecord& record, TessAAF::Footage& footage, ExportProject& project)
{
    try {
        footage.SetIDText(record.GetID());
        footage.SetName(record.GetName());
        const std::vector<Text>& sourceIDs = record.GetSourceIDs();
        // An empty ID list and a source of another type, such as a SequenceSource, both end in
        // null and reject the clip. This first source alone supplies the picture, boundaries,
        // media path and media tape names.
        const auto* first = sourceIDs.empty() ? nullptr : dynamic_cast<const MediaSource*>(project.GetSource(sourceIDs[0]));
        if (!first) {
            TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportMasterClipWithoutMedia, record.GetName());
            return false;
        }
        const MediaRecord& media = first->GetMedia();
        const VideoStreamRecord* video = media.GetVideoStream();

        // Zero means not yet known. Video sets it first, audio only if it is still zero, and it
        // later stands in for a missing out point.
        kvomediatypes::TickTime duration = kTime_Zero;
        footage.SetClipIn(first->GetStartBoundary());
        footage.SetClipOut(first->GetEndBoundary());
        double videoRate = 0.0;
        double audioRate = 0.0;
        if (video) {
            duration = kvomediatypes::TickTime(video->GetDuration());
            footage.SetDurationTicks(video->GetDuration());
            footage.SetHasVideo(true);
            footage.SetStill(video->IsStill());
            mStillSources[footage.GetIDText()] = video->IsStill();
            footage.SetVideoFrameDuration(video->GetFrameRate());
            videoRate = TicksPerUnitToRate(video->GetFrameRate());
            // A still or a stream without a rate does not decide the export's rate.
            if (!IsFrameRateSet() && !video->IsStill() && IsUsableFrameRate(videoRate))
                SetFrameRate(videoRate);
            footage.SetHasPulldown(video->GetRemovePulldown());
            // Without a stored frame size, 720 by 576 is assumed only when the export runs at
            // exactly 25.0; at other rates no size is set here.
            if (video->HasFrameSize()) {
                footage.SetWidth(static_cast<uint32_t>(video->GetWidth()));
                footage.SetHeight(static_cast<uint32_t>(video->GetHeight()));
            } else if (GetFrameRate() == 25.0) {
                footage.SetWidth(720);
                footage.SetHeight(576);
            }
        }

        std::vector<const MediaSource*> audio;
        for (const Text& id : sourceIDs) {
            const auto* source = dynamic_cast<const MediaSource*>(project.GetSource(id));
            if (source && source->IsAudio()) {
                audio.push_back(source);
                footage.AddChannelPath(source->GetMedia().GetMediaPath());
            }
        }
        if (!audio.empty()) {
            // The first audio source speaks for all of them in duration and sample rate; only the
            // channel count is summed over the whole list.
            const AudioStreamRecord* stream = audio.front()->GetMedia().GetAudioStream();
            if (!stream) {
                TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportMasterClipWithoutMedia, record.GetName());
                return false;
            }
            if (duration == kTime_Zero)
                duration = kvomediatypes::TickTime(stream->GetDuration());
            footage.SetDurationTicks(stream->GetDuration());
            footage.SetHasAudio(true);
            for (const Element* clip : record.GetClipElements()) {
                if (HasName(clip, u"AudioClip")) {
                    if (AudioClipRecord(clip, project).IsMonoAsStereo()) {
                        TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportMonoAsStereo, footage.GetName());
                        return false;
                    }
                    break;
                }
            }
            // Two mono sources give 2, and a stereo with a mono gives 3; a source without an audio
            // stream adds nothing.
            uint32_t channels = 0;
            for (const MediaSource* source : audio)
                if (const AudioStreamRecord* s = source->GetMedia().GetAudioStream())
                    channels += s->GetChannelCount();
            footage.SetChannelCount(channels);
            footage.SetAudioSampleDuration(stream->GetFrameRate());
            audioRate = TicksPerUnitToRate(stream->GetFrameRate());
            // Adding 0.5 before truncation rounds to the nearest whole rate: 47999.7 becomes
            // 48000.2 and is stored as 48000/1. A bare cast would give 47999.
            footage.SetSampleRate(Rational{static_cast<int32_t>(std::trunc(audioRate + 0.5)), 1});
        }

        // Outside the legacy format the clip's own rate replaces the export's, video before audio:
        // a 25 fps clip in a 30 fps export gets 25, and one with sound only gets its sample rate.
        // A still goes back to the export's rate.
        double rate = GetFrameRate();
        if (!IsLegacyFormat()) {
            if (videoRate > 0)
                rate = videoRate;
            else if (audioRate > 0)
                rate = audioRate;
            if (footage.IsStill())
                rate = GetFrameRate();
        }
        const Rational editRate = IsAudioRate(rate) ? Rational{static_cast<int32_t>(std::trunc(rate + 0.5)), 1}
                                              : FrameRateToRational(rate);
        footage.SetFrameRate(editRate);

        footage.SetMediaPath(media.GetMediaPath());

        // The first clip of each kind that carries a mark settles that kind, and later ones are
        // skipped. A clip without marks leaves its slots open for the next. An element that isn't
        // an AudioClip counts as video.
        kvomediatypes::TickTime marks[4] = {kTime_Invalid, kTime_Invalid, kTime_Invalid, kTime_Invalid};
        enum { kVideoIn, kVideoOut, kAudioIn, kAudioOut };
        for (const Element* clip : record.GetClipElements()) {
            const bool isAudio = HasName(clip, u"AudioClip");
            auto& in = marks[isAudio ? kAudioIn : kVideoIn];
            auto& out = marks[isAudio ? kAudioOut : kVideoOut];
            if (in != kTime_Invalid || out != kTime_Invalid)
                continue;
            std::unique_ptr<ClipRecord> read;
            if (isAudio)
                read = std::make_unique<AudioClipRecord>(clip, project);
            else
                read = std::make_unique<VideoClipRecord>(clip, project);
            if (read->IsInPointSet())
                in = read->GetRawInPoint();
            if (read->IsOutPointSet())
                out = read->GetRawOutPoint();
        }
        bool anyMark = false;
        for (const auto& m : marks)
            anyMark = anyMark || m != kTime_Invalid;
        // One mark is enough to complete the rest: a video in point of 100 and a duration of 1000
        // give in points 100 and 0 and out points 1000 and 1000. Without marks the footage's
        // points aren't touched.
        if (anyMark) {
            for (int in : {kVideoIn, kAudioIn})
                if (marks[in] == kTime_Invalid)
                    marks[in] = kTime_Zero;
            for (int out : {kVideoOut, kAudioOut})
                if (marks[out] == kTime_Invalid)
                    marks[out] = duration;
            footage.SetInPoints(marks[kVideoIn], marks[kAudioIn]);
            footage.SetOutPoints(marks[kVideoOut], marks[kAudioOut]);
        }

        // Needs the media path set above. Media other than MXF keep a mob ID the footage already
        // has; only one equal to a default MobID is replaced.
        if (!IsMXFPath(footage.GetMediaPath())) {
            if (MobIDEquals(footage.GetMasterMobID(), MobID{}))
                footage.SetMasterMobID(NewMobID());
        } else {
            MXFMetadataRef metadata;
            OpenMXFMetadata(footage.GetMediaPath(), metadata);
            footage.SetMXFMetadata(metadata);
            MXF::UMID umid{};
            // An MXF file brings its own identity through its material UMID. Without metadata or
            // such a UMID a new ID is made. The null test must stay ahead of the lookup.
            footage.SetMasterMobID(metadata && GetMXFMaterialUMID(metadata, umid) ? MobIDFromUMID(umid) : NewMobID());
        }

        const LoggingInfoRecord* logging = record.GetLoggingInfo();
        if (logging)
            footage.SetDropFrame(kvomediatypes::IsTimeDisplayDropFrame(logging->GetTimecodeFormat()));
        if (!media.GetAlternateTapeName().empty())
            footage.SetTapeName(media.GetAlternateTapeName());
        else if (!media.GetTapeName().empty())
            footage.SetTapeName(media.GetTapeName());
        else if (logging)
            footage.SetTapeName(logging->GetTapeName());
        footage.SetTimecodeStartTicks(media.GetStart());
        // Length and timecode start are counted in units of the edit rate chosen above: two
        // seconds of media at 25 fps make a length of 50.
        footage.SetLength(TicksToUnits(footage.GetDurationTicks(), editRate));
        footage.SetTimecodeStart(TicksToUnits(media.GetStart(), editRate));
        return true;
    } catch (...) {
        TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportMasterClip, record.GetName());
        return false;
    }
}

} // namespace TessAAFExport
