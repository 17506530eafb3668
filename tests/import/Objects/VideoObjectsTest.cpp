/*
 * Builds single project objects from model data and checks the XML that each leaves in the
 * importer. Every test constructs an object with the fixture's importer, fetches its element
 * through GetObjectID and Object, and compares child names, attributes and texts as strings. The
 * chain tests follow references further, from a chain to its components and from there to their
 * parameters. Constructors do the writing, so rates and model values have to be set before an
 * object is built. A table loop that inspects everything written has to call Reset for each case,
 * because the importer keeps what earlier objects wrote.
 */
#include "Import/Params/CheckboxParamObject.h"
#include "Import/Params/ControlParamObject.h"
#include "Import/Chains/MotionFilterObject.h"
#include "Import/Sequence/VideoClipTrackObject.h"
#include "Import/Chains/VideoComponentChain.h"
#include "Import/Chains/VideoFilterObject.h"
#include "Import/Objects/AudioSettingsObject.h"
#include "Import/Objects/VideoSettingsObject.h"
#include "Import/Objects/VideoStreamObject.h"
#include "Import/Sequence/VideoTrackGroupObject.h"
#include "Import/Sequence/VideoTransitionObject.h"
#include "Model/AAFTrack.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTransition.h"
#include "import/Objects/ImportObjectsFixture.h"
#include "import/Objects/ModelBuilders.h"

using namespace ReadBack;

namespace {

// Time of a start keyframe in ticks, kept as text because StartValue compares it with the text in
// the XML. At 254016000000 ticks per second it lies 360000 seconds, or 100 hours, before zero, so
// it comes ahead of a keyframe timed at 0.
constexpr const char* kStart = "-91445760000000000";

// Gives the value of the one keyframe in a parameter's StartKeyframe. The list must hold exactly
// one entry and its time must be kStart; the size is tested first, so an empty list is not
// indexed. In other cases a marker text comes back, which makes the caller's comparison fail with
// a readable message.
std::string StartValue(const XmlUtils::Element* param)
{
    auto keyframes = Keyframes(TextAt(param, "StartKeyframe"));
    return keyframes.size() == 1 && keyframes[0].first == kStart ? keyframes[0].second : "<bad start keyframe>";
}

} // namespace

