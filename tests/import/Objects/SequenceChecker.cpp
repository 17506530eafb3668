/*
 * Follows the object references of a written project from each sequence down to the sources of its
 * clips, and collects departures from the expected layout as text instead of stopping at the first
 * one. SequenceStructureFaults makes one Checker, which goes from the sequence to its track
 * groups, then to tracks, items, component chains and clips. Most steps guard the next: a wrong or
 * absent element is recorded and what hangs below it is skipped. The steps share the fault list,
 * the counts and a location prefix, which the track loops extend and then restore. Counts rise
 * only for elements that were recognised by name, so a caller can tell a full pass from one that
 * found nothing to check.
 */
#include "import/Objects/SequenceChecker.h"

#include <functional>

#include "ProjectXml/XmlUtils.h"
#include "import/Objects/ReadBack.h"

namespace ReadBack {

namespace {

// Compared as exact text with the "First" value of a track group entry, so case and hyphens
// matter.
constexpr char kVideoType[] = "228cda18-3625-4d2d-951e-348879e4ed93";
constexpr char kAudioType[] = "80b8e3d5-6dca-4195-aefb-cb5f407ab009";

// Null becomes "<null>", which no expected name equals. A reference that did not resolve therefore
// turns into an ordinary mismatch message, not a crash.
std::string NameOf(const XmlUtils::Element* e)
{
    return e ? U8(XmlUtils::ToText(e->getNodeName())) : "<null>";
}

// Holds references only: the document, the fault list and the counts belong to the caller and must
// outlive the checker.
struct Checker {
    TessAAFImport::ProjectDocument& doc;
    std::vector<std::string>& faults;
    SequenceCounts& counts;
    // Prefix of each fault line, such as "Sequence 53 audio track 1". CheckSequence sets it
    // afresh, and the track loops append to it and put it back.
    std::string where;

    // Hands the condition back so that a caller can record a fault and leave in one statement. It
    // never throws or stops the run by itself.
    bool Expect(bool ok, const std::string& what)
    {
        if (!ok)
            faults.push_back(where + ": " + what);
        return ok;
    }
    // A true result also means that e is not null, which is why callers use it as the guard before
    // they read below the element.
    bool ExpectName(const XmlUtils::Element* e, const std::string& name, const std::string& what)
    {
        return Expect(NameOf(e) == name, what + " is " + NameOf(e) + ", not " + name);
    }
    bool ExpectText(const XmlUtils::Element* e, const std::string& path, const std::string& value)
    {
        // TextAt answers "<missing>" or "<no text>" when there is nothing to read, so an absent
        // element fails the comparison and shows up as such in the message.
        const std::string found = TextAt(e, path);
        return Expect(found == value, path + " is \"" + found + "\", not \"" + value + "\"");
    }
    // The order of the names counts as well as the names, because parameters are read by position.
    // A fader with its two parameters swapped gives "AudioFader parameters [Mute][Volume]".
    void ExpectParams(const XmlUtils::Element* component, const std::string& level, const std::vector<std::string>& names)
    {
        const std::vector<std::string> found = ParamNames(doc, component, level);
        std::string list;
        for (const std::string& n : found)
            list += "[" + n + "]";
        Expect(found == names, NameOf(component) + " parameters " + list);
    }
    void ExpectKeyframes(const XmlUtils::Element* param)
    {
        // Either child may be absent or without text, and that is not a fault here. Other text
        // must split into entries with a time made of digits and minus signs and a value that is
        // not empty: "-91445760000000000" passes as a time, "0.5" fails on its point.
        for (const char* child : {"Keyframes", "StartKeyframe"}) {
            const std::string text = TextAt(param, child);
            if (text == "<missing>" || text == "<no text>")
                continue;
            for (const auto& [time, value] : Keyframes(text))
                Expect(!time.empty() && time.find_first_not_of("-0123456789") == std::string::npos && !value.empty(),
                       std::string(child) + " entry \"" + time + "," + value + "\"");
        }
    }

