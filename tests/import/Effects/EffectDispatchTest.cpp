// The effect walk of one clip per operation id: which filters the video chain gets, which clip
// fields change, and the exact warnings.
#include <functional>

#include "Import/Sequence/AudioClip.h"
#include "Import/Effects/AudioEffectMapping.h"
#include "Import/Effects/ClipPropertyMapping.h"
#include "Model/EffectDefinitions.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Sequence/VideoClip.h"
#include "Import/Chains/VideoComponentChain.h"
#include "Import/Effects/VideoEffectMapping.h"
#include "import/Effects/EffectsTestSupport.h"

using namespace Effects;
using namespace EffectDefs;

namespace {

// Place text of the video cases. The track is passed as index 1 and shown as 2, and position 900
// reads as 30 seconds at 30 frames to the second.
constexpr const char* kPlace = "(Sequence: \"Seq\", Video Track: 2, Position: 900, Time: 00:00:30:00)";

// Builds the full expected message, with its closing blank line, because the log is compared
// exactly. Any key other than the first two yields the varying speed message.
std::string VideoWarning(const std::string& what, const std::string& name)
{
    if (what == "unsupported")
        return "Cannot import video effect \"" + name + "\" " + kPlace +
               " because it is not supported. Effect was ignored.\r\n\r\n";
    if (what == "ignored")
        return "All parameters in video effect \"" + name + "\" " + kPlace + " were ignored.\r\n\r\n";
    return "Cannot import the varying speed of video effect \"" + name + "\" " + kPlace +
           " because it is not supported. The clip plays at normal speed.\r\n\r\n";
}

// Defaults describe a clip whose effects changed no field: frames 10 and 51 times 8475667200. A
// case overrides just the fields that its effect should touch.
struct ClipFields {
    std::string inPoint = "84756672000";   // source start 10
    std::string outPoint = "432259027200"; // source end 51
    std::string speed = "1.000000";
    std::string backwards = "false";
    std::string frameHold = "0";
};

// The names and types run in parallel, one pair for each filter. Empty lists mean that the chain
// keeps only opacity and motion.
struct Case {
    const char* label;
    AUID operation;
    std::function<void(AAF::Effect&)> params;
    std::vector<std::string> matchNames; // imported filters after opacity and motion
    std::vector<std::string> filterTypes;
    ClipFields clip;
    std::string log;
};

} // namespace

