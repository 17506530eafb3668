/*
 * Builds a project as one flat list of XML elements that point to each other by id instead of
 * being nested. The Add methods draw ids from a running counter, append finished elements to the
 * shared body text and return the id of the outermost object, which the caller passes to later
 * calls. Media and streams lead to sources, sources to clips, and clips to a master clip, whose
 * source ids are kept so that track items can pick from them. A master clip therefore has to be
 * added before the sequence whose items use it, and so do transitions and ready-made component
 * chains. Xml() wraps whatever has been collected so far.
 */
#include "export/ProjectBuilder.h"

namespace ExportTest {
namespace {

// Names, ids and values go in unescaped here and in Val, so a caller's text must already be valid
// as XML content.
std::string Ref(const std::string& name, const std::string& id) { return "<" + name + " ObjectRef=\"" + id + "\"/>"; }
std::string Val(const std::string& name, const std::string& v) { return "<" + name + ">" + v + "</" + name + ">"; }
std::string Val(const std::string& name, int64_t v) { return Val(name, std::to_string(v)); }

} // namespace

// The ids 2 and 4 are fixed and cannot clash with generated ones, because the counter starts at
// 41.
ProjectBuilder::ProjectBuilder(int64_t frameTicks)
{
    if (frameTicks == 0)
        return;
    mBody += "<ProjectSettings ObjectID=\"2\">" + Ref("VideoSettings", "4") + "</ProjectSettings>";
    mBody += "<VideoSettings ObjectID=\"4\">" + Val("FrameRate", frameTicks) + "</VideoSettings>";
}

// The body arrives as finished text, so elements it refers to may already stand in mBody. Document
// order is thus not id order: a Media that took id 41 is written after its VideoStream 42.
// References have to be resolved by id, not by position.
std::string ProjectBuilder::Element(const std::string& name, const std::string& id, const std::string& body)
{
    mBody += "<" + name + " ObjectID=\"" + id + "\">" + body + "</" + name + ">\n";
    return id;
}

// The two stream ids are results and also tell the caller which streams exist: an empty string
// means none was written. With forceMonoAudio the video is left out and an audio stream with
// ChannelType 0 is written even if audioChannelType is -1. The path argument is used in place of
// m.path.
std::string ProjectBuilder::AddMedia(const Media& m, bool forceMonoAudio, const std::string& path,
                                     std::string& videoStream, std::string& audioStream)
{
    const std::string id = Next();
    std::string body = Val("Start", m.start) + Val("FilePath", path);
    // Cleared first because AddMasterClip passes the same strings again for each channel file, and
    // an old id would look like a new stream.
    videoStream.clear();
    audioStream.clear();
    if (m.video && !forceMonoAudio) {
        videoStream = Next();
        body += Ref("VideoStream", videoStream);
        Element("VideoStream", videoStream,
                Val("Duration", m.duration) + Val("FrameRate", m.frameTicks) +
                    (m.frameRect.empty() ? "" : Val("FrameRect", m.frameRect)) + Val("RemovePulldown", "0") +
                    (m.still ? Val("IsStill", "true") : ""));
    }
    if (m.audioChannelType >= 0 || forceMonoAudio) {
        audioStream = Next();
        body += Ref("AudioStream", audioStream);
        Element("AudioStream", audioStream,
                Val("Duration", m.duration) + Val("FrameRate", m.sampleTicks) +
                    Val("ChannelType", forceMonoAudio ? 0 : m.audioChannelType));
    }
    return Element("Media", id, body);
}

// With the default MasterClip and the counter at 41, the ids are Media 41, VideoStream 42,
// VideoMediaSource 43, VideoClip 44 and MasterClip 45. Having no audio stream, it gets no audio
// source or audio clip.
std::string ProjectBuilder::AddMasterClip(const MasterClip& c)
{
    Kept kept;
    std::string videoStream, audioStream;
    const std::string media = AddMedia(c.media, false, c.media.path, videoStream, audioStream);
    // The same boundaries go into every source of this master clip, including those of the channel
    // files.
    const std::string content = "<Content>" + Val("EndBoundary", c.endBoundary) + Val("StartBoundary", c.startBoundary) +
                                "</Content>";
    std::string clips;
    // Writes one clip over a source and adds its reference to the master clip's list, so the order
    // of calls is the order in Clips: video, the media's own audio, then the channel files.
    auto clip = [&](const std::string& kind, const std::string& source, int64_t in, int64_t out) {
        const std::string id = Next();
        std::string extra = kind == "AudioClip" ? Val("MonoAsStereo", c.monoAsStereo ? "true" : "false") : "";
        Element(kind, id,
                "<Clip>" + Ref("Source", source) + Val("InPoint", in) + Val("OutPoint", out) +
                    Val("PlaybackSpeed", "1.000000") + "</Clip>" + extra);
        clips += Ref("Clip", id);
    };
    if (!videoStream.empty()) {
        kept.videoSource = Next();
        Element("VideoMediaSource", kept.videoSource, "<MediaSource>" + Ref("Media", media) + content + "</MediaSource>");
        clip("VideoClip", kept.videoSource, c.videoIn, c.videoOut);
    }
    if (!audioStream.empty()) {
        kept.audioSource = Next();
        Element("AudioMediaSource", kept.audioSource, "<MediaSource>" + Ref("Media", media) + content + "</MediaSource>");
        // The media's own audio takes index 0 of audioSources when it exists. Two channel files
        // then sit at 1 and 2; without own audio they sit at 0 and 1. Item::audioSource and
        // Item::channelSources count in this list.
        kept.audioSources.push_back(kept.audioSource);
        clip("AudioClip", kept.audioSource, kUnset, kUnset);
    }
    for (const std::string& file : c.channelFiles) {
        // A channel file shares the duration, start and sample rate of the main media; only its
        // path differs.
        Media mono = c.media;
        mono.video = false;
        const std::string channelMedia = AddMedia(mono, true, file, videoStream, audioStream);
        const std::string source = Next();
        Element("AudioMediaSource", source, "<MediaSource>" + Ref("Media", channelMedia) + content + "</MediaSource>");
        kept.audioSources.push_back(source);
        // Without own audio, the first channel file becomes the default that items fall back to.
        if (kept.audioSource.empty())
            kept.audioSource = source;
        clip("AudioClip", source, kUnset, kUnset);
    }
    std::string logging;
    // Format 0 is a real value and gets logging info; only negative values leave it out.
    if (c.timecodeFormat >= 0) {
        logging = Next();
        Element("ClipLoggingInfo", logging, Val("TimecodeFormat", c.timecodeFormat) + Val("TapeName", ""));
    }
    kept.id = Next();
    Element("MasterClip", kept.id,
            Val("Name", c.name) + "<Clips>" + clips + "</Clips>" + (logging.empty() ? "" : Ref("LoggingInfo", logging)));
    // From here on AddItem can find the master clip by its id.
    mKept.push_back(kept);
    return kept.id;
}

// The sequence id is written without a lookup, so an id from ReserveID works before the sequence
// itself is added. audioSources stays empty, which makes audio items use audioSource whatever
// index they ask for.
std::string ProjectBuilder::AddSequenceClip(const std::string& sequenceID, const std::string& name)
{
    Kept kept;
    kept.sequence = true;
    kept.videoSource = Next();
    Element("VideoSequenceSource", kept.videoSource,
            "<SequenceSource>" + Ref("Sequence", sequenceID) + "</SequenceSource>" + Val("OriginalDuration", 0));
    kept.audioSource = Next();
    Element("AudioSequenceSource", kept.audioSource,
            "<SequenceSource>" + Ref("Sequence", sequenceID) + "</SequenceSource>" + Val("OriginalDuration", 0));
    const std::string videoClip = Next();
    Element("VideoClip", videoClip, "<Clip>" + Ref("Source", kept.videoSource) + "</Clip>");
    const std::string audioClip = Next();
    Element("AudioClip", audioClip, "<Clip>" + Ref("Source", kept.audioSource) + "</Clip>");
    kept.id = Next();
    Element("MasterClip", kept.id, Val("Name", name) + "<Clips>" + Ref("Clip", videoClip) + Ref("Clip", audioClip) + "</Clips>");
    mKept.push_back(kept);
    return kept.id;
}

// The value text is placed in the second field of a keyframe record; the remaining fields are the
// same for each record. Keyframes at 100 with "5" and 200 with "6" become
// "100,5,0,0,...;200,6,0,0,...;" in the order given, without sorting. The Keyframes element is
// left out when there are none, but StartKeyframe is always written.
std::string ProjectBuilder::AddParam(const Param& param)
{
    auto piece = [](int64_t time, const std::string& value) {
        return std::to_string(time) + "," + value + ",0,0,0.000000,0.166667,0.000000,0.166667;";
    };
    std::string keyframes;
    for (const auto& [time, value] : param.keyframes)
        keyframes += piece(time, value);
    return Element("VideoComponentParam", Next(),
                   Val("StartKeyframe", piece(-91445760000000000LL, param.value)) +
                       (keyframes.empty() ? "" : Val("Keyframes", keyframes)));
}

// Parameters are written before their component and components before the chain, each level
// collecting the references of the one below in the given order. Audio components need an extra
// AudioComponent wrapper and name their filter in FilterMatchName instead of MatchName.
std::string ProjectBuilder::AddChain(const std::vector<Component>& components, bool audio)
{
    std::string refs;
    for (const Component& c : components) {
        std::string params;
        for (const Param& p : c.params)
            params += Ref("Param", AddParam(p));
        const std::string id = Next();
        if (audio)
            Element("AudioFilterComponent", id,
                    "<AudioComponent><Component><Params>" + params + "</Params></Component></AudioComponent>" +
                        Val("FilterMatchName", c.matchName));
        else
            Element("VideoFilterComponent", id,
                    "<Component><Params>" + params + "</Params></Component>" + Val("MatchName", c.matchName));
        refs += Ref("Component", id);
    }
    return Element(audio ? "AudioComponentChain" : "VideoComponentChain", Next(),
                   "<ComponentChain><Components>" + refs + "</Components></ComponentChain>");
}

// The returned id goes into Item::head or Item::tail, so the transition is added before the
// sequence that holds the item. Audio transitions carry only the match name, the clip flags and
// the times.
std::string ProjectBuilder::AddTransition(const Transition& t)
{
    // Spells the flags out, since a bool handed straight to Val would pick the integer overload
    // and come out as 1 or 0.
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    std::string body = "<TransitionTrackItem>" + Val("MatchName", t.matchName) + Val("HasIncomingClip", flag(t.incoming)) +
                       Val("HasOutgoingClip", flag(t.outgoing)) + "<TrackItem>" + Val("End", t.end) +
                       Val("Start", t.start) + "</TrackItem></TransitionTrackItem>";
    if (!t.audio)
        body += Val("StartPercent", std::to_string(t.startPercent)) + Val("EndPercent", std::to_string(t.endPercent)) +
                Val("Reverse", flag(t.reverse)) + Val("BorderWidth", std::to_string(t.borderWidth)) +
                Val("BorderColor", t.borderColor) + Val("AntiAliasQuality", t.antiAliasQuality) +
                Val("Direction", t.direction);
    return Element(t.audio ? "AudioTransitionTrackItem" : "VideoTransitionTrackItem", Next(), body);
}

// Returns null for an id that no master clip has, the empty one included. The pointer leads into
// mKept and is invalid once another master clip is added; AddItem adds none while it holds it.
const ProjectBuilder::Kept* ProjectBuilder::Find(const std::string& id) const
{
    for (const Kept& k : mKept)
        if (k.id == id)
            return &k;
    return nullptr;
}

// Writes clip, SubClip, chain and track item from the inside out. With noSubClip the item has no
// source at all, and its channels, speed, marks, markers and frame hold are not used.
std::string ProjectBuilder::AddItem(const Item& item, bool audio, int trackIndex)
{
    const Kept* kept = Find(item.masterClip);
    std::string subClip;
    if (!item.noSubClip) {
        // An unknown master clip does not stop the item: it gets the id 404 as its source, and the
        // SubClip still names the master clip id as given.
        std::string source = kept ? (audio ? kept->audioSource : kept->videoSource) : "404";
        // An index past the end of the list keeps the default audio source chosen above.
        if (kept && audio && item.audioSource < kept->audioSources.size())
            source = kept->audioSources[item.audioSource];
        const std::string clip = Next();
        std::string contents;
        // Each channel starts from the item's source and changes it only if channelSources has a
        // valid entry at the same position. With channels {0, 1} and channelSources {1}, the first
        // channel plays audioSources[1] and the second falls back to the item's source.
        for (size_t k = 0; k < item.channels.size(); ++k) {
            std::string content = source;
            if (kept && k < item.channelSources.size() && item.channelSources[k] < kept->audioSources.size())
                content = kept->audioSources[item.channelSources[k]];
            const std::string sc = Next();
            Element("SecondaryContent", sc, Ref("Content", content) + Val("ChannelIndex", item.channels[k]));
            contents += Ref("SecondaryContentItem", sc);
        }
        std::string markers;
        if (!item.clipMarkers.empty()) {
            std::string entries;
            // The time is written twice, in the Marker object and as the First key of the list
            // entry that refers to it.
            for (const auto& [name, time] : item.clipMarkers) {
                const std::string m = Next();
                Element("Marker", m, Val("Name", name) + Val("Time", time));
                entries += "<Marker>" + Val("First", time) + Ref("Second", m) + "</Marker>";
            }
            const std::string list = Next();
            Element("Markers", list, "<Markers>" + entries + "</Markers>");
            markers = "<MarkerOwner>" + Ref("Markers", list) + "</MarkerOwner>";
        }
        // Playing backwards is a separate flag; the speed is written as given, with six decimals,
        // so 1 becomes 1.000000. A frameHold of 0 writes no element.
        Element(audio ? "AudioClip" : "VideoClip", clip,
                "<Clip>" + Ref("Source", source) + Val("InPoint", item.in) + Val("OutPoint", item.out) +
                    Val("PlaybackSpeed", std::to_string(item.speed)) +
                    (item.backwards ? Val("PlayBackwards", "true") : "") + markers + "</Clip>" +
                    (contents.empty() ? "" : "<SecondaryContents>" + contents + "</SecondaryContents>") +
                    (item.frameHold ? Val("FrameHold", item.frameHold) : ""));
        subClip = Next();
        // The SubClip's own id is part of its name, which keeps names distinct between items.
        Element("SubClip", subClip, Ref("Clip", clip) + Val("Name", "Sub " + subClip) + Ref("MasterClip", item.masterClip));
    }
    // Components given with the item win over a chain id in item.components. If both are empty,
    // the item has no ComponentOwner.
    const std::string chain = item.chain.empty() ? item.components : AddChain(item.chain, audio);
    const std::string id = Next();
    return Element(audio ? "AudioClipTrackItem" : "VideoClipTrackItem", id,
                   "<ClipTrackItem>" + (subClip.empty() ? "" : Ref("SubClip", subClip)) +
                       (chain.empty() ? "" : "<ComponentOwner>" + Ref("Components", chain) + "</ComponentOwner>") +
                       (item.head.empty() ? "" : Ref("HeadTransition", item.head)) +
                       (item.tail.empty() ? "" : Ref("TailTransition", item.tail)) + "<TrackItem>" +
                       Val("End", item.end) + Val("Start", item.start) + Val("TrackIndex", trackIndex) +
                       "</TrackItem></ClipTrackItem>");
}

// An empty sequence without an id of its own, with the counter at 41, gives video group 41, audio
// group 42, Markers 43 and Sequence 44.
std::string ProjectBuilder::AddSequence(const Sequence& s)
{
    // Writes all tracks of one kind and then their group, and returns the group's id. Track
    // indices start at 0 in both groups, and items carry the index of their track.
    auto group = [&](const std::vector<Track>& tracks, bool audio) {
        std::string refs;
        int index = audio ? 0 : 0;
        for (const Track& t : tracks) {
            std::string items;
            for (const Item& item : t.items)
                items += Ref("TrackItem", AddItem(item, audio, index));
            std::string mixer;
            // Only the first volume entry is used, and video tracks ignore it. The fader is
            // written as a chain with a single component that holds this one parameter.
            if (audio && !t.volume.empty()) {
                const std::string params = Next();
                Element("AudioComponentParams", params,
                        "<AudioComponent><Component><Params>" + Ref("Param", AddParam(t.volume.front())) +
                            "</Params></Component></AudioComponent>");
                const std::string chain = Next();
                Element("AudioComponentChain", chain,
                        "<ComponentChain><Components>" + Ref("Component", params) + "</Components></ComponentChain>");
                mixer += "<ComponentOwner>" + Ref("Components", chain) + "</ComponentOwner>";
            }
            // As with the volume, only the first entry counts. The panner is referenced directly
            // from the track, without a chain.
            if (audio && !t.pan.empty()) {
                const std::string panner = Next();
                Element("MonoToStereoPanProcessor", panner,
                        "<PanProcessor><AudioComponent><Component><Params>" + Ref("Param", AddParam(t.pan.front())) +
                            "</Params></Component></AudioComponent></PanProcessor>");
                mixer += Ref("Panner", panner);
            }
            const std::string track = Next();
            const std::string name = t.name.empty() ? "" : "<Node><Properties>" + Val("MZ.TrackName", t.name) + "</Properties></Node>";
            // On audio tracks the raw audioTrackExtra comes before the generated volume and pan
            // references, and both are written if both are set.
            Element(audio ? "AudioClipTrack" : "VideoClipTrack", track,
                    "<ClipTrack><Track>" + name + Val("Index", index) + "</Track><ClipItems><TrackItems>" + items +
                        "</TrackItems></ClipItems></ClipTrack>" +
                        (audio ? "<AudioTrack>" + Val("ChannelType", t.channelType) + t.audioTrackExtra + mixer +
                                     "</AudioTrack>"
                               : ""));
            refs += Ref("Track", track);
            ++index;
        }
        const std::string id = Next();
        // The audio group is always given the 48k rate, whatever sampleTicks the media use; the
        // video rate comes from the sequence and is left out when it is 0.
        return Element(audio ? "AudioTrackGroup" : "VideoTrackGroup", id,
                       "<TrackGroup><Tracks>" + refs + "</Tracks>" +
                           (audio ? Val("FrameRate", kSample48k)
                                  : s.frameTicks ? Val("FrameRate", s.frameTicks) : std::string()) +
                           "</TrackGroup>");
    };
    // Two separate statements fix the order, so video objects get lower ids than audio ones.
    // Inside a single concatenation the order of the calls would be unspecified.
    const std::string video = group(s.video, false);
    const std::string audio = group(s.audio, true);
    std::string markerEntries;
    for (const auto& [name, time] : s.markers) {
        const std::string m = Next();
        Element("Marker", m, Val("Name", name) + Val("Time", time) + Val("Comments", "c " + name));
        markerEntries += "<Marker>" + Val("First", time) + Ref("Second", m) + "</Marker>";
    }
    // Written even without markers, because the sequence always refers to a Markers object.
    const std::string markers = Next();
    Element("Markers", markers, "<Markers>" + markerEntries + "</Markers>");
    // A reserved id closes the loop for nested sequences: ReserveID gives "41", AddSequenceClip
    // refers to "41", and the sequence added later with id "41" is what that reference finds. The
    // counter does not move for it here.
    const std::string id = s.id.empty() ? Next() : s.id;
    return Element("Sequence", id,
                   Val("Name", s.name) +
                       (s.noProperties ? "" : "<Node><Properties>" + s.properties + "</Properties></Node>") +
                       "<MarkerOwner>" + Ref("Markers", markers) + "</MarkerOwner><TrackGroups>" +
                       "<TrackGroup>" + Ref("Second", video) + "</TrackGroup><TrackGroup>" + Ref("Second", audio) +
                       "</TrackGroup></TrackGroups>");
}

// Leaves the collected body unchanged, so it can be called repeatedly and objects may still be
// added afterwards.
std::string ProjectBuilder::Xml() const { return "<TessaronProject Version=\"1\">\n" + mBody + "</TessaronProject>\n"; }

} // namespace ExportTest
