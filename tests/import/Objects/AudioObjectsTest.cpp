/*
 * Builds audio clip tracks, an audio track group and audio streams on the fixture's importer, then
 * reads the resulting XML back by following object references. Constructing an object writes its
 * elements into the importer's document, so a track must have its end position and effects before
 * the object is made. ReadTrackChain collects the fader, meter and pan elements that the track
 * tests then check. The table-driven tests call Reset for each case, because ids and written
 * objects would otherwise carry over from the last one.
 */
#include <functional>

#include "Import/Sequence/AudioClipTrackObject.h"
#include "Import/Objects/AudioStreamObject.h"
#include "Import/Sequence/AudioTrackGroupObject.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFTrack.h"
#include "Model/TessAAFFootage.h"
#include "Model/EffectDefinitions.h"
#include "import/Objects/ImportObjectsFixture.h"
#include "import/Objects/ModelBuilders.h"

using namespace ReadBack;

namespace {

// Text here, since Keyframes gives times as strings. A start keyframe is expected at this time
// even when the timed keyframes of its parameter begin at 0.
constexpr const char* kStart = "-91445760000000000";

// The fader, meter and pan parameter of an audio clip track, found as the export finds them.
struct TrackChain {
    // A member stays null when its element is not found, so callers assert on those they need.
    XmlUtils::Element* chain = nullptr;
    XmlUtils::Element* fader = nullptr;
    XmlUtils::Element* meter = nullptr;
    XmlUtils::Element* panner = nullptr;
    XmlUtils::Element* volume = nullptr;
    XmlUtils::Element* pan = nullptr;
};

TrackChain ReadTrackChain(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* track)
{
    TrackChain c;
    c.chain = Follow(doc, track, "AudioTrack/ComponentOwner/Components");
    std::vector<XmlUtils::Element*> components = FollowList(doc, c.chain, "ComponentChain/Components");
    // The two components are told apart only by position, fader first and meter second. With
    // another count both stay null and the callers' assertions fail.
    if (components.size() == 2) {
        c.fader = components[0];
        c.meter = components[1];
    }
    if (c.fader) {
        std::vector<XmlUtils::Element*> params = FollowList(doc, c.fader, "AudioComponent/Component/Params");
        // The fader lists Volume before Mute, although Mute is written first, so the first entry
        // is the volume.
        if (!params.empty())
            c.volume = params[0];
    }
    c.panner = Follow(doc, track, "AudioTrack/Panner");
    std::vector<XmlUtils::Element*> pans = FollowList(doc, c.panner, "PanProcessor/AudioComponent/Component/Params");
    // Stays null for the mix track, whose DefaultPanProcessor has no Params.
    if (!pans.empty())
        c.pan = pans[0];
    return c;
}

// Gives the value of the one start keyframe. A missing, second or wrongly timed keyframe gives a
// marker text, which then shows up in the failed comparison.
std::string StartValue(const XmlUtils::Element* param)
{
    auto keyframes = Keyframes(TextAt(param, "StartKeyframe"));
    return keyframes.size() == 1 && keyframes[0].first == kStart ? keyframes[0].second : "<bad start keyframe>";
}

} // namespace

