// One sequence with several audio and video tracks, written through the object writers the way
// the sequence import writes it, then read back by position as the export reads it.
#include "Import/Sequence/AudioClipTrackItem.h"
#include "Import/Sequence/AudioClipTrackObject.h"
#include "Import/Objects/MediaSourceObject.h"
#include "Import/Objects/AudioSettingsObject.h"
#include "Import/Objects/AudioStreamObject.h"
#include "Import/Sequence/AudioTrackGroupObject.h"
#include "Import/Sequence/VideoClipTrackItem.h"
#include "Import/Sequence/VideoClipTrackObject.h"
#include "Import/Objects/VideoSettingsObject.h"
#include "Import/Objects/VideoStreamObject.h"
#include "Import/Sequence/VideoTrackGroupObject.h"
#include "Import/Sequence/VideoTransitionObject.h"
#include "Model/AAFTrack.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"
#include "import/Objects/ImportObjectsFixture.h"
#include "import/Objects/ModelBuilders.h"
#include "import/Objects/SequenceChecker.h"

using namespace ReadBack;

namespace {

// The text form of the start time that WriteSequence gives the first level keyframe; the two must
// stay equal.
constexpr const char* kStart = "-91445760000000000";

// Stands in for an object that the sequence only needs to refer to. It has a header, and so an
// object ID, plus one child element.
struct Placeholder : TessAAFImport::ProjectObject {
    Placeholder(TessAAFImport::ProjectDocument& doc, const char16_t* name) : ProjectObject(doc)
    {
        XmlUtils::Element* e = WriteHeader(doc, name, u"00000000-0000-0000-0000-0000000000aa", u"1");
        XmlUtils::AppendVersionedChild(e, u"ChildClips", u"1");
    }
};

// The checker's own helper sits in an unnamed namespace of another source file and cannot be used
// here. Null gives "<null>", so a failed lookup reads as a plain mismatch.
std::string NameOf(const XmlUtils::Element* e)
{
    return e ? U8(XmlUtils::ToText(e->getNodeName())) : "<null>";
}

// The tracks of the sequence: (start, length) of each clip in edit units.
struct VideoTrackCase {
    // The pairs {0, 50} and {50, 40} are two clips that touch at 50. A clip that starts later than
    // 0, such as {10, 20}, leaves a gap at the head of its track.
    std::vector<std::pair<int64_t, int64_t>> clips;
    // Puts a transition on each cut between neighbouring clips of the track.
    bool transitionBetween;
};
// Input and expected output in one: channelType, channels and clips drive the writing, while
// matchName and panner are only compared after reading back.
struct AudioTrackCase {
    uint32_t channelType;
    // Source channels that each clip of the track plays. Their number is also the number of
    // secondary contents expected in the clip.
    std::vector<uint32_t> channels;
    const char* matchName;
    const char* panner;
    std::vector<std::pair<int64_t, int64_t>> clips;
};

// These tables feed both the writing and the checks, but the totals in the first test are written
// out by hand. Adding a clip, track or transition means changing those too.
const VideoTrackCase kVideoTracks[] = {
    {{{0, 50}, {50, 40}}, true},
    {{{10, 20}}, false},
};
// One track for each channel type, with 1, 2 and 6 channels. The highest channel, 5, has to exist
// in the footage of WriteMasterClip.
const AudioTrackCase kAudioTracks[] = {
    {0, {0}, "Internal Volume Mono", "MonoToStereoPanProcessor", {{0, 50}}},
    {1, {0, 1}, "Internal Volume Stereo", "StereoToStereoPanProcessor", {{0, 30}, {30, 60}}},
    {2, {0, 1, 2, 3, 4, 5}, "Internal Volume 5.1", "S51ToStereoPanProcessor", {{5, 25}}},
};

} // namespace