// Builds the clip and its component chain from the same layer, then checks both and the log, so an
// effect that lands in the wrong place shows up as well as one that is lost.
TEST_F(EffectsTest, VideoDispatchByOperationID)
{
    auto none = [](AAF::Effect&) {};
    ClipFields plain;
    ClipFields half;
    // Ratio 2/1 halves the speed, but the in and out points keep their source frames.
    half.speed = "0.500000";
    ClipFields backwards;
    backwards.backwards = "true";
    ClipFields hold;
    // A hold drops the source start from the in point. Start 10 is neither the first nor the last
    // of the 41 frames, hence mode 3 below.
    hold.inPoint = "0";
    hold.outPoint = "347502355200"; // the layer's 41 frames
    hold.frameHold = "3";

    // One effect can give two filters (flip-flop), one filter, or none. Position, scale and
    // rotation add no filter and no warning, as their values go into keyframes. Chroma key is the
    // mixed case: its filter is added, yet a warning says that its parameters were ignored. An
    // audio gain on a video layer is treated like an unknown id.
    const Case cases[] = {
        {"flip", kVideoFlip, none, {"VQ.QRVX Vertical Flip"}, {"1"}, plain, ""},
        {"flop", kVideoFlop, none, {"VQ.QRVX Horizontal Flip"}, {"1"}, plain, ""},
        {"flip-flop", kVideoFlipFlop, none, {"VQ.QRVX Vertical Flip", "VQ.QRVX Horizontal Flip"}, {"1", "1"}, plain, ""},
        {"crop", kVideoCrop, none, {"ZJ.QRVX ZJCrop"}, {"2"}, plain, ""},
        {"picture-in-picture", kPictureInPicture, none, {"ZJ.QRVX ZJCrop"}, {"2"}, plain, ""},
        {"corner pin", kVideoCornerPinning, none, {"ZJ.QRVX Corner Pin"}, {"2"}, plain, ""},
        {"chroma key", kVideoChromaKey, none, {"ZJ.QRVX Legacy Key Chroma"}, {"2"}, plain, VideoWarning("ignored", "Effect")},
        {"speed 2/1", kVideoSpeedControl, [](AAF::Effect& e) { Constant(e, kSpeedRatio, 2, 1); }, {}, {}, half, ""},
        {"speed -1/1 (second id)", kVideoSpeedControl, [](AAF::Effect& e) { Constant(e, kSpeedRatio2, -1, 1); }, {}, {}, backwards, ""},
        {"varying speed", kVideoSpeedControl, [](AAF::Effect& e) { Varying(e, kSpeedRatio, {{0, 1, 1, 1}, {1, 1, 2, 1}}); },
         {}, {}, plain, VideoWarning("varying", "Effect")},
        {"repeat", kVideoRepeat, none, {}, {}, hold, ""},
        {"position", kVideoPosition, none, {}, {}, plain, ""},
        {"scale", kVideoScale, none, {}, {}, plain, ""},
        {"rotate", kVideoRotate, none, {}, {}, plain, ""},
        {"audio gain on video", kMonoAudioGain, none, {}, {}, plain, VideoWarning("unsupported", "Effect")},
        {"unknown", EffectDefs::AUIDFromText("01020304-0506-0708-090A-0B0C0D0E0F10"), none, {}, {}, plain,
         VideoWarning("unsupported", "Effect")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the log too; otherwise the chroma key warning would carry over into the speed
        // case, which expects none.
        Reset();
        auto layer = Layer(composition, 900, 41, 10, 41);
        AAF::Effect* effect = Effect(c.operation);
        c.params(*effect);
        layer->AddEffect(std::unique_ptr<AAF::Effect>(effect));
        // Adds the master clip for the layer's media before the clip that uses it is built.
        AddMasterClip(layer->GetMediaMobID());

        // Clip and chain both work from the layer's effects, and the log is read after both, so a
        // warning given twice would fail the case.
        TessAAFImport::VideoClip clip(*importer, *layer, composition);
        std::unique_ptr<TessAAFImport::VideoComponentChain> chain(
            TessAAFImport::CreateVideoComponentChain(*importer, *layer, composition, 1));

        std::vector<XmlUtils::Element*> components = ListTargets(*importer, chain->GetComponents());
        // The next lines index the first two components, so the case has to stop here if they are
        // missing.
        ASSERT_GE(components.size(), 2u);
        EXPECT_EQ(TextAt(components[0], "MatchName"), "ZJ.QRVX Opacity");
        EXPECT_EQ(TextAt(components[1], "MatchName"), "ZJ.QRVX Motion");
        std::vector<std::string> names, types;
        // Starts behind opacity and motion, which come first in the chain even when there are no
        // effects.
        for (size_t i = 2; i < components.size(); ++i) {
            names.push_back(TextAt(components[i], "MatchName"));
            types.push_back(TextAt(components[i], "VideoFilterType"));
            // The same ID is expected for both filters of flip-flop, so it does not count up along
            // the chain.
            EXPECT_EQ(TextAt(components[i], "Component/ID"), "3");
        }
        EXPECT_EQ(names, c.matchNames);
        EXPECT_EQ(types, c.filterTypes);

        // The lookup below needs an element that was really written, so a failure ends the test
        // here.
        ASSERT_TRUE(clip.IsWritten());
        XmlUtils::Element* written = importer->FindObjectElement(clip.GetObjectID());
        EXPECT_EQ(TextAt(written, "Clip/InPoint"), c.clip.inPoint);
        EXPECT_EQ(TextAt(written, "Clip/OutPoint"), c.clip.outPoint);
        EXPECT_EQ(TextAt(written, "Clip/PlaybackSpeed"), c.clip.speed);
        EXPECT_EQ(TextAt(written, "Clip/PlayBackwards"), c.clip.backwards);
        EXPECT_EQ(TextAt(written, "FrameHold"), c.clip.frameHold);
        EXPECT_EQ(Log(), c.log);
    }
}

// The display name "AvidCrop" shows as "Crop"; flips come before the crop that follows them.
TEST_F(EffectsTest, FiltersInEffectOrder)
{
    // No clip or master clip is set up; the chain is created from the layer alone.
    auto layer = Layer(composition, 0, 30, 0, 30);
    layer->AddEffect(std::unique_ptr<AAF::Effect>(Effect(kVideoFlipFlop)));
    layer->AddEffect(std::unique_ptr<AAF::Effect>(Effect(kVideoCrop)));
    layer->AddEffect(std::unique_ptr<AAF::Effect>(Effect(kPictureInPicture)));
    std::unique_ptr<TessAAFImport::VideoComponentChain> chain(
        TessAAFImport::CreateVideoComponentChain(*importer, *layer, composition, 0));
    std::vector<XmlUtils::Element*> components = ListTargets(*importer, chain->GetComponents());
    // Opacity, motion, two filters from flip-flop, one from crop and one from picture-in-picture.
    // The two crops are not merged.
    ASSERT_EQ(components.size(), 6u);
    std::vector<std::string> shown;
    for (size_t i = 2; i < components.size(); ++i)
        shown.push_back(TextAt(components[i], "Component/DisplayName"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Vertical Flip", "Horizontal Flip", "Crop", "Crop"}));
    // Follows the number of components: six are in the chain, so the next is 7.
    EXPECT_EQ(TextAt(chain->GetChainLevel(), "NextComponentID"), "7");
    EXPECT_EQ(Log(), "");
}

// The audio counterpart: an effect either changes the level or is reported as unsupported, and the
// clip is written in both cases.
TEST_F(EffectsTest, AudioDispatchByOperationID)
{
    const std::string place = "(Sequence: \"Seq\", Audio Track: 2, Position: 900, Time: 00:00:30:00)";
    struct AudioCase {
        const char* label;
        AUID operation;
        std::vector<std::pair<int64_t, std::string>> level;
        std::string log;
    };
    const int64_t start = -91445760000000000LL;
    // Amplitude 2/1 on its own is linear and gives 0.5 x 2 = 1.0, added after the default entry.
    // Rejected effects leave the default as the single entry.
    const AudioCase cases[] = {
        {"mono gain", kMonoAudioGain, {{start, "0.5"}, {start, "1.000000"}}, ""},
        {"stereo gain", kStereoAudioGain, {{start, "0.5"}, {start, "1.000000"}}, ""},
        {"video flip on audio", kVideoFlip, {{start, "0.5"}},
         "Cannot import audio effect \"Effect\" " + place + " because it is not supported. Effect was ignored.\r\n\r\n"},
        {"unknown", EffectDefs::AUIDFromText("01020304-0506-0708-090A-0B0C0D0E0F10"), {{start, "0.5"}},
         "Cannot import audio effect \"Effect\" " + place + " because it is not supported. Effect was ignored.\r\n\r\n"},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        auto layer = Layer(composition, 900, 41, 10, 41);
        AAF::Effect* effect = Effect(c.operation);
        // Set for the unsupported ids as well, which shows that the operation id decides and a
        // usable amplitude does not get through.
        Constant(*effect, kAmplitude, 2, 1);
        layer->AddEffect(std::unique_ptr<AAF::Effect>(effect));
        AddMasterClip(layer->GetMediaMobID());
        // Building the clip applies the effects, so the layer's level keys are read after it.
        // Index 1 shows as track 2 in the warning.
        TessAAFImport::AudioClip clip(*importer, *layer, composition, 1);
        EXPECT_TRUE(clip.IsWritten());
        EXPECT_EQ(Keys(layer->GetLevelKeyframes()), c.level);
        EXPECT_EQ(Log(), c.log);
    }
}