// One audio clip track per channel type: its pan processor, meter and chain, in the order the
// root receives them and as the export reads them back.
TEST_F(ImportObjectsTest, AudioClipTrackPerChannelType)
{
    struct Case {
        uint32_t channelType;
        const char* panner;
        const char* panParam;
        const char* input;
        const char* output;
        const char* numChannels;
    };
    // The input channel type repeats the track's own type, and the output is 1 in the three cases.
    // Types 0, 1 and 2 go with 1, 2 and 6 channels in the meter.
    const Case cases[] = {
        {0, "MonoToStereoPanProcessor", "Pan", "0", "1", "1"},
        {1, "StereoToStereoPanProcessor", "Balance", "1", "1", "2"},
        {2, "S51ToStereoPanProcessor", "Pan", "2", "1", "6"},
    };
    AAF::Track track;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panner);
        Reset();
        TessAAFImport::AudioClipTrackObject object(*importer, composition, 0, c.channelType, &track);
        std::vector<std::string> names;
        for (const WrittenObject& o : WrittenObjects(*importer))
            names.push_back(o.name);
        const std::vector<std::string> expected = {"AudioClipTrack", c.panner, "AudioComponentParam",
                                                   "AudioComponentChain", "AudioFader", "AudioComponentParam_Mute",
                                                   "AudioComponentParam_Volume", "AudioMeter"};
        EXPECT_EQ(names, expected);
        const std::vector<WrittenObject> written = WrittenObjects(*importer);
        // Ids run on from 41 in order of creation: the track has 41, the panner 42, its parameter
        // 43 and the chain 44. An object added in between would shift all later ids.
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].id, std::to_string(41 + i)) << written[i].name;

        XmlUtils::Element* e = Object(object.GetObjectID());
        EXPECT_EQ(Attr(e, u"ClassID"), "097f6203-99ae-11d5-84f2-8cf14bde7040");
        EXPECT_EQ(Attr(e, u"Version"), "4");
        EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"ID", "ClipTrack", "AudioTrack", "RecordChannel"}));
        EXPECT_EQ(TextAt(e, "AudioTrack/ChannelType"), std::to_string(c.channelType));
        EXPECT_EQ(TextAt(e, "AudioTrack/ID"), "b6a869fd-3ca9-4387-a6bb-86d17f02254e");

        TrackChain chain = ReadTrackChain(*importer, e);
        ASSERT_TRUE(chain.fader && chain.meter && chain.panner && chain.pan);
        // The fader has component ID 1 and the meter 2, so the next free one is 3.
        EXPECT_EQ(TextAt(chain.chain, "ComponentChain/NextComponentID"), "3");
        EXPECT_EQ(TextAt(chain.chain, "ChannelType"), std::to_string(c.channelType));
        EXPECT_EQ(ParamNames(*importer, chain.fader, "AudioComponent/Component"),
                  (std::vector<std::string>{"Volume", "Mute"}));
        std::vector<XmlUtils::Element*> faderChildren = FollowList(*importer, chain.fader, "AudioComponent/Component/Node/Children");
        ASSERT_EQ(faderChildren.size(), 2u);
        EXPECT_EQ(TextAt(faderChildren[0], "Name"), "Mute");
        EXPECT_EQ(TextAt(chain.fader, "AudioComponent/Component/ID"), "1");
        EXPECT_EQ(TextAt(chain.meter, "AudioComponent/Component/ID"), "2");
        EXPECT_EQ(TextAt(chain.meter, "NumChannels"), c.numChannels);
        EXPECT_EQ(TextAt(chain.meter, "AudioComponent/ChannelType"), "30212496");
        // The meter has no parameters, so both lists must be absent and not merely empty.
        EXPECT_EQ(Child(chain.meter, "AudioComponent/Component/Params"), nullptr);
        EXPECT_EQ(Child(chain.meter, "AudioComponent/Component/Node/Children"), nullptr);
        EXPECT_EQ(Attr(chain.panner, u"ObjectID"), "42");
        EXPECT_EQ(U8(XmlUtils::ToText(chain.panner->getNodeName())), c.panner);
        EXPECT_EQ(TextAt(chain.panner, "PanProcessor/InputChannelType"), c.input);
        EXPECT_EQ(TextAt(chain.panner, "PanProcessor/OutputChannelType"), c.output);
        // Panner IDs start at 2^32 - 16 and count down: NextPannerID of a new track is 4294967279,
        // one lower. They thus stay apart from the component IDs 1 and 2.
        EXPECT_EQ(TextAt(chain.panner, "PanProcessor/AudioComponent/Component/ID"), "4294967280");
        EXPECT_EQ(TextAt(chain.pan, "Name"), c.panParam);
        std::vector<XmlUtils::Element*> trackChildren = FollowList(*importer, e, "ClipTrack/Track/Node/Children");
        // The panner comes before the chain here; the mix track has them the other way round.
        ASSERT_EQ(trackChildren.size(), 2u);
        EXPECT_EQ(trackChildren[0], chain.panner);
        EXPECT_EQ(trackChildren[1], chain.chain);
        EXPECT_TRUE(StructureFaults(*importer).empty());
    }
}

