/*
 * Turns a project file into sorted lines of text, so that two projects can be compared with a
 * plain list comparison. SummariseProject parses the file, builds one ExportProject over it and
 * reads the records through that; the helpers above it each write one kind of line, with the
 * options deciding what is put in. Numbers pass through NormalisedValue where rounding may differ,
 * and sorting removes the influence of object ids on the order. The document has to stay alive
 * while records are read, which is why it is declared before the project. NestingSequences makes a
 * separate pass over the same structure.
 */
#include "export/ProjectSummary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Export/EffectRecords.h"
#include "Export/ExportProject.h"
#include "Export/SequenceRecords.h"
#include "ProjectXml/XmlUtils.h"
#include "support/TestFiles.h"

namespace ExportTest {
namespace {

using namespace TessAAFExport;

using testsupport::U8;

// The sources are written in the order of the master's clips. One that GetSource can't find
// matches neither cast and adds nothing to the line.
std::string MasterClipLine(ExportProject& project, const MasterClipRecord& master, const SummaryOptions& options)
{
    std::ostringstream out;
    out << "master '" << U8(master.GetName()) << "'";
    uint32_t channels = 0;
    for (const Text& id : master.GetSourceIDs()) {
        Source* source = project.GetSource(id);
        if (const auto* media = dynamic_cast<MediaSource*>(source)) {
            out << " [" << U8(media->GetStreamKind()) << " '" << U8(media->GetMedia().GetMediaPath()) << "'";
            // With durations switched off a 0 is written in their place, so the line keeps its
            // shape.
            if (const auto* v = media->GetMedia().GetVideoStream())
                out << " v" << v->GetFrameRate() << " " << (options.mediaDurations ? v->GetDuration() : 0);
            if (const auto* a = media->GetMedia().GetAudioStream()) {
                out << " a" << a->GetFrameRate() << " " << (options.mediaDurations ? a->GetDuration() : 0);
                // Channels are added up for audio sources only. A 6-channel movie reached through
                // both a video and an audio source shares its media, and so counts 6 channels, not
                // 12.
                if (media->IsAudio())
                    channels += a->GetChannelCount();
            }
            out << "]";
        } else if (dynamic_cast<SequenceSource*>(source)) {
            out << " [sequence]";
        }
    }
    out << " channels " << channels;
    return out.str();
}

// The times within which a clip's keyframes count (its source range); none for a track.
struct KeyRange {
    // The defaults span the full 64-bit range, so clamping to them leaves a time as it is.
    int64_t from = INT64_MIN, to = INT64_MAX;
};

template <typename ItemRecord>
KeyRange ClipRange(const ItemRecord& item)
{
    KeyRange r;
    if (const SubClipRecord* sub = item.GetSubClip())
        if (const ClipRecord* clip = sub->GetClip()) {
            r.from = clip->GetInPoint().GetTicks();
            // std::clamp requires that the upper bound is not below the lower one. An in point of
            // 100 with an out point of 40 therefore gives the range 100 to 100.
            r.to = std::max(r.from, clip->GetOutPoint().GetTicks());
        }
    return r;
}

// "static [time:value ...]" of one parameter element. Keyframe times are clamped to the range (a
// keyframe outside it, the start keyframe's -100 hours among them, acts at its edge); a single
// keyframe holds its value at every time, so its time is left out.
std::string ParamText(const Element* e, ExportProject& project, KeyRange range = {})
{
    // The parameter still gets its numbered line, so a broken reference shows up as a difference.
    if (!e)
        return "(missing)";
    ParamRecord param(e, project);
    std::string out = NormalisedValue(U8(param.GetStartKeyframe().GetValue()));
    const auto& keyframes = param.GetKeyframes();
    for (const KeyframeRecord& k : keyframes) {
        // In a range of 100 to 200, keyframes at 50, 150 and 250 are written at 100, 150 and 200.
        const int64_t t = std::clamp(k.GetTime(), range.from, range.to);
        out += " " + (keyframes.size() == 1 ? std::string("*") : std::to_string(t)) + ":" +
               NormalisedValue(U8(k.GetValue()));
    }
    return out;
}

// The index is part of the line, so two parameters that swap places count as a difference even if
// the component holds the same values.
void ParamLines(const std::vector<const Element*>& params, ExportProject& project, KeyRange range,
                std::vector<std::string>& lines)
{
    for (size_t i = 0; i < params.size(); ++i)
        lines.push_back("        " + std::to_string(i) + " " + ParamText(params[i], project, range));
}

// A component reference that leads nowhere is skipped without a line. The item's own clip range
// limits its keyframes, because their times are in the time of the source, not of the sequence.
void ComponentLines(const VideoClipTrackItemRecord& item, ExportProject& project, std::vector<std::string>& lines)
{
    if (const VideoComponentChainRecord* chain = item.GetComponentChain()) {
        for (const Element* e : chain->GetComponents()) {
            if (!e)
                continue;
            VideoFilterComponentRecord component(e, project);
            lines.push_back("      component '" + U8(component.GetMatchName()) + "'");
            ParamLines(component.GetParams(), project, ClipRange(item), lines);
        }
    }
}

// The audio overload has the same shape but needs its own record types. SummariseProject calls
// both by the same name and the item's type picks one.
void ComponentLines(const AudioClipTrackItemRecord& item, ExportProject& project, std::vector<std::string>& lines)
{
    if (const AudioComponentChainRecord* chain = item.GetComponentChain()) {
        for (const Element* e : chain->GetComponents()) {
            if (!e)
                continue;
            AudioFilterComponentRecord component(e, project);
            lines.push_back("      component '" + U8(component.GetMatchName()) + "'");
            ParamLines(component.GetParams(), project, ClipRange(item), lines);
        }
    }
}

// The line grows from left to right, and what follows the times depends on a sub clip being there.
// An item without one ends after its start and end.
template <typename ItemRecord>
std::string ItemLine(const ItemRecord& item, const SummaryOptions& options)
{
    std::ostringstream out;
    out << "    clip ";
    if (options.clipTimes)
        out << item.GetStart() << "-" << item.GetEnd();
    if (const SubClipRecord* sub = item.GetSubClip()) {
        // The raw points are written, not the adjusted ones ClipRange uses, so a negative in point
        // stays visible instead of reading as 0.
        if (const ClipRecord* clip = sub->GetClip())
            out << " in " << (options.inPoints ? clip->GetRawInPoint().GetTicks() : 0) << " out "
                << (options.outPoints ? clip->GetRawOutPoint().GetTicks() : 0)
                << (clip->GetPlayBackwards() ? " backwards" : "");
        if (const ClipRecord* clip = sub->GetClip(); clip && options.speeds) {
            // Normal speed and a hold of 0 are left out, so such lines stay short. A speed of -0.5
            // is written as "-0.500".
            if (clip->GetPlaybackSpeed() != 1.0f)
                out << " speed " << NormalisedValue(std::to_string(clip->GetPlaybackSpeed()));
            if (clip->GetFrameHold() != 0)
                out << " hold " << clip->GetFrameHold();
        }
        if (options.clipSources)
            out << " from '" << U8(sub->GetMasterClip()->GetName()) << "'";
        // Each channel's media file and its channel there.
        if (const AudioClipRecord* audio = sub->GetAudioClip(); audio && options.audioTracks)
            for (const auto& content : audio->GetSecondaryContents()) {
                // A channel whose source is missing or is a sequence has no media path and gets
                // "?", but its channel index is still written.
                const auto* media = dynamic_cast<const MediaSource*>(content->GetSource());
                out << " [" << (media ? U8(media->GetMedia().GetMediaPath()) : std::string("?")) << ":"
                    << content->GetChannelIndex() << "]";
            }
    }
    return out.str();
}

// Audio transitions add no details; the empty overload lets one TransitionLines template serve
// both kinds.
std::string TransitionDetails(const AudioTransitionRecord&) { return {}; }
// A reversed transition in direction 2 from 0 to 1 reads " direction 2 reversed level
// 0.000-1.000".
std::string TransitionDetails(const VideoTransitionRecord& t)
{
    return " direction " + std::to_string(t.GetDirection()) + (t.GetReverse() ? " reversed" : "") + " level " +
           NormalisedValue(std::to_string(t.GetStartPercent())) + "-" + NormalisedValue(std::to_string(t.GetEndPercent()));
}

// Transitions are taken from the head of an item only, each written after the item it leads into.
template <typename ItemRecord>
void TransitionLines(const ItemRecord& item, std::vector<std::string>& lines)
{
    if (const auto* head = item.GetHeadTransition())
        lines.push_back("    transition '" + U8(head->GetMatchName()) + "' " + std::to_string(head->GetStart()) + "-" +
                        std::to_string(head->GetEnd()) + TransitionDetails(*head));
}

} // namespace

std::string NormalisedValue(const std::string& text)
{
    // The text is cut at each ":" and the pieces are treated one by one: "0.5:0.25" becomes
    // "0.500:0.250", and "true" stays as it is.
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t colon = text.find(':', from);
        const std::string piece = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        char* end = nullptr;
        const double v = std::strtod(piece.c_str(), &end);
        // strtod alone accepts too much: blanks in front, exponents, hex and words such as "inf".
        // The check of the characters keeps those as text, and the test of end rejects a piece
        // with something left over, such as "1-2".
        if (!piece.empty() && end && *end == '\0' && std::isfinite(v) && piece.find_first_not_of("+-.0123456789") == std::string::npos) {
            char number[64];
            std::snprintf(number, sizeof number, "%.3f", v);
            // A tiny negative such as -0.0001 rounds to "-0.000", which would differ from a plain
            // zero.
            out += std::string(number) == "-0.000" ? "0.000" : number;
        } else {
            out += piece;
        }
        // The test comes after the piece is written, so the last piece is kept, even an empty one
        // after a closing ":".
        if (colon == std::string::npos)
            return out;
        out += ":";
        from = colon + 1;
    }
}