TEST_F(ImportObjectsTest, VideoClipTrackLayoutAndTrackEffects)
{
    AAF::Track track;
    // The track takes the effect through a unique_ptr. It has to be added before the first track
    // object is built, because the constructor is the only place where the importer sees the model
    // track, and the warning checked at the end comes from there.
    track.AddEffect(std::unique_ptr<AAF::Effect>(Build::Effect(MakeAUID(1, 2, 3, 4), u"Track Blur")));
    TessAAFImport::VideoClipTrackObject first(*importer, 0, composition, &track);
    // Built without composition and model track, to show what depends on them: MZ.TrackTargeted is
    // absent here, while the other object has it. The ID still follows from the index, 1 giving
    // "2".
    TessAAFImport::VideoClipTrackObject second(*importer, 1);
    XmlUtils::Element* a = Object(first.GetObjectID());
    XmlUtils::Element* b = Object(second.GetObjectID());
    EXPECT_EQ(ChildNames(a), std::vector<std::string>{"ClipTrack"});
    EXPECT_EQ(ChildNames(Child(a, "ClipTrack")), (std::vector<std::string>{"Track", "ClipItems", "TransitionItems"}));
    EXPECT_EQ(ChildNames(Child(a, "ClipTrack/Track/Node/Properties")),
              (std::vector<std::string>{"TL.SQTrackVideoKeyframeStyle", "TL.SQTrackVideoDisplayStyle", "MZ.TrackTargeted",
                                        "TL.SQTrackExpanded", "TL.SQTrackExpandedHeight", "TL.SQTrackShy"}));
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/Node/Properties/MZ.TrackTargeted"), "<missing>");
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/Node/Properties/TL.SQTrackExpanded"), "0");
    EXPECT_EQ(TextAt(b, "ClipTrack/Track/ID"), "2");
    EXPECT_EQ(TextAt(b, "ClipTrack/TransitionItems/Index"), "1");
    EXPECT_EQ(TextAt(a, "ClipTrack/Track/MediaType"), "228cda18-3625-4d2d-951e-348879e4ed93");

    // Each item is registered twice: AddChild lists it under Track/Node/Children, and AddClipItem
    // or AddTransitionItem lists the same reference under ClipItems or TransitionItems. Clips and
    // transitions share the one child list, which counts from 0, so the transition added second
    // has Index "1" there. The element was fetched before these calls and still shows their
    // effect, as it is the live element and no copy.
    first.AddChild(u"90");
    first.AddClipItem(u"90");
    first.AddChild(u"91");
    first.AddTransitionItem(u"91");
    EXPECT_EQ(Attr(Child(a, "ClipTrack/Track/Node/Children")->getLastElementChild(), u"Index"), "1");
    EXPECT_EQ(Attr(Child(a, "ClipTrack/TransitionItems/TrackItems/TrackItem"), u"ObjectRef"), "91");
    EXPECT_EQ(Attr(Child(a, "ClipTrack/ClipItems/TrackItems/TrackItem"), u"ObjectRef"), "90");

    // The whole-track effect has nowhere to go: one warning naming the track.
    EXPECT_EQ(Log(), "Cannot import video effect \"Track Blur\" (Sequence: \"Seq\", Video Track: 1, Position: 0, "
                     "Time: 00;00;00;00) because it is not supported. Effect was ignored.\r\n\r\n");
}

// The frame rate of the settings objects, in ticks. Video: a composition at an audio rate gives
// the importer's video rate, never a sample duration, in both the settings and the track group.
// Audio: the settings count in samples of the importer's rate, or of the composition's own audio rate.
TEST_F(ImportObjectsTest, SettingsFrameRates)
{
    // A row drives either the video or the audio branch. The rate that belongs to the other branch
    // is 0 and is not read.
    struct Case {
        bool video;
        int32_t num, den;
        double projectRate;  // video: the importer's frame rate
        int32_t sampleRate;  // audio: the importer's sample rate
        const char* frameTicks;
    };
    // The expected ticks are 254016000000 divided by the rate in force: 10160640000 for 25/1,
    // 254016000000 * 1001 / 30000 = 8475667200 for 30000/1001, and 5292000 for 48000/1. A video
    // row with 48000/1 would give 5292000 if the composition's rate were used, so the result tells
    // which rate was taken. The rows at 44100 do the same for audio: 5760000 comes from the
    // importer, 5292000 from the composition.
    const Case cases[] = {
        {true, 30000, 1001, 29.97002997002997, 0, "8475667200"},
        {true, 25, 1, 29.97002997002997, 0, "10160640000"},
        {true, 48000, 1, 29.97002997002997, 0, "8475667200"},
        {true, 48000, 1, 25.0, 0, "10160640000"},
        {false, 30000, 1001, 0, 48000, "5292000"},
        {false, 48000, 1, 0, 48000, "5292000"},
        {false, 30000, 1001, 0, 44100, "5760000"},
        {false, 48000, 1, 0, 44100, "5292000"}, // the composition's own audio rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video ? "video " : "audio ") + std::to_string(c.num) + "/" + std::to_string(c.den) +
                     " at " + (c.video ? std::to_string(c.projectRate) : std::to_string(c.sampleRate)));
        Reset();
        if (c.video) {
            // Both rates must be in place before the objects are built, since the constructors
            // receive nothing but the importer and the composition. If the importer refuses the
            // rate the test stops, because the expected ticks would then mean nothing.
            ASSERT_TRUE(importer->SetFrameRate(c.projectRate));
            SetEditRate(c.num, c.den);
            TessAAFImport::VideoTrackGroupObject group(*importer, composition);
            TessAAFImport::VideoSettingsObject settings(*importer, composition);
            EXPECT_EQ(TextAt(Object(group.GetObjectID()), "TrackGroup/FrameRate"), c.frameTicks);
            EXPECT_EQ(TextAt(Object(settings.GetObjectID()), "FrameRate"), c.frameTicks);
        } else {
            importer->SetAudioSampleRate(Rational{c.sampleRate, 1});
            SetEditRate(c.num, c.den);
            TessAAFImport::AudioSettingsObject settings(*importer, composition);
            XmlUtils::Element* e = Object(settings.GetObjectID());
            EXPECT_EQ(TextAt(e, "FrameRate"), c.frameTicks);
            EXPECT_EQ(TextAt(e, "ChannelType"), "1");
        }
    }
}