TEST_F(ImportObjectsTest, AudioClipTrackIndexAndProperties)
{
    AAF::Track track;
    TessAAFImport::AudioClipTrackObject first(*importer, composition, 0, 1, &track);
    TessAAFImport::AudioClipTrackObject second(*importer, composition, 1, 1, &track);
    XmlUtils::Element* a = Object(first.GetObjectID());
    XmlUtils::Element* b = Object(second.GetObjectID());
    EXPECT_EQ(ChildNames(Child(a, "ClipTrack/Track/Node/Properties")),
              (std::vector<std::string>{"MZ.TrackTargeted", "TL.SQTrackExpanded", "audio.mixer.selected.menu.hilite.state",
                                        "TL.SQTrackExpandedHeight", "TL.SQTrackAudioDisplayStyle", "TL.SQTrackShy",
                                        "TL.SQTrackAudioKeyframeStyle"}));
    EXPECT_EQ(TextAt(a, "ClipTrack/Track/Node/Properties/TL.SQTrackExpanded"), "1");
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/Node/Properties/MZ.TrackTargeted"), "<missing>");
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/Node/Properties/TL.SQTrackExpanded"), "0");
    // Index counts from 0 and ID from 1, so index 1 gives ID 2.
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/ID"), "2");
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/Index"), "1");
    EXPECT_EQ(TextAt(b, "ClipTrack/ClipItems/Index"), "1");
    EXPECT_EQ(TextAt(b, "ClipTrack/TransitionItems/Index"), "1");
    EXPECT_EQ(Child(b, "ClipTrack/TransitionItems/TrackItems"), nullptr);
    // Ticks of one sample at 48000 Hz: 5292000 * 48000 = 254016000000 ticks in a second.
    EXPECT_EQ(TextAt(a, "AudioTrack/FrameRate"), "5292000");
    EXPECT_EQ(TextAt(a, "AudioTrack/NextPannerID"), "4294967279");
    // The ID at the top differs between the two objects, while the one under AudioTrack is the
    // same for both.
    EXPECT_NE(TextAt(a, "ID"), TextAt(b, "ID"));
    EXPECT_EQ(TextAt(a, "AudioTrack/ID"), TextAt(b, "AudioTrack/ID"));

    // The children already hold the panner at index 0 and the chain at 1, so this one gets 2. The
    // clip items count on their own and start at 0.
    first.AddChild(u"77");
    first.AddClipItem(u"77");
    EXPECT_EQ(Attr(Child(a, "ClipTrack/Track/Node/Children")->getLastElementChild(), u"Index"), "2");
    EXPECT_EQ(Attr(Child(a, "ClipTrack/ClipItems/TrackItems/TrackItem"), u"Index"), "0");
}