    void CheckSequence(XmlUtils::Element* sequence)
    {
        ++counts.sequences;
        where = "Sequence " + Attr(sequence, u"ObjectID");
        // Both stay null unless an entry of the matching type is found. The name checks below then
        // report a missing group, so a sequence needs an audio and a video group even if one has
        // no tracks.
        XmlUtils::Element* videoGroup = nullptr;
        XmlUtils::Element* audioGroup = nullptr;
        XmlUtils::Element* groups = Child(sequence, "TrackGroups");
        // Groups are told apart by their type and not by their place in the list. An entry of
        // another type is passed over, and of two entries with the same type the later one counts.
        for (XmlUtils::Element* g = groups ? groups->getFirstElementChild() : nullptr; g; g = g->getNextElementSibling()) {
            const std::string type = TextAt(g, "First");
            if (type == kVideoType)
                videoGroup = Follow(doc, g, "Second");
            else if (type == kAudioType)
                audioGroup = Follow(doc, g, "Second");
        }
        if (ExpectName(videoGroup, "VideoTrackGroup", "video track group"))
            CheckVideoGroup(videoGroup);
        if (ExpectName(audioGroup, "AudioTrackGroup", "audio track group"))
            CheckAudioGroup(audioGroup);
        ExpectName(Follow(doc, sequence, "AudioSettings"), "AudioSettings", "audio settings");
        ExpectName(Follow(doc, sequence, "VideoSettings"), "VideoSettings", "video settings");
    }

    // Serves the mix track and the clip tracks alike, as both keep a fader followed by a meter
    // under the same path.
    void CheckTrackChain(XmlUtils::Element* owner)
    {
        XmlUtils::Element* chain = Follow(doc, owner, "AudioTrack/ComponentOwner/Components");
        if (!ExpectName(chain, "AudioComponentChain", "track chain"))
            return;
        // The next ID is one above the number of components: two components here give 3, and the
        // single filter of an audio clip chain gives 2.
        ExpectText(chain, "ComponentChain/NextComponentID", "3");
        std::vector<XmlUtils::Element*> components = FollowList(doc, chain, "ComponentChain/Components");
        // Has to come before the two indexed reads below, which rely on there being exactly two
        // components.
        if (!Expect(components.size() == 2, "track chain of " + std::to_string(components.size()) + " components"))
            return;
        if (ExpectName(components[0], "AudioFader", "first track component"))
            ExpectParams(components[0], "AudioComponent/Component", {"Volume", "Mute"});
        ExpectName(components[1], "AudioMeter", "second track component");
    }

    void CheckAudioGroup(XmlUtils::Element* group)
    {
        XmlUtils::Element* mix = Follow(doc, group, "MasterTrack");
        if (ExpectName(mix, "AudioMixTrack", "master track")) {
            CheckTrackChain(mix);
            ExpectName(Follow(doc, mix, "AudioTrack/Panner"), "DefaultPanProcessor", "mix track panner");
        }
        std::vector<XmlUtils::Element*> tracks = FollowList(doc, group, "TrackGroup/Tracks");
        // A missing mix track was already reported above. The inlet then stays null and is
        // reported too, while the tracks themselves are still checked.
        XmlUtils::Element* inlet = mix ? Follow(doc, mix, "Inlet") : nullptr;
        if (ExpectName(inlet, "AudioTrackInlet", "mix track inlet"))
            Expect(FollowList(doc, inlet, "Sources") == tracks, "inlet sources differ from the group's tracks");
        std::vector<XmlUtils::Element*> children = FollowList(doc, group, "TrackGroup/Node/Children");
        // The mix track comes first among the children, though it is not in the track list. Three
        // tracks therefore need four children. The test for empty must stay in front of the read
        // of the first child.
        Expect(!children.empty() && children[0] == mix && children.size() == tracks.size() + 1,
               "audio group children are not the mix track and the tracks");
        for (size_t a = 0; a < tracks.size(); ++a) {
            // The prefix is restored here and not in CheckAudioTrack, so the early returns in
            // there cannot leave a stale track number in later messages.
            const std::string outer = where;
            where += " audio track " + std::to_string(a);
            CheckAudioTrack(tracks[a], a);
            where = outer;
        }
    }