TEST_F(ImportObjectsTest, VideoTrackGroupAndSettingsLayout)
{
    TessAAFImport::VideoTrackGroupObject group(*importer, composition);
    TessAAFImport::VideoSettingsObject settings(*importer, composition);
    XmlUtils::Element* g = Object(group.GetObjectID());
    EXPECT_EQ(Attr(g, u"ClassID"), "9e9abf7a-0918-49c2-91ae-991b5dde77bb");
    EXPECT_EQ(Attr(g, u"Version"), "3");
    // The whole list is compared, so a child that is missing, added or moved fails the test, not
    // just one with a wrong name.
    EXPECT_EQ(ChildNames(g), (std::vector<std::string>{"ID", "FrameRect", "TrackGroup", "PreviewTrack", "PixelAspectRatio"}));
    EXPECT_EQ(TextAt(g, "FrameRect"), "0,0,720,480");
    EXPECT_EQ(TextAt(g, "PixelAspectRatio"), "10,11");
    EXPECT_EQ(TextAt(g, "TrackGroup/NextTrackID"), "");
    EXPECT_EQ(TextAt(g, "PreviewTrack/Index"), "0");
    XmlUtils::Element* s = Object(settings.GetObjectID());
    EXPECT_EQ(ChildNames(s), (std::vector<std::string>{"FrameRate", "FrameSize", "PixelAspectRatio"}));
    EXPECT_EQ(TextAt(s, "FrameSize"), "0,0,720,480");
}

TEST_F(ImportObjectsTest, VideoStreamOfFootage)
{
    TessAAF::Footage footage;
    footage.SetWidth(1920);
    footage.SetHeight(1080);
    footage.SetHasPulldown(true);
    footage.SetPixelAspect(Ratio{10, 11});
    // 999 ticks is far less than one frame of 8475667200, so getting "999" back shows that the
    // duration is written as it stands and not rounded to whole frames.
    footage.SetDurationTicks(999);
    TessAAFImport::VideoStreamObject stream(*importer, footage);
    XmlUtils::Element* e = Object(stream.GetObjectID());
    EXPECT_EQ(ChildNames(e),
              (std::vector<std::string>{"IsStill", "Duration", "AlphaType", "CodecType", "FrameRate", "FrameRect",
                                        "IsVectors", "OveriddenFrameRate", "IsContinuousTime", "OverriddenPAR",
                                        "IsFrameStore", "IgnoreAlpha", "InvertAlpha", "OriginalPAR", "RemovePulldown",
                                        "IsFrameRateOverridden", "AlphaMatteColor", "IsPAROverridden"}));
    EXPECT_EQ(TextAt(e, "IsStill"), "<no text>");
    EXPECT_EQ(TextAt(e, "FrameRect"), "0,0,1920,1080");
    EXPECT_EQ(TextAt(e, "OriginalPAR"), "10,11");
    // The ratio of the footage goes to OriginalPAR; the overridden ratio stays at 1,1 because
    // nothing was overridden.
    EXPECT_EQ(TextAt(e, "OverriddenPAR"), "1,1");
    EXPECT_EQ(TextAt(e, "RemovePulldown"), "1");
    EXPECT_EQ(TextAt(e, "FrameRate"), "8475667200");
    EXPECT_EQ(TextAt(e, "Duration"), "999");
}