// Writes the whole project anew before each test, so the tests only read and do not depend on each
// other.
class SequenceStructureTest : public ImportObjectsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because both writers use its importer. The master clip has
        // to be in the importer's map before the sequence is written, as the layers name their
        // media only by mob.
        ImportObjectsTest::SetUp();
        WriteMasterClip();
        WriteSequence();
    }

    void WriteMasterClip()
    {
        // The streams need the footage, the sources need the IDs of the media and streams, and the
        // map entry needs them all, hence this order.
        Placeholder masterClip(*importer, u"MasterClip");
        Placeholder media(*importer, u"Media");
        TessAAF::Footage footage;
        // Six channels cover the widest audio case, which plays channels 0 to 5.
        footage.SetChannelCount(6);
        TessAAFImport::VideoStreamObject video(*importer, footage);
        TessAAFImport::AudioStreamObject audio(*importer, footage);
        TessAAFImport::MediaSourceObject videoSource(*importer, TessAAFImport::kVideoMediaSource, media.GetObjectID(), video.GetObjectID(), 1000,
                                                          kvomediatypes::kTime_Invalid, kvomediatypes::kTime_Invalid);
        TessAAFImport::MediaSourceObject audioSource(*importer, TessAAFImport::kAudioMediaSource, media.GetObjectID(), audio.GetObjectID(), 1000,
                                                          kvomediatypes::kTime_Invalid, kvomediatypes::kTime_Invalid);
        TessAAFImport::MasterClipInfo info;
        info.masterClipID = masterClip.GetObjectID();
        // Kept in the fixture as well, so that the video test can compare it with the media
        // reference of each clip's source.
        info.mediaID = mediaID = media.GetObjectID();
        info.videoStreamID = video.GetObjectID();
        info.audioStreamID = audio.GetObjectID();
        info.videoMediaSourceID = videoSource.GetObjectID();
        info.audioMediaSourceID = audioSource.GetObjectID();
        info.name = u"Master";
        // The key is the same mob that is given to each layer in WriteSequence.
        importer->GetMasterClipMap()[mob] = info;
        // Object IDs are consecutive numbers, so the next object written gets the ID after the
        // audio source: 46 would give 47. This holds only while the audio source is the last
        // object created here.
        firstSequenceObject = std::to_string(std::stoi(U8(audioSource.GetObjectID())) + 1);
    }

    void WriteSequence()
    {
        // The order of these four objects and the sequence element fixes their object IDs, and the
        // first test compares it name by name. They stay alive to the end of the method because
        // tracks are added to the groups below.
        TessAAFImport::AudioTrackGroupObject audioGroup(*importer);
        TessAAFImport::VideoTrackGroupObject videoGroup(*importer, composition);
        TessAAFImport::AudioSettingsObject audioSettings(*importer, composition);
        TessAAFImport::VideoSettingsObject videoSettings(*importer, composition);
        // Must be set before the call below, which takes the group IDs from these members and not
        // as arguments.
        audioGroupID = audioGroup.GetObjectID();
        videoGroupID = videoGroup.GetObjectID();
        WriteSequenceElement(audioSettings.GetObjectID(), videoSettings.GetObjectID());

        uint32_t t = 0;
        for (const VideoTrackCase& c : kVideoTracks) {
            TessAAFImport::VideoClipTrackObject track(*importer, t);
            // Carries the transition written after one clip to the head of the next. It is
            // declared inside the track loop, so it starts empty for each track and the first clip
            // gets no head transition.
            Text transitionID;
            for (size_t i = 0; i < c.clips.size(); ++i) {
                std::unique_ptr<TessAAF::Layer> layer(Build::Layer(c.clips[i].first, c.clips[i].second, mob));
                // Only the very first video item gets an opacity keyframe. The video test expects
                // it there and no keyframes on the others.
                if (t == 0 && i == 0)
                    layer->GetOpacityKeyframes()->AddKeyframe(new Keyframe(u"50.000000", u"", 0));
                TessAAFImport::VideoClipTrackItem item(*importer, t, *layer, composition);
                // The track keeps its children and its clip items in separate lists. Both calls
                // are needed, or the item would be missing from one of the two that are read back.
                track.AddChild(item.GetObjectID());
                track.AddClipItem(item.GetObjectID());
                if (!transitionID.empty())
                    item.SetHeadTransition(transitionID);
                // The last clip has no neighbour to blend into, and the bound also keeps c.clips[i
                // + 1] in range.
                if (c.transitionBetween && i + 1 < c.clips.size()) {
                    TessAAF::Transition transition;
                    // Centres the transition on the cut. With the second clip at 50 it runs from
                    // 45 to 55, and the cut point of 5 falls on 50.
                    transition.SetStart(c.clips[i + 1].first - 5);
                    transition.SetLength(10);
                    transition.SetCutPoint(5);
                    transition.SetTrackIndex(t);
                    transition.SetMatchName(u"QRVX Cross Dissolve");
                    transition.SetDisplayName(u"Cross Dissolve");
                    transition.SetHasIncomingClip(true);
                    transition.SetHasOutgoingClip(true);
                    TessAAFImport::VideoTransitionObject object(*importer, composition, transition);
                    transitionID = object.GetObjectID();
                    // Written before the next clip item, so the ID is ready when that item sets
                    // its head transition. Like an item, it goes into two lists of the track.
                    track.AddChild(transitionID);
                    track.AddTransitionItem(transitionID);
                }
            }
            videoGroup.AddChild(track.GetObjectID());
            // The checker requires the group's children and its tracks to be the same list, so
            // both calls must be made in the same order.
            videoGroup.AddTrack(track.GetObjectID());
            videoTrackIDs.push_back(track.GetObjectID());
            ++t;
        }

        uint32_t a = 0;
        for (const AudioTrackCase& c : kAudioTracks) {
            // Declared before the track object that is given its address, so it is destroyed after
            // it.
            AAF::Track aafTrack;
            TessAAFImport::AudioClipTrackObject track(*importer, composition, a, c.channelType, &aafTrack);
            for (const auto& [start, length] : c.clips) {
                std::unique_ptr<TessAAF::Layer> layer(Build::Layer(start, length, mob, c.channelType, c.channels));
                // Selects the first of the two clips on the stereo track. Its neighbour and the
                // clips on the other tracks have no level keyframes, so both outcomes are covered.
                if (a == 1 && start == 0) {
                    // Gain as the audio effect mapping leaves it: a constant at the start time,
                    // then timed keyframes.
                    layer->GetLevelKeyframes()->AddKeyframe(new Keyframe(u"0.250000", u"", -91445760000000000LL));
                    layer->GetLevelKeyframes()->AddKeyframe(new Keyframe(u"0.400000", u"", 8475667200LL));
                }
                TessAAFImport::AudioClipTrackItem item(*importer, a, *layer, composition);
                track.AddChild(item.GetObjectID());
                track.AddClipItem(item.GetObjectID());
            }
            audioGroup.AddChild(track.GetObjectID());
            audioGroup.AddTrack(track.GetObjectID());
            // A track is registered three times: as a child, as a track and as a source of the mix
            // track's inlet. The read-back compares all three.
            audioGroup.AddInletSource(track.GetObjectID());
            audioTrackIDs.push_back(track.GetObjectID());
            ++a;
        }
    }

    // The "Sequence" element's references to the groups and settings, as the sequence object
    // writes them.
    void WriteSequenceElement(const Text& audioSettings, const Text& videoSettings)
    {
        // Only the header and the references below are needed, so a bare ProjectObject with
        // inherited constructors is enough to give the sequence an object ID.
        struct SequencePlaceholder : TessAAFImport::ProjectObject {
            using ProjectObject::ProjectObject;
        } sequence(*importer);
        XmlUtils::Element* e = sequence.WriteHeader(*importer, u"Sequence", u"6a15d903-8739-11d5-af2d-9b7855ad8974", u"7");
        XmlUtils::Element* groups = XmlUtils::AppendVersionedChild(e, u"TrackGroups", u"1");
        // The pair type is spelled out because a loop over a braced list cannot deduce it from
        // nested braces. The type strings must match the constants in the checker, which finds
        // each group by them.
        for (const auto& [type, id] : {std::pair<const char16_t*, Text>{u"228cda18-3625-4d2d-951e-348879e4ed93", videoGroupID},
                                       std::pair<const char16_t*, Text>{u"80b8e3d5-6dca-4195-aefb-cb5f407ab009", audioGroupID}}) {
            XmlUtils::Element* g = XmlUtils::AppendVersionedChild(groups, u"TrackGroup", u"1");
            XmlUtils::SetIndexAttribute(groups, g);
            XmlUtils::AppendChild(g, u"First", type);
            XmlUtils::AppendObjectRef(g, u"Second", id);
        }
        XmlUtils::AppendObjectRef(e, u"AudioSettings", audioSettings);
        XmlUtils::AppendObjectRef(e, u"VideoSettings", videoSettings);
    }

    // Shared by the map entry and all layers, so every clip resolves to the one master clip.
    const MobID mob = Build::Mob(1);
    Text mediaID;
    Text audioGroupID;
    Text videoGroupID;
    // In the order of kVideoTracks, so an index into one is valid for the other. The same goes for
    // audioTrackIDs and kAudioTracks.
    std::vector<Text> videoTrackIDs;
    std::vector<Text> audioTrackIDs;
    // Kept as std::string so that it compares directly with WrittenObject::id.
    std::string firstSequenceObject;
};