    void CheckAudioTrack(XmlUtils::Element* track, size_t index)
    {
        if (!ExpectName(track, "AudioClipTrack", "track"))
            return;
        ++counts.audioTracks;
        ExpectText(track, "ClipTrack/Track/Index", std::to_string(index));
        const std::string type = TextAt(track, "AudioTrack/ChannelType");
        static const char* kPanners[] = {"MonoToStereoPanProcessor", "StereoToStereoPanProcessor", "S51ToStereoPanProcessor"};
        static const char* kFilters[] = {"Internal Volume Mono", "Internal Volume Stereo", "Internal Volume 5.1"};
        // Must precede the conversion and the table lookups: std::stoi would throw on "<missing>",
        // and another number would index past the three entries of kPanners and kFilters.
        if (!Expect(type == "0" || type == "1" || type == "2", "channel type " + type))
            return;
        const int t = std::stoi(type);
        XmlUtils::Element* panner = Follow(doc, track, "AudioTrack/Panner");
        if (ExpectName(panner, kPanners[t], "panner"))
            ExpectParams(panner, "PanProcessor/AudioComponent/Component", {t == 1 ? "Balance" : "Pan"});
        CheckTrackChain(track);
        for (XmlUtils::Element* item : FollowList(doc, track, "ClipTrack/ClipItems/TrackItems")) {
            if (!ExpectName(item, "AudioClipTrackItem", "clip item"))
                continue;
            ++counts.audioItems;
            // Only the length is tested. 36 is the length of a GUID written with hyphens, and
            // "<missing>" with its 9 characters fails.
            Expect(TextAt(item, "ID").size() == 36, "audio item without its own ID");
            if (!Child(item, "ClipTrackItem/ComponentOwner"))
                continue;  // offline: no clip, chain or sub-clip
            XmlUtils::Element* chain = Follow(doc, item, "ClipTrackItem/ComponentOwner/Components");
            if (!ExpectName(chain, "AudioComponentChain", "clip chain"))
                continue;
            ExpectText(chain, "ComponentChain/NextComponentID", "2");
            // The clip chain must repeat the channel type of its track, and the filter name below
            // is picked by that same type.
            ExpectText(chain, "ChannelType", type);
            std::vector<XmlUtils::Element*> components = FollowList(doc, chain, "ComponentChain/Components");
            // The && keeps components[0] from being read unless there is exactly one component.
            if (Expect(components.size() == 1, "clip chain of " + std::to_string(components.size()) + " components") &&
                ExpectName(components[0], "AudioFilterComponent", "clip component")) {
                ExpectText(components[0], "FilterMatchName", kFilters[t]);
                ExpectParams(components[0], "AudioComponent/Component", {"Bypass", "Level"});
                for (XmlUtils::Element* p : FollowList(doc, components[0], "AudioComponent/Component/Params"))
                    ExpectKeyframes(p);
            }
            XmlUtils::Element* clip = Follow(doc, Follow(doc, item, "ClipTrackItem/SubClip"), "Clip");
            if (!ExpectName(clip, "AudioClip", "sub-clip's clip"))
                continue;
            XmlUtils::Element* source = Follow(doc, clip, "Clip/Source");
            const std::string sourceName = NameOf(source);
            // A clip plays either media or another sequence, and the rule for its channels below
            // depends on which.
            Expect(sourceName == "AudioMediaSource" || sourceName == "AudioSequenceSource", "clip source " + sourceName);
            std::vector<XmlUtils::Element*> contents = FollowList(doc, clip, "SecondaryContents");
            Expect(!contents.empty(), "audio clip without channels");
            // The first channel plays the clip's source; a clip whose channels come from several
            // media plays each other channel from a media source of its own.
            for (size_t i = 0; i < contents.size(); ++i) {
                // An entry with another name leaves content null, so it is reported by the check
                // below instead of being followed.
                XmlUtils::Element* content = NameOf(contents[i]) == "SecondaryContent" ? Follow(doc, contents[i], "Content") : nullptr;
                // Channel 0 must point to the source element itself. Channel 1 may use a different
                // AudioMediaSource, but only if the clip's own source is one too; all channels of
                // an AudioSequenceSource clip share that source.
                const bool own = content == source ||
                                 (i > 0 && sourceName == "AudioMediaSource" && NameOf(content) == "AudioMediaSource");
                Expect(own, "secondary content not on the clip's source");
            }
        }
    }

    void CheckVideoGroup(XmlUtils::Element* group)
    {
        std::vector<XmlUtils::Element*> tracks = FollowList(doc, group, "TrackGroup/Tracks");
        // Unlike the audio group there is no mix track in front, so the two lists must be equal.
        Expect(FollowList(doc, group, "TrackGroup/Node/Children") == tracks, "video group children are not its tracks");
        const std::string rate = TextAt(group, "TrackGroup/FrameRate");
        // Rules out a single wrong value and does not check that the rate is the right one.
        Expect(rate != "5292000", "video group at an audio sample duration");
        for (size_t v = 0; v < tracks.size(); ++v) {
            const std::string outer = where;
            where += " video track " + std::to_string(v);
            CheckVideoTrack(tracks[v], v);
            where = outer;
        }
    }