TEST_F(ImportObjectsTest, VideoTransitionTrackItem)
{
    // The model's times are ticks: 100, 30 and 15 frames at 30000/1001.
    TessAAF::Transition t;
    // Start is a position, while the cut point is an offset from it. End is the sum of start and
    // length, (100 + 30) * 8475667200 = 1101836736000. Alignment takes the cut point unchanged, 15
    // frames or 127135008000 ticks, and not the 115 frames that adding the start would give.
    t.SetStart(100 * 8475667200LL);
    t.SetLength(30 * 8475667200LL);
    t.SetCutPoint(15 * 8475667200LL);
    t.SetMatchName(u"QRVX Wipe");
    t.SetDisplayName(u"Wipe");
    t.SetStartPercent(0.25);
    t.SetEndPercent(0.75);
    t.SetDirection(8);
    t.SetTrackIndex(1);
    t.SetReversed(true);
    // Only the incoming side is set, so the two flags differ in the output and swapping them would
    // fail the test.
    t.SetHasIncomingClip(true);
    TessAAFImport::VideoTransitionObject object(*importer, composition, t);
    XmlUtils::Element* e = Object(object.GetObjectID());
    EXPECT_EQ(Attr(e, u"ClassID"), "3eeaed31-f78e-4144-b8e8-077656517181");
    EXPECT_EQ(Attr(e, u"Version"), "5");
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Reverse", "Direction", "EndPercent", "SequenceID",
                                                       "AntiAliasQuality", "BorderColor", "BorderWidth", "EndPosition",
                                                       "StartPercent", "StartPosition", "CenterPosition",
                                                       "SwitchSources", "TransitionTrackItem"}));
    EXPECT_EQ(TextAt(e, "Reverse"), "true");
    EXPECT_EQ(TextAt(e, "Direction"), "8");
    // The fractions stay fractions, with six decimals; they are not multiplied by 100 in spite of
    // the element's name.
    EXPECT_EQ(TextAt(e, "StartPercent"), "0.250000");
    EXPECT_EQ(TextAt(e, "EndPercent"), "0.750000");
    EXPECT_EQ(TextAt(e, "BorderColor"), "0,0,0");
    EXPECT_EQ(TextAt(e, "CenterPosition"), "0.5,0.5");
    EXPECT_EQ(ChildNames(Child(e, "TransitionTrackItem")),
              (std::vector<std::string>{"Alignment", "MatchName", "TrackItem", "DisplayName", "HasIncomingClip",
                                        "HasOutgoingClip"}));
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/Alignment"), std::to_string(15 * 8475667200LL));
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/MatchName"), "QRVX Wipe");
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/TrackItem/Start"), "847566720000");
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/TrackItem/End"), "1101836736000");
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/TrackItem/Type"), "2");
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/TrackItem/TrackIndex"), "1");
    EXPECT_EQ(ChildNames(Child(e, "TransitionTrackItem/TrackItem/Node")), std::vector<std::string>{});
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/HasIncomingClip"), "true");
    EXPECT_EQ(TextAt(e, "TransitionTrackItem/HasOutgoingClip"), "false");
}