// Track gain: the first Mono Audio Gain effect's Amplitude, a readable constant as the start
// keyframe, a varying one as keyframes at its fractions of the track (as the pan's).
TEST_F(ImportObjectsTest, TrackVolumeFromGainEffects)
{
    // The track ends at 100 frames, so the fraction 1 falls on t100.
    const std::string t0 = std::to_string(0);
    const std::string t100 = std::to_string(100LL * 8475667200LL);
    struct Case {
        const char* what;
        std::function<void(AAF::Track&)> build;
        const char* current;
        // "1.0" is the start value when no constant was read, even beside timed keyframes; a
        // constant that was read replaces it in six decimals.
        const char* start;
        std::vector<std::pair<std::string, std::string>> keyframes;
    };
    const Case cases[] = {
        {"no effects", [](AAF::Track&) {}, "1.000000", "1.0", {}},
        {"constant 1/2",
         [](AAF::Track& t) {
             auto* e = Build::Effect(EffectDefs::kMonoAudioGain);
             Build::ConstantRational(*e, EffectDefs::kAmplitude, 1, 2);
             t.AddEffect(std::unique_ptr<AAF::Effect>(e));
         },
         "0.500000", "0.500000", {}},
        {"varying first, constant later",
         [](AAF::Track& t) {
             auto* v = Build::Effect(EffectDefs::kMonoAudioGain, u"Gain Automation");
             // A point is given as value, then time: 1/1 at fraction 0 and 1/2 at fraction 1. The
             // current value is that of the first readable point, here 1, and the constant effect
             // added below has no influence.
             Build::Varying(*v, EffectDefs::kAmplitude, {{1, 1, 0, 1}, {1, 2, 1, 1}});
             t.AddEffect(std::unique_ptr<AAF::Effect>(v));
             auto* c = Build::Effect(EffectDefs::kMonoAudioGain);
             Build::ConstantRational(*c, EffectDefs::kAmplitude, 1, 2);
             t.AddEffect(std::unique_ptr<AAF::Effect>(c));
         },
         "1.000000", "1.0", {{t0, "1.000000"}, {t100, "0.500000"}}},
        {"varying with an unreadable point",
         [](AAF::Track& t) {
             auto* v = Build::Effect(EffectDefs::kMonoAudioGain);
             // The value 1/0 of the first point cannot be read and is left out. The second gives
             // 3/2 at half of 100 frames, so 1.5 at frame 50, and becomes the current value.
             Build::Varying(*v, EffectDefs::kAmplitude, {{1, 0, 0, 1}, {3, 2, 1, 2}});
             t.AddEffect(std::unique_ptr<AAF::Effect>(v));
         },
         "1.500000", "1.0", {{std::to_string(50LL * 8475667200LL), "1.500000"}}},
        {"zero denominator",
         [](AAF::Track& t) {
             auto* e = Build::Effect(EffectDefs::kMonoAudioGain);
             Build::ConstantRational(*e, EffectDefs::kAmplitude, 1, 0);
             t.AddEffect(std::unique_ptr<AAF::Effect>(e));
         },
         "1.000000", "1.0", {}},
        {"value of four bytes",
         [](AAF::Track& t) {
             auto* e = Build::Effect(EffectDefs::kMonoAudioGain);
             // A rational takes eight bytes, so four count as no value and the default gain
             // remains.
             Build::ConstantBytes(*e, EffectDefs::kAmplitude, {2, 0, 0, 0});
             t.AddEffect(std::unique_ptr<AAF::Effect>(e));
         },
         "1.000000", "1.0", {}},
        {"gain on a pan effect only",
         [](AAF::Track& t) {
             auto* e = Build::Effect(EffectDefs::kMonoAudioPan);
             Build::ConstantRational(*e, EffectDefs::kAmplitude, 1, 2);
             t.AddEffect(std::unique_ptr<AAF::Effect>(e));
         },
         "1.000000", "1.0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AAF::Track track;
        track.SetEndPosition(100 * 8475667200LL); // ticks: 100 frames at 30000/1001
        c.build(track);
        TessAAFImport::AudioClipTrackObject object(*importer, composition, 1, 1, &track);
        TrackChain chain = ReadTrackChain(*importer, Object(object.GetObjectID()));
        ASSERT_NE(chain.volume, nullptr);
        EXPECT_EQ(TextAt(chain.volume, "Name"), "Volume");
        EXPECT_EQ(TextAt(chain.volume, "CurrentValue"), c.current);
        EXPECT_EQ(StartValue(chain.volume), c.start);
        if (c.keyframes.empty())
            EXPECT_EQ(TextAt(chain.volume, "Keyframes"), "<no text>");
        else
            EXPECT_EQ(Keyframes(TextAt(chain.volume, "Keyframes")), c.keyframes);
        EXPECT_EQ(TextAt(chain.volume, "UnitsString"), "dB");
        // Unreadable values are passed over without a log message.
        EXPECT_EQ(Log(), "");
    }
}

// Track pan: every Mono Audio Pan effect adds keyframes; unreadable values are left out.
TEST_F(ImportObjectsTest, TrackPanFromPanEffects)
{
    const std::string t0 = std::to_string(0);
    const std::string t50 = std::to_string(50LL * 8475667200LL);
    struct Case {
        const char* what;
        std::function<void(AAF::Track&)> build;
        std::vector<std::pair<std::string, std::string>> keyframes;
        const char* current;
        const char* varying;
    };
    const Case cases[] = {
        {"no effects", [](AAF::Track&) {}, {}, "0.5", "false"},
        {"constant 1/4",
         [](AAF::Track& t) {
             auto* e = Build::Effect(EffectDefs::kMonoAudioPan);
             // A constant becomes a keyframe at kStart, unlike the volume's, which goes into the
             // start keyframe. It also marks the parameter as time-varying.
             Build::ConstantRational(*e, EffectDefs::kPanValue, 1, 4);
             t.AddEffect(std::unique_ptr<AAF::Effect>(e));
         },
         {{kStart, "0.250000"}}, "0.250000", "true"},
        {"varying over the track, then a constant effect",
         [](AAF::Track& t) {
             auto* v = Build::Effect(EffectDefs::kMonoAudioPan);
             // Value, then time: 0 at fraction 0 and 1 at fraction 1/2, so frames 0 and 50. The
             // constant 3/4 of the next effect is appended after them although kStart is the
             // earliest time, because keyframes follow the order of the effects. The current value
             // is that of the first one written.
             Build::Varying(*v, EffectDefs::kPanValue, {{0, 1, 0, 1}, {1, 1, 1, 2}});
             t.AddEffect(std::unique_ptr<AAF::Effect>(v));
             auto* c = Build::Effect(EffectDefs::kMonoAudioPan);
             Build::ConstantRational(*c, EffectDefs::kPanValue, 3, 4);
             t.AddEffect(std::unique_ptr<AAF::Effect>(c));
         },
         {{t0, "0.000000"}, {t50, "1.000000"}, {kStart, "0.750000"}}, "0.000000", "true"},
        {"unreadable points and a zero denominator",
         [](AAF::Track& t) {
             auto* v = Build::Effect(EffectDefs::kMonoAudioPan);
             // The first point has an unreadable value, 1/0, and the second an unreadable time,
             // 1/0. Only 1/2 at fraction 1/2 is left.
             Build::Varying(*v, EffectDefs::kPanValue, {{1, 0, 0, 1}, {1, 2, 1, 0}, {1, 2, 1, 2}});
             t.AddEffect(std::unique_ptr<AAF::Effect>(v));
             auto* c = Build::Effect(EffectDefs::kMonoAudioPan);
             Build::ConstantRational(*c, EffectDefs::kPanValue, 1, 0);
             t.AddEffect(std::unique_ptr<AAF::Effect>(c));
         },
         {{t50, "0.500000"}}, "0.500000", "true"},
        {"a point beyond the 64-bit range",
         [](AAF::Track& t) {
             // Replaces the end set before build is called. The point at 4 times the end would lie
             // at 1.6e19 ticks, above the signed 64-bit limit of about 9.2e18, so it is dropped
             // and the pan looks as if it had no effects.
             t.SetEndPosition(4000000000000000000LL);
             auto* v = Build::Effect(EffectDefs::kMonoAudioPan);
             Build::Varying(*v, EffectDefs::kPanValue, {{1, 4, 4, 1}});
             t.AddEffect(std::unique_ptr<AAF::Effect>(v));
         },
         {}, "0.5", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AAF::Track track;
        // build runs after this so that a case can set another end, and before the constructor
        // below, which reads the track.
        track.SetEndPosition(100 * 8475667200LL); // ticks: 100 frames at 30000/1001
        c.build(track);
        TessAAFImport::AudioClipTrackObject object(*importer, composition, 0, 0, &track);
        TrackChain chain = ReadTrackChain(*importer, Object(object.GetObjectID()));
        ASSERT_NE(chain.pan, nullptr);
        EXPECT_EQ(Keyframes(TextAt(chain.pan, "Keyframes")), c.keyframes);
        // Even without keyframes the text is not "<no text>", which the volume has in that case.
        EXPECT_NE(TextAt(chain.pan, "Keyframes"), "<no text>");
        EXPECT_EQ(TextAt(chain.pan, "CurrentValue"), c.current);
        EXPECT_EQ(TextAt(chain.pan, "IsTimeVarying"), c.varying);
        EXPECT_EQ(StartValue(chain.pan), "0.5");
    }
}

TEST_F(ImportObjectsTest, AudioTrackGroupMixTrackAndInlet)
{
    TessAAFImport::AudioTrackGroupObject group(*importer);
    std::vector<std::string> names;
    for (const WrittenObject& o : WrittenObjects(*importer))
        names.push_back(o.name);
    // The chain comes before the panner, the reverse of a clip track, and the mix track is written
    // last, after the parts it refers to.
    EXPECT_EQ(names, (std::vector<std::string>{"AudioTrackGroup", "AudioComponentChain", "AudioFader",
                                               "AudioComponentParam_Mute", "AudioComponentParam_Volume", "AudioMeter",
                                               "DefaultPanProcessor", "AudioTrackInlet", "AudioMixTrack"}));
    XmlUtils::Element* g = Object(group.GetObjectID());
    EXPECT_EQ(Attr(g, u"ClassID"), "9b9238b9-53a8-4cc3-b03f-b36246d052e6");
    EXPECT_EQ(TextAt(g, "TrackGroup/NextTrackID"), "");
    EXPECT_EQ(TextAt(g, "TrackGroup/FrameRate"), "5292000");
    XmlUtils::Element* mix = Follow(*importer, g, "MasterTrack");
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(FollowList(*importer, g, "TrackGroup/Node/Children"), std::vector<XmlUtils::Element*>{mix});
    EXPECT_EQ(TextAt(mix, "Track/Index"), "");
    EXPECT_EQ(TextAt(mix, "AudioTrack/NextPannerID"), "");
    EXPECT_EQ(TextAt(mix, "AudioTrack/SubType"), "3");
    // The mix track has the same paths under AudioTrack as a clip track, so the same reader serves
    // both.
    TrackChain chain = ReadTrackChain(*importer, mix);
    ASSERT_NE(chain.volume, nullptr);
    EXPECT_EQ(TextAt(chain.volume, "CurrentValue"), "1.000000");
    EXPECT_EQ(U8(XmlUtils::ToText(chain.panner->getNodeName())), "DefaultPanProcessor");
    EXPECT_EQ(Child(chain.panner, "PanProcessor/AudioComponent/Component/Node/Children"), nullptr);
    EXPECT_EQ(Child(chain.panner, "PanProcessor/AudioComponent/Component/Params"), nullptr);
    std::vector<XmlUtils::Element*> mixChildren = FollowList(*importer, mix, "Track/Node/Children");
    EXPECT_EQ(mixChildren, (std::vector<XmlUtils::Element*>{chain.chain, chain.panner}));

    AAF::Track track;
    std::vector<std::string> ids;
    for (uint32_t a = 0; a < 3; ++a) {
        // The object ends with each pass, but its elements stay in the document and are found
        // again through the ids.
        TessAAFImport::AudioClipTrackObject t(*importer, composition, a, 1, &track);
        // A track must be entered in three places: the node's children, the track list and the
        // inlet's sources. One call does not do the work of the others.
        group.AddChild(t.GetObjectID());
        group.AddTrack(t.GetObjectID());
        group.AddInletSource(t.GetObjectID());
        ids.push_back(U8(t.GetObjectID()));
    }
    XmlUtils::Element* inlet = Follow(*importer, mix, "Inlet");
    int index = 0;
    for (XmlUtils::Element* s = Child(inlet, "Sources")->getFirstElementChild(); s; s = s->getNextElementSibling(), ++index) {
        EXPECT_EQ(Attr(s, u"Index"), std::to_string(index));
        EXPECT_EQ(Attr(s, u"ObjectRef"), ids[index]);
    }
    // Without this the loop above would pass on an empty source list.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(FollowList(*importer, g, "TrackGroup/Tracks").size(), 3u);
    // The three clip tracks and the mix track, which the track list leaves out.
    EXPECT_EQ(FollowList(*importer, g, "TrackGroup/Node/Children").size(), 4u);
    EXPECT_TRUE(StructureFaults(*importer).empty());
}

TEST_F(ImportObjectsTest, AudioStreamChannels)
{
    struct Case {
        uint32_t channels;
        const char* type;
    };
    // Three channels give type 1 just as two do, so the type alone does not tell the channel
    // count.
    for (const Case& c : {Case{1, "0"}, Case{2, "1"}, Case{3, "1"}, Case{6, "2"}}) {
        SCOPED_TRACE(c.channels);
        Reset();
        TessAAF::Footage footage;
        footage.SetChannelCount(c.channels);
        footage.SetDurationTicks(123);
        TessAAFImport::AudioStreamObject stream(*importer, footage);
        XmlUtils::Element* e = Object(stream.GetObjectID());
        std::vector<std::string> expected = {"Duration", "CodecType", "FrameRate", "SampleType"};
        // Channel i maps to itself, with one element per channel between the fixed ones.
        for (uint32_t i = 0; i < c.channels; ++i) {
            expected.push_back("channel.map." + std::to_string(i));
            EXPECT_EQ(TextAt(e, expected.back()), std::to_string(i));
        }
        expected.insert(expected.end(), {"ConformedAudioPath", "ChannelType", "SingleChannel"});
        EXPECT_EQ(ChildNames(e), expected);
        EXPECT_EQ(TextAt(e, "ChannelType"), c.type);
        EXPECT_EQ(TextAt(e, "Duration"), "123");
        EXPECT_EQ(TextAt(e, "FrameRate"), "5292000");
        EXPECT_EQ(TextAt(e, "CodecType"), "<no text>");
    }
}