    void CheckVideoTrack(XmlUtils::Element* track, size_t index)
    {
        if (!ExpectName(track, "VideoClipTrack", "track"))
            return;
        ++counts.videoTracks;
        ExpectText(track, "ClipTrack/Track/Index", std::to_string(index));
        for (XmlUtils::Element* transition : FollowList(doc, track, "ClipTrack/TransitionItems/TrackItems")) {
            if (!ExpectName(transition, "VideoTransitionTrackItem", "transition item"))
                continue;
            ++counts.transitions;
            // The track index is stored in the transition as well as in the track, so both copies
            // are compared with the position in the group.
            ExpectText(transition, "TransitionTrackItem/TrackItem/Type", "2");
            ExpectText(transition, "TransitionTrackItem/TrackItem/TrackIndex", std::to_string(index));
        }
        for (XmlUtils::Element* item : FollowList(doc, track, "ClipTrack/ClipItems/TrackItems")) {
            if (!ExpectName(item, "VideoClipTrackItem", "clip item"))
                continue;
            ++counts.videoItems;
            // The opposite of the audio items, which must have an ID.
            Expect(!Child(item, "ID"), "video item with an ID");
            // Either end may be without a transition, but a reference that is present has to lead
            // to a transition item.
            for (const char* end : {"ClipTrackItem/HeadTransition", "ClipTrackItem/TailTransition"})
                if (Child(item, end))
                    ExpectName(Follow(doc, item, end), "VideoTransitionTrackItem", end);
            // As for audio, an item without this element has no chain or clip to follow, and that
            // is not a fault.
            if (!Child(item, "ClipTrackItem/ComponentOwner"))
                continue;
            XmlUtils::Element* chain = Follow(doc, item, "ClipTrackItem/ComponentOwner/Components");
            if (!ExpectName(chain, "VideoComponentChain", "clip chain"))
                continue;
            std::vector<XmlUtils::Element*> components = FollowList(doc, chain, "ComponentChain/Components");
            // Opacity and motion hold the first two places, and imported filters follow them. The
            // chain is left here if either is missing, because the checks below index both.
            if (!Expect(components.size() >= 2, "video chain without opacity and motion"))
                continue;
            // One filter after opacity and motion makes three components, so the next ID is 4.
            ExpectText(chain, "ComponentChain/NextComponentID", std::to_string(components.size() + 1));
            ExpectText(components[0], "MatchName", "ZJ.QRVX Opacity");
            ExpectParams(components[0], "Component", {"Opacity"});
            ExpectText(components[1], "MatchName", "ZJ.QRVX Motion");
            const std::vector<std::string> motion = ParamNames(doc, components[1], "Component");
            // The size is tested first so that the indexed reads stay in range. The second name
            // has two accepted forms, and the fourth parameter is left out of the comparison
            // because it may have no name.
            Expect(motion.size() == 6 && motion[0] == "Position" && (motion[1] == "Scale" || motion[1] == "Scale Height") &&
                       motion[2] == "Scale Width" && motion[4] == "Rotation" && motion[5] == "Anchor Point",
                   "motion parameters out of order");
            for (size_t k = 0; k < components.size(); ++k) {
                if (k >= 2) {
                    ++counts.importedFilters;
                    // The expected ID is the same for each imported filter, whatever its place in
                    // the chain.
                    ExpectText(components[k], "Component/ID", "3");
                }
                for (XmlUtils::Element* p : FollowList(doc, components[k], "Component/Params"))
                    ExpectKeyframes(p);
            }
            XmlUtils::Element* clip = Follow(doc, Follow(doc, item, "ClipTrackItem/SubClip"), "Clip");
            if (ExpectName(clip, "VideoClip", "sub-clip's clip")) {
                const std::string source = NameOf(Follow(doc, clip, "Clip/Source"));
                Expect(source == "VideoMediaSource" || source == "VideoSequenceSource", "clip source " + source);
            }
        }
    }
};

} // namespace

// An empty result also comes from a document without sequences, so callers should look at the
// counts too. These are added to and not reset, so pass a fresh SequenceCounts. Without one, a
// local takes its place and is dropped.
std::vector<std::string> SequenceStructureFaults(TessAAFImport::ProjectDocument& doc, SequenceCounts* counts)
{
    std::vector<std::string> faults;
    SequenceCounts local;
    Checker checker{doc, faults, counts ? *counts : local, ""};
    // Looks only at direct children of the root, which must exist.
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling())
        if (NameOf(e) == "Sequence")
            checker.CheckSequence(e);
    return faults;
}

} // namespace ReadBack