TEST_F(SequenceStructureTest, ObjectIDsIndexesAndReferences)
{
    // General faults of the document come first, then those of the sequence layout. Comparing with
    // an empty vector makes a failure print the fault lines themselves.
    EXPECT_EQ(StructureFaults(*importer), std::vector<std::string>{});
    SequenceCounts counts;
    EXPECT_EQ(SequenceStructureFaults(*importer, &counts), std::vector<std::string>{});
    // The counts show that the checker really reached everything, since an empty fault list alone
    // could mean that nothing was found. Video has 2 + 1 clips, audio has 1 + 2 + 1, and the only
    // cut with a transition is on the first video track.
    EXPECT_EQ(counts.sequences, 1);
    EXPECT_EQ(counts.videoTracks, 2);
    EXPECT_EQ(counts.audioTracks, 3);
    EXPECT_EQ(counts.videoItems, 3);
    EXPECT_EQ(counts.audioItems, 4);
    EXPECT_EQ(counts.transitions, 1);
    const std::vector<WrittenObject> written = WrittenObjects(*importer);
    // IDs must run without gaps in the order of writing: the first object has 41, the thirteenth
    // 53. The assertion stops at the first break because each later ID would be off as well.
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i].id, std::to_string(41 + i)) << written[i].name;
    // The sequence's objects start with the audio track group and its mix track.
    std::vector<std::string> head;
    // Stays true once the first sequence object is met, so the 13 names collected are consecutive.
    bool started = false;
    for (const WrittenObject& o : written) {
        started = started || o.id == firstSequenceObject;
        if (started && head.size() < 13)
            head.push_back(o.name);
    }
    // Nine objects come from the audio group, then the video group, both settings and the
    // sequence. "Mute" is written before "Volume" although the fader lists "Volume" first: the
    // order of objects and the order of references are separate things.
    EXPECT_EQ(head, (std::vector<std::string>{"AudioTrackGroup", "AudioComponentChain", "AudioFader",
                                              "AudioComponentParam_Mute", "AudioComponentParam_Volume", "AudioMeter",
                                              "DefaultPanProcessor", "AudioTrackInlet", "AudioMixTrack",
                                              "VideoTrackGroup", "AudioSettings", "VideoSettings", "Sequence"}));
}