std::vector<std::string> SummariseProject(const std::filesystem::path& path, const SummaryOptions& options)
{
    std::unique_ptr<XmlUtils::Document> doc;
    // A failed parse gives a line of its own, so it can't pass for a project that is merely empty.
    if (!XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(path.string()), doc))
        return {"unreadable project " + path.string()};
    ExportProject project(*doc, nullptr);
    std::vector<std::string> masters;
    for (const auto& [id, e] : project.ObjectsInKeyOrder(u"MasterClip")) {
        MasterClipRecord master(e, project);
        master.ResolveElements(project);
        masters.push_back(MasterClipLine(project, master, options));
    }
    // The masters arrive in the order of their ids' text. Sorting the finished lines makes the
    // order depend on their content instead.
    std::sort(masters.begin(), masters.end());

    std::vector<std::pair<std::string, std::vector<std::string>>> sequences;
    for (const auto& [id, e] : project.ObjectsInKeyOrder(u"Sequence")) {
        SequenceRecord sequence(e, project);
        std::vector<std::string> lines;
        const std::string name = U8(sequence.GetName());
        // A sequence listed by name keeps its heading, so its presence is still compared, but none
        // of its content is read.
        if (std::find(options.sequencesByName.begin(), options.sequencesByName.end(), name) !=
            options.sequencesByName.end()) {
            sequences.emplace_back("sequence '" + name + "'", std::move(lines));
            continue;
        }
        TrackGroupRecord video(sequence.GetVideoTrackGroup(), project);
        lines.push_back("  rate " + std::to_string(video.GetFrameRate()));
        // Collects the latest end of the items read, for the marker test further down. With
        // audioTracks off the audio items are not visited, and the video items alone decide it.
        int64_t end = 0;
        for (const Element* t : video.GetTracks()) {
            VideoTrackRecord track(t, project);
            lines.push_back("  video '" + U8(track.GetName()) + "'");
            for (const Element* i : track.GetTrackItems()) {
                VideoClipTrackItemRecord item(i, project);
                end = std::max(end, item.GetEnd());
                lines.push_back(ItemLine(item, options));
                if (options.effects)
                    ComponentLines(item, project, lines);
                if (options.transitions)
                    TransitionLines(item, lines);
            }
        }
        TrackGroupRecord audio(sequence.GetAudioTrackGroup(), project);
        for (const Element* t : audio.GetTracks()) {
            if (!options.audioTracks)
                break;
            AudioTrackRecord track(t, project);
            lines.push_back("  audio '" + U8(track.GetName()) + "' type " + std::to_string(track.GetChannelType()));
            if (options.effects) {
                const AudioComponentChainRecord* chain = track.GetComponentChain();
                // The track's volume is taken as the first parameter of the first component in its
                // chain. An empty chain or an unresolved first component gives no volume line.
                if (chain && !chain->GetComponents().empty() && chain->GetComponents().front()) {
                    AudioComponentParamsRecord volume(chain->GetComponents().front(), project);
                    // No range is passed for volume and pan: they belong to the track, so their
                    // times are not limited to one clip.
                    if (!volume.GetParams().empty())
                        lines.push_back("      volume " + ParamText(volume.GetParams().front(), project));
                }
                if (const PanProcessorRecord* pan = track.GetPanProcessor(); pan && pan->GetParam())
                    lines.push_back("      pan " + ParamText(pan->GetParam()->GetElement(), project));
            }
            for (const Element* i : track.GetTrackItems()) {
                AudioClipTrackItemRecord item(i, project);
                end = std::max(end, item.GetEnd());
                lines.push_back(ItemLine(item, options));
                if (options.effects)
                    ComponentLines(item, project, lines);
                if (options.transitions)
                    TransitionLines(item, lines);
            }
        }
        if (options.markers && sequence.GetMarkers()) {
            for (const Text& m : sequence.GetMarkers()->GetMarkerIDs()) {
                MarkerRecord marker(project.FindObject(m), project);
                // The end itself counts as past: with the last item ending at 500, a marker at 500
                // is dropped and one at 499 is kept.
                if (!options.markersPastEnd && marker.GetTime() >= end)
                    continue;
                lines.push_back("  marker '" + U8(marker.GetName()) + "' " + std::to_string(marker.GetTime()) + " '" +
                                U8(marker.GetComments()) + "'");
            }
        }
        sequences.emplace_back("sequence '" + U8(sequence.GetName()) + "'", std::move(lines));
    }
    // Only the names are compared. Sequences with the same name keep the order in which they were
    // read, and each keeps its own lines because they are sorted as pairs.
    std::stable_sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out = masters;
    for (auto& [name, lines] : sequences) {
        out.push_back(name);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

// The names come in key order, unsorted, and a name that two nesting sequences share is listed
// twice. An unreadable file gives an empty list, the same as a project without nesting.
std::vector<std::string> NestingSequences(const std::filesystem::path& path)
{
    std::unique_ptr<XmlUtils::Document> doc;
    if (!XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(path.string()), doc))
        return {};
    ExportProject project(*doc, nullptr);
    std::vector<std::string> out;
    for (const auto& [id, e] : project.ObjectsInKeyOrder(u"Sequence")) {
        SequenceRecord sequence(e, project);
        bool nests = false;
        // Both groups are searched, since a nested sequence may appear on audio tracks alone.
        for (const Element* g : {sequence.GetVideoTrackGroup(), sequence.GetAudioTrackGroup()}) {
            TrackGroupRecord group(g, project);
            for (const Element* t : group.GetTracks()) {
                VideoTrackRecord track(t, project); // the clip items of either kind
                for (const Element* i : track.GetTrackItems()) {
                    VideoClipTrackItemRecord item(i, project);
                    const SubClipRecord* sub = item.GetSubClip();
                    // The clip item leads to its sub clip and on to the master clip, whose sources
                    // tell whether it plays a sequence. Once one is found the flag stays true, so
                    // a sequence is named once however many it nests.
                    nests = nests || (sub && sub->GetMasterClip() && sub->GetMasterClip()->HasSequenceSource());
                }
            }
        }
        if (nests)
            out.push_back(U8(sequence.GetName()));
    }
    return out;
}

} // namespace ExportTest