// The chain of a video clip: opacity then motion, with the parameter orders that the export
// indexes.
TEST_F(ImportObjectsTest, VideoComponentChainReadBack)
{
    // scaleY is the start value given to the vertical scale, and timedX adds a timed keyframe to
    // the horizontal scale alone. params lists the expected names of the motion parameters in
    // order, and uniform is the expected start value of the checkbox.
    struct Case {
        const char* what;
        const char* scaleY;
        bool timedX;
        std::vector<std::string> params;
        const char* uniform;
    };
    // Uniform scaling needs equal start values and no timed keyframe on just one axis. With
    // "100.0" and nothing timed, the second parameter is called "Scale" and the checkbox starts as
    // "true". A vertical "50.0", or a keyframe on the horizontal axis although both start at the
    // same value, turns the name into "Scale Height" and the checkbox into "false". The fourth
    // entry is the checkbox, whose name element has no text.
    const Case cases[] = {
        {"equal start values", "100.0", false, {"Position", "Scale", "Scale Width", "<no text>", "Rotation", "Anchor Point"}, "true"},
        {"different start values", "50.0", false,
         {"Position", "Scale Height", "Scale Width", "<no text>", "Rotation", "Anchor Point"}, "false"},
        {"one timed keyframe", "100.0", true,
         {"Position", "Scale Height", "Scale Width", "<no text>", "Rotation", "Anchor Point"}, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed because the list of written objects is compared in full further down; without it
        // the second case would also find the chain and filters of the first.
        Reset();
        std::unique_ptr<TessAAF::Layer> layer(Build::Layer(0, 10, Build::Mob(1)));
        // The vertical scale gets its start keyframe at the same time as kStart, here as a number.
        // The horizontal scale keeps what the builder gave it, which the first row takes to be an
        // equal value.
        layer->GetScaleYKeyframes()->SetStartKeyframe(new Keyframe(ReadBack::U16(c.scaleY), u"", -91445760000000000LL));
        if (c.timedX)
            layer->GetScaleXKeyframes()->AddKeyframe(new Keyframe(u"120.000000", u"", 0));
        TessAAFImport::VideoComponentChain chain(*importer, *layer);
        XmlUtils::Element* e = Object(chain.GetObjectID());
        // The opacity and motion filters hold the IDs 1 and 2, so the next free one is 3.
        EXPECT_EQ(TextAt(e, "ComponentChain/NextComponentID"), "3");
        std::vector<XmlUtils::Element*> components = FollowList(*importer, e, "ComponentChain/Components");
        ASSERT_EQ(components.size(), 2u);
        EXPECT_EQ(TextAt(components[0], "MatchName"), "ZJ.QRVX Opacity");
        EXPECT_EQ(TextAt(components[0], "Component/ID"), "1");
        EXPECT_EQ(ParamNames(*importer, components[0], "Component"), std::vector<std::string>{"Opacity"});
        EXPECT_EQ(TextAt(components[1], "MatchName"), "ZJ.QRVX Motion");
        EXPECT_EQ(TextAt(components[1], "Component/ID"), "2");
        EXPECT_EQ(ParamNames(*importer, components[1], "Component"), c.params);
        // The motion filter refers to the same six parameters twice, in two different orders.
        // Comparing the element pointers shows that both lists lead to the same objects and not to
        // equal copies. The sizes are asserted first because the indexes 0 to 5 are used without a
        // further check.
        std::vector<XmlUtils::Element*> params = FollowList(*importer, components[1], "Component/Params");
        std::vector<XmlUtils::Element*> children = FollowList(*importer, components[1], "Component/Node/Children");
        ASSERT_EQ(params.size(), 6u);
        ASSERT_EQ(children.size(), 6u);
        // Children: anchor, scale, width, checkbox, rotation, position.
        EXPECT_EQ(children, (std::vector<XmlUtils::Element*>{params[5], params[1], params[2], params[3], params[4], params[0]}));
        EXPECT_EQ(TextAt(params[3], "ParameterControlType"), "4");
        // The value that counts is in the start keyframe: the checkbox may start as "true" while
        // CurrentValue stays "false". Opacity below behaves alike, with "100.0" at the start and
        // "0.0" as CurrentValue.
        EXPECT_EQ(StartValue(params[3]), c.uniform);
        EXPECT_EQ(TextAt(params[3], "CurrentValue"), "false");
        EXPECT_EQ(TextAt(params[3], "IsTimeVarying"), "false");
        EXPECT_EQ(TextAt(params[5], "IsTimeVarying"), "false");
        EXPECT_EQ(StartValue(params[5]), "0.5:0.5");
        EXPECT_EQ(TextAt(params[4], "LowerBound"), "-32768.0");
        EXPECT_EQ(TextAt(params[1], "UpperBound"), "600.0");
        // The horizontal scale ends up in "Scale Width", so that is the parameter which must vary
        // when the X axis has a timed keyframe.
        EXPECT_EQ(TextAt(params[2], "IsTimeVarying"), c.timedX ? "true" : "false");
        EXPECT_EQ(TextAt(params[0], "ParameterControlType"), "6");
        std::vector<XmlUtils::Element*> opacity = FollowList(*importer, components[0], "Component/Params");
        EXPECT_EQ(TextAt(opacity[0], "CurrentValue"), "0.0");
        EXPECT_EQ(StartValue(opacity[0]), "100.0");
        // Root order: chain, opacity filter and its parameter, motion filter and its six.
        std::vector<std::string> names;
        // The order of writing is part of the expectation: one chain, one filter with one
        // parameter, then one filter with six, ten objects in all. The point parameters among the
        // six are the first and the last, position and anchor.
        for (const WrittenObject& o : WrittenObjects(*importer))
            names.push_back(o.name);
        EXPECT_EQ(names, (std::vector<std::string>{"VideoComponentChain", "VideoFilterComponent", "VideoComponentParam",
                                                   "VideoFilterComponent", "PointComponentParam", "VideoComponentParam",
                                                   "VideoComponentParam", "VideoComponentParam", "VideoComponentParam",
                                                   "PointComponentParam"}));
        EXPECT_TRUE(StructureFaults(*importer).empty());
    }
}

TEST_F(ImportObjectsTest, ImportedVideoFilters)
{
    std::unique_ptr<TessAAF::Layer> layer(Build::Layer(0, 10, Build::Mob(1)));
    TessAAFImport::VideoComponentChain chain(*importer, *layer);
    // Marks a row whose parameter count is not compared. With all bits set it cannot be mistaken
    // for a real count such as 0.
    constexpr size_t kUnchecked = ~size_t(0);
    struct Case {
        const char16_t* name;
        const char* shown;
        const char* match;
        const char* type;
        size_t params;
    };
    // The first three names are mapped to a filter with a type, and "AvidCrop" is also shown under
    // another name. "Mosaic" stands for a name without such a mapping: it is still added and keeps
    // its name, but has no VideoFilterType element and no parameters.
    const Case cases[] = {
        {u"Vertical Flip", "Vertical Flip", "VQ.QRVX Vertical Flip", "1", 1},
        {u"Horizontal Flip", "Horizontal Flip", "VQ.QRVX Horizontal Flip", "1", 1},
        {u"AvidCrop", "Crop", "ZJ.QRVX ZJCrop", "2", kUnchecked},  // parameters: the effect mapping
        {u"Mosaic", "Mosaic", "", "<missing>", 0},
    };
    // All filters go into the one chain before anything is read, so row i is found at component 2
    // + i, behind opacity and motion.
    for (const Case& c : cases)
        TessAAFImport::AddVideoFilter(chain, *importer, composition, *layer, c.name, nullptr);
    XmlUtils::Element* e = Object(chain.GetObjectID());
    // The counter moves on by one per added filter, from 3 to 3 + 4 = 7.
    EXPECT_EQ(TextAt(e, "ComponentChain/NextComponentID"), std::to_string(3 + std::size(cases)));
    std::vector<XmlUtils::Element*> components = FollowList(*importer, e, "ComponentChain/Components");
    ASSERT_EQ(components.size(), 2 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        XmlUtils::Element* f = components[2 + i];
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(TextAt(f, "Component/ID"), "3");
        EXPECT_EQ(TextAt(f, "Component/DisplayName"), c.shown);
        EXPECT_EQ(TextAt(f, "Component/Intrinsic"), "false");
        EXPECT_EQ(TextAt(f, "MatchName"), c.match);
        EXPECT_EQ(TextAt(f, "VideoFilterType"), c.type);
        if (c.params != kUnchecked) {
            EXPECT_EQ(FollowList(*importer, f, "Component/Params").size(), c.params);
        }
        // The first child is dropped and the rest compared in order. For a filter without a type,
        // VideoFilterType must be left out altogether, not written empty.
        std::vector<std::string> tail = ChildNames(f);
        tail.erase(tail.begin());
        if (std::string(c.type) == "<missing>")
            EXPECT_EQ(tail, (std::vector<std::string>{"MatchName", "SequenceID"}));
        else
            EXPECT_EQ(tail, (std::vector<std::string>{"VideoFilterType", "MatchName", "SequenceID"}));
    }
    // Component 2 is the first row, the vertical flip, which has a single parameter.
    XmlUtils::Element* flip = FollowList(*importer, components[2], "Component/Params")[0];
    EXPECT_EQ(U8(XmlUtils::ToText(flip->getNodeName())), "ArbVideoComponentParam");
    EXPECT_EQ(TextAt(flip, "StartKeyframePosition"), kStart);
    EXPECT_EQ(TextAt(flip, "ParameterControlType"), "9");
    EXPECT_TRUE(StructureFaults(*importer).empty());
}

TEST_F(ImportObjectsTest, ControlParameters)
{
    // The list starts with the value "7" and has "9" timed at 0. The two differ on purpose of the
    // check: the result tells whether the start value or the first timed keyframe was written.
    KeyframeList timed(u"7");
    timed.AddKeyframe(new Keyframe(u"9", u"", 0));
    struct Case {
        uint32_t type;
        const KeyframeList* list;
        const char* classID;
        const char* upper;
        const char* current;
        const char* start;
        const char* varying;
    };
    // Rows without a list show the defaults of each control type; 18446744073709551615 is the
    // largest unsigned 64-bit number. The last row expects "9" for both values even though its
    // upper bound is "2", so keyframe values are not limited to the bound.
    const Case cases[] = {
        {2, nullptr, "fe47129e-6c94-4fc0-95d5-c056a517aaf3", "100.0", "0.0", "0.0", "false"},
        {4, nullptr, "cc12343e-f113-4d3b-ae05-b287db77d461", "true", "false", "false", "false"},
        {5, nullptr, "0fde4e9f-f895-4ba3-b0fe-9a6feafda583", "18446744073709551615", "0", "0", "false"},
        {7, &timed, "6e02e8bb-2569-46b2-8ab1-4ab11c43e9c8", "2", "9", "9", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TessAAFImport::ControlParamObject param(*importer, c.type, u"Name", c.list);
        XmlUtils::Element* e = Object(param.GetObjectID());
        EXPECT_EQ(Attr(e, u"ClassID"), c.classID);
        EXPECT_EQ(TextAt(e, "UpperBound"), c.upper);
        EXPECT_EQ(TextAt(e, "CurrentValue"), c.current);
        // With a list its StartKeyframe is the list's (the first timed keyframe when there is one).
        EXPECT_EQ(Keyframes(TextAt(e, "StartKeyframe")).at(0).second, c.start);
        EXPECT_EQ(TextAt(e, "IsTimeVarying"), c.varying);
        EXPECT_EQ(TextAt(e, "ParameterControlType"), std::to_string(c.type));
        // The text of the list is taken over unchanged. Without a list the element is still there,
        // but has no text.
        EXPECT_EQ(TextAt(e, "Keyframes"), c.list ? ReadBack::U8(c.list->GetKeyframesText()) : "<no text>");
    }
}