TEST_F(SequenceStructureTest, VideoTracksReadBack)
{
    XmlUtils::Element* group = Object(videoGroupID);
    // Compares element pointers, which proves that the references lead to the tracks written, in
    // the order they were added.
    EXPECT_EQ(FollowList(*importer, group, "TrackGroup/Tracks"),
              (std::vector<XmlUtils::Element*>{Object(videoTrackIDs[0]), Object(videoTrackIDs[1])}));
    // The value is the duration of one frame and not a number of frames per second.
    EXPECT_EQ(TextAt(group, "TrackGroup/FrameRate"), "8475667200");
    for (size_t t = 0; t < std::size(kVideoTracks); ++t) {
        SCOPED_TRACE("video track " + std::to_string(t));
        const VideoTrackCase& c = kVideoTracks[t];
        XmlUtils::Element* track = Object(videoTrackIDs[t]);
        // The ID counts from 1 and the index from 0, so the first track has ID 1 and index 0.
        EXPECT_EQ(TextAt(track, "ClipTrack/Track/ID"), std::to_string(t + 1));
        EXPECT_EQ(TextAt(track, "ClipTrack/Track/Index"), std::to_string(t));
        std::vector<XmlUtils::Element*> items = FollowList(*importer, track, "ClipTrack/ClipItems/TrackItems");
        std::vector<XmlUtils::Element*> transitions = FollowList(*importer, track, "ClipTrack/TransitionItems/TrackItems");
        // Has to stop the test on a difference, because the loop below uses the item number as an
        // index into c.clips.
        ASSERT_EQ(items.size(), c.clips.size());
        EXPECT_EQ(transitions.size(), c.transitionBetween ? 1u : 0u);
        // The first track has two items and one transition, so three children. Video tracks have
        // no panner or chain among them, unlike audio tracks.
        EXPECT_EQ(FollowList(*importer, track, "ClipTrack/Track/Node/Children").size(), items.size() + transitions.size());
        for (size_t i = 0; i < items.size(); ++i) {
            XmlUtils::Element* item = items[i];
            ASSERT_EQ(NameOf(item), "VideoClipTrackItem");
            EXPECT_EQ(Attr(item, u"Version"), "4");
            EXPECT_EQ(Child(item, "ID"), nullptr);
            EXPECT_EQ(TextAt(item, "FrameRect"), "0,0,720,480");
            EXPECT_EQ(TextAt(item, "PixelAspectRatio"), "10,11");
            EXPECT_EQ(TextAt(item, "ClipTrackItem/TrackItem/TrackIndex"), std::to_string(t));
            // The table holds edit units and the document holds ticks, so the expected start is
            // converted at 30000/1001 units per second.
            EXPECT_EQ(TextAt(item, "ClipTrackItem/TrackItem/Start"),
                      std::to_string(UnitsToTicks(c.clips[i].first, Rational{30000, 1001})));
            XmlUtils::Element* chain = Follow(*importer, item, "ClipTrackItem/ComponentOwner/Components");
            ASSERT_EQ(NameOf(chain), "VideoComponentChain");
            EXPECT_EQ(TextAt(chain, "ComponentChain/NextComponentID"), "3");
            std::vector<XmlUtils::Element*> components = FollowList(*importer, chain, "ComponentChain/Components");
            // Exactly two, as no filters are imported here. It also guards the indexed reads that
            // follow.
            ASSERT_EQ(components.size(), 2u);
            EXPECT_EQ(TextAt(components[0], "MatchName"), "ZJ.QRVX Opacity");
            EXPECT_EQ(TextAt(components[1], "MatchName"), "ZJ.QRVX Motion");
            // The fourth parameter has no name, which reads back as "<no text>". It still takes up
            // a place, so the ones after it keep their positions.
            EXPECT_EQ(ParamNames(*importer, components[1], "Component"),
                      (std::vector<std::string>{"Position", "Scale", "Scale Width", "<no text>", "Rotation",
                                                "Anchor Point"}));
            // at() throws on an empty list, which fails the test instead of reading out of range.
            XmlUtils::Element* opacity = FollowList(*importer, components[0], "Component/Params").at(0);
            const auto opacityKeys = Keyframes(TextAt(opacity, "Keyframes"));
            if (t == 0 && i == 0)
                EXPECT_EQ(opacityKeys, (std::vector<std::pair<std::string, std::string>>{{"0", "50.000000"}}));
            else
                EXPECT_TRUE(opacityKeys.empty());
            XmlUtils::Element* subClip = Follow(*importer, item, "ClipTrackItem/SubClip");
            XmlUtils::Element* clip = Follow(*importer, subClip, "Clip");
            ASSERT_EQ(NameOf(clip), "VideoClip");
            EXPECT_EQ(TextAt(clip, "FrameHold"), "0");
            XmlUtils::Element* source = Follow(*importer, clip, "Clip/Source");
            ASSERT_EQ(NameOf(source), "VideoMediaSource");
            // Compares the reference attribute itself with the ID saved while writing, without
            // following it to the placeholder media.
            EXPECT_EQ(Attr(Child(source, "MediaSource/Media"), u"ObjectRef"), U8(mediaID));
            EXPECT_EQ(NameOf(Follow(*importer, source, "VideoStream")), "VideoStream");
        }
        if (c.transitionBetween) {
            XmlUtils::Element* transition = transitions[0];
            ASSERT_EQ(NameOf(transition), "VideoTransitionTrackItem");
            EXPECT_EQ(TextAt(transition, "TransitionTrackItem/MatchName"), "QRVX Cross Dissolve");
            EXPECT_EQ(TextAt(transition, "TransitionTrackItem/HasIncomingClip"), "true");
            EXPECT_EQ(TextAt(transition, "TransitionTrackItem/TrackItem/TrackIndex"), std::to_string(t));
            // Found from the following item's head, as the export finds it.
            EXPECT_EQ(Follow(*importer, items[1], "ClipTrackItem/HeadTransition"), transition);
        }
    }
}

TEST_F(SequenceStructureTest, AudioTracksReadBack)
{
    XmlUtils::Element* group = Object(audioGroupID);
    std::vector<XmlUtils::Element*> tracks = FollowList(*importer, group, "TrackGroup/Tracks");
    // Stops on a difference because the loop below pairs each track with the table entry at the
    // same index.
    ASSERT_EQ(tracks.size(), std::size(kAudioTracks));
    std::vector<XmlUtils::Element*> children = FollowList(*importer, group, "TrackGroup/Node/Children");
    // The mix track takes the first place in front of the three tracks, so four children are
    // expected. The assertion also guards children[0].
    ASSERT_EQ(children.size(), tracks.size() + 1);
    EXPECT_EQ(children[0], Follow(*importer, group, "MasterTrack"));
    XmlUtils::Element* inlet = Follow(*importer, children[0], "Inlet");
    EXPECT_EQ(FollowList(*importer, inlet, "Sources"), tracks);

    for (size_t a = 0; a < tracks.size(); ++a) {
        const AudioTrackCase& c = kAudioTracks[a];
        SCOPED_TRACE(c.matchName);
        XmlUtils::Element* track = tracks[a];
        // Shows that the tracks come back in the order they were written, so table entry a does
        // belong to this track.
        EXPECT_EQ(track, Object(audioTrackIDs[a]));
        EXPECT_EQ(TextAt(track, "AudioTrack/ChannelType"), std::to_string(c.channelType));
        EXPECT_EQ(NameOf(Follow(*importer, track, "AudioTrack/Panner")), c.panner);
        XmlUtils::Element* trackChain = Follow(*importer, track, "AudioTrack/ComponentOwner/Components");
        EXPECT_EQ(NameOf(FollowList(*importer, trackChain, "ComponentChain/Components").at(0)), "AudioFader");
        std::vector<XmlUtils::Element*> items = FollowList(*importer, track, "ClipTrack/ClipItems/TrackItems");
        ASSERT_EQ(items.size(), c.clips.size());
        // Track children: panner, chain, then the items.
        std::vector<XmlUtils::Element*> trackChildren = FollowList(*importer, track, "ClipTrack/Track/Node/Children");
        // The stereo track has two clips and so four children, with its items at places 2 and 3.
        ASSERT_EQ(trackChildren.size(), items.size() + 2);
        for (size_t i = 0; i < items.size(); ++i) {
            XmlUtils::Element* item = items[i];
            EXPECT_EQ(trackChildren[2 + i], item);
            ASSERT_EQ(NameOf(item), "AudioClipTrackItem");
            EXPECT_EQ(Attr(item, u"Version"), "3");
            EXPECT_EQ(TextAt(item, "ID").size(), 36u);
            XmlUtils::Element* chain = Follow(*importer, item, "ClipTrackItem/ComponentOwner/Components");
            ASSERT_EQ(NameOf(chain), "AudioComponentChain");
            EXPECT_EQ(TextAt(chain, "ComponentChain/NextComponentID"), "2");
            EXPECT_EQ(TextAt(chain, "ChannelType"), std::to_string(c.channelType));
            std::vector<XmlUtils::Element*> components = FollowList(*importer, chain, "ComponentChain/Components");
            ASSERT_EQ(components.size(), 1u);
            XmlUtils::Element* filter = components[0];
            ASSERT_EQ(NameOf(filter), "AudioFilterComponent");
            EXPECT_EQ(TextAt(filter, "FilterMatchName"), c.matchName);
            EXPECT_EQ(TextAt(filter, "AudioComponent/Component/DisplayName"), "Volume");
            EXPECT_EQ(ParamNames(*importer, filter, "AudioComponent/Component"),
                      (std::vector<std::string>{"Bypass", "Level"}));
            // "Level" is the second parameter, after "Bypass", as the line above has just checked.
            XmlUtils::Element* level = FollowList(*importer, filter, "AudioComponent/Component/Params").at(1);
            // The same clip that was given two level keyframes in WriteSequence. Both come back in
            // order, the start keyframe repeats the value of the first one, and the level counts
            // as varying in time.
            if (a == 1 && i == 0) {
                EXPECT_EQ(Keyframes(TextAt(level, "Keyframes")),
                          (std::vector<std::pair<std::string, std::string>>{{kStart, "0.250000"},
                                                                            {"8475667200", "0.400000"}}));
                EXPECT_EQ(Keyframes(TextAt(level, "StartKeyframe")).at(0).second, "0.250000");
                EXPECT_EQ(TextAt(level, "IsTimeVarying"), "true");
            } else {
                EXPECT_EQ(TextAt(level, "Keyframes"), "");
                // Without keyframes the level still has a start keyframe, with the value 0.5, and
                // does not count as varying in time.
                EXPECT_EQ(Keyframes(TextAt(level, "StartKeyframe")).at(0).second, "0.5");
                EXPECT_EQ(TextAt(level, "IsTimeVarying"), "false");
            }
            XmlUtils::Element* clip = Follow(*importer, Follow(*importer, item, "ClipTrackItem/SubClip"), "Clip");
            ASSERT_EQ(NameOf(clip), "AudioClip");
            EXPECT_EQ(TextAt(clip, "MonoAsStereo"), "false");
            XmlUtils::Element* source = Follow(*importer, clip, "Clip/Source");
            ASSERT_EQ(NameOf(source), "AudioMediaSource");
            std::vector<XmlUtils::Element*> contents = FollowList(*importer, clip, "SecondaryContents");
            // One secondary content for each channel in the table: 1, 2 or 6.
            ASSERT_EQ(contents.size(), c.channels.size());
            for (size_t k = 0; k < contents.size(); ++k) {
                EXPECT_EQ(TextAt(contents[k], "ChannelIndex"), std::to_string(c.channels[k]));
                // Stricter than the checker, which also accepts other media sources after the
                // first channel. All channels here come from one master clip, so each must use the
                // clip's own source.
                EXPECT_EQ(Follow(*importer, contents[k], "Content"), source);
            }
            // Must equal the first channel the clip plays, which is 0 in each of the three cases.
            EXPECT_EQ(TextAt(clip, "SecondaryIndex"), std::to_string(c.channels.front()));
        }
    }
}
