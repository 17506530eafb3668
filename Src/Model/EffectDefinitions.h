// The one table of effects for both directions. The ids of the AAF operation, parameter and type
// definitions (the standard ones from the generated AAFStore/AAFIds.h, the Avid extensions here),
// and each effect as the two sides use it: the AAF operation and parameters with the names the
// export writes, the host filter or transition with its match name, display name and the
// positions of its parameters. The import matches by these ids and writes these names and
// positions; the export reads these names and positions and writes these definitions. The value
// scales of the two sides are in Model/EffectValueScales.h.
#pragma once
#include <cstdint>

#include "AAFStore/AAFIds.h"
#include "Model/AAFTypes.h"

namespace EffectDefs {

// An AUID from its registry text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (either case).
consteval AUID AUIDFromText(const char* text)
{
    auto hex = [](char c) -> uint32_t {
        return c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10) : uint32_t(c - 'A' + 10);
    };
    auto field = [&](int at, int digits) {
        uint32_t v = 0;
        for (int i = 0; i < digits; ++i)
            v = v << 4 | hex(text[at + i]);
        return v;
    };
    AUID id{};
    id.Data1 = field(0, 8);
    id.Data2 = uint16_t(field(9, 4));
    id.Data3 = uint16_t(field(14, 4));
    id.Data4[0] = uint8_t(field(19, 2));
    id.Data4[1] = uint8_t(field(21, 2));
    for (int i = 0; i < 6; ++i)
        id.Data4[2 + i] = uint8_t(field(24 + 2 * i, 2));
    return id;
}

// ---- Definition ids ----

// Video operations that become filters.
inline constexpr AUID kVideoFlip = aafstore::kAAFOperationDef_Flip;
inline constexpr AUID kVideoFlop = aafstore::kAAFOperationDef_Flop;
inline constexpr AUID kVideoFlipFlop = aafstore::kAAFOperationDef_FlipFlop;
inline constexpr AUID kVideoCrop = aafstore::kAAFOperationDef_VideoCrop;
inline constexpr AUID kPictureInPicture = AUIDFromText("D94E75C2-6ADF-11D3-80CF-006008143E6F");
inline constexpr AUID kVideoCornerPinning = aafstore::kAAFOperationDef_VideoCornerPinning;
inline constexpr AUID kVideoChromaKey = aafstore::kAAFOperationDef_VideoChromaKey;
// Video operations that become clip properties.
inline constexpr AUID kVideoSpeedControl = aafstore::kAAFOperationDef_VideoSpeedControl;
inline constexpr AUID kVideoRepeat = aafstore::kAAFOperationDef_VideoRepeat;
inline constexpr AUID kVideoPosition = aafstore::kAAFOperationDef_VideoPosition;
inline constexpr AUID kVideoScale = aafstore::kAAFOperationDef_VideoScale;
inline constexpr AUID kVideoRotate = aafstore::kAAFOperationDef_VideoRotate;
// Transitions; a dissolve on a clip (not a transition) is its opacity.
inline constexpr AUID kVideoDissolve = aafstore::kAAFOperationDef_VideoDissolve;
inline constexpr AUID kSMPTEVideoWipe = aafstore::kAAFOperationDef_SMPTEVideoWipe;
// Audio operations.
inline constexpr AUID kMonoAudioGain = aafstore::kAAFOperationDef_MonoAudioGain;
inline constexpr AUID kStereoAudioGain = aafstore::kAAFOperationDef_StereoAudioGain;
inline constexpr AUID kMonoAudioPan = aafstore::kAAFOperationDef_MonoAudioPan;
inline constexpr AUID kAudioChannelCombiner = AUIDFromText("6B46DD7A-132D-4856-AB21-8B751D8462EC");
// The legacy form's superimpose.
inline constexpr AUID kSuperimpose = AUIDFromText("F9FF09D2-CC85-3D29-A982-A8776842DAC0");

// Crop sides.
inline constexpr AUID kCropLeft = aafstore::kAAFParameterDef_CropLeft;
inline constexpr AUID kCropTop = aafstore::kAAFParameterDef_CropTop;
inline constexpr AUID kCropRight = aafstore::kAAFParameterDef_CropRight;
inline constexpr AUID kCropBottom = aafstore::kAAFParameterDef_CropBottom;
// Corner pins, x then y of each corner.
inline constexpr AUID kPinTopLeftX = aafstore::kAAFParameterDef_PinTopLeftX;
inline constexpr AUID kPinTopLeftY = aafstore::kAAFParameterDef_PinTopLeftY;
inline constexpr AUID kPinTopRightX = aafstore::kAAFParameterDef_PinTopRightX;
inline constexpr AUID kPinTopRightY = aafstore::kAAFParameterDef_PinTopRightY;
inline constexpr AUID kPinBottomLeftX = aafstore::kAAFParameterDef_PinBottomLeftX;
inline constexpr AUID kPinBottomLeftY = aafstore::kAAFParameterDef_PinBottomLeftY;
inline constexpr AUID kPinBottomRightX = aafstore::kAAFParameterDef_PinBottomRightX;
inline constexpr AUID kPinBottomRightY = aafstore::kAAFParameterDef_PinBottomRightY;
// Clip properties and the opacity and transition level.
inline constexpr AUID kSpeedRatio = aafstore::kAAFParameterDef_SpeedRatio;
inline constexpr AUID kPositionOffsetX = aafstore::kAAFParameterDef_PositionOffsetX;
inline constexpr AUID kPositionOffsetY = aafstore::kAAFParameterDef_PositionOffsetY;
inline constexpr AUID kScaleX = aafstore::kAAFParameterDef_ScaleX;
inline constexpr AUID kScaleY = aafstore::kAAFParameterDef_ScaleY;
inline constexpr AUID kRotation = aafstore::kAAFParameterDef_Rotation;
inline constexpr AUID kLevel = aafstore::kAAFParameterDef_Level;
inline constexpr AUID kSMPTEWipeNumber = aafstore::kAAFParameterDef_SMPTEWipeNumber;
inline constexpr AUID kSMPTEReverse = aafstore::kAAFParameterDef_SMPTEReverse;
// Audio gain and pan.
inline constexpr AUID kAmplitude = aafstore::kAAFParameterDef_Amplitude;
inline constexpr AUID kPanValue = aafstore::kAAFParameterDef_Pan;
// Avid parameters: the picture-in-picture blobs, the speed and gain ratios, the superimpose.
inline constexpr AUID kAvidParameterByteOrder = AUIDFromText("C0038672-A8CF-11D3-A05B-006094EB75CB");
inline constexpr AUID kAvidCrop = AUIDFromText("8BC42739-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidPositionX = AUIDFromText("8BC42737-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidPositionY = AUIDFromText("8BC42738-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidScale = AUIDFromText("8BC4273A-6BAB-11D3-80CF-006008143E6F");
// The Avid ratio: a speed ratio of a motion control, a base gain of an audio gain.
inline constexpr AUID kAvidRatio = AUIDFromText("5B22FF72-C51B-11D3-A069-006094EB75CB");
inline constexpr AUID kSpeedRatio2 = kAvidRatio;
inline constexpr AUID kBaseGain = kAvidRatio;
inline constexpr AUID kGainCurve = AUIDFromText("47C00F7D-FB55-11D3-9FF7-0004AC969F50");
inline constexpr AUID kAvidPhase = AUIDFromText("5B22FF71-C51B-11D3-A069-006094EB75CB");
inline constexpr AUID kAvidFixedAspect = AUIDFromText("8D56812B-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidKey2Enabled = AUIDFromText("8D56814D-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidKeySSEnabled = AUIDFromText("8D568153-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidEffectID = AUIDFromText("93994BD6-A81D-11D3-A05B-006094EB75CB");
inline constexpr AUID kAvidKeyOpacity = AUIDFromText("8D56813D-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidIsTrimGain = AUIDFromText("922D458D-8F22-11D4-A03C-0004AC969F50");

// Value types.
inline constexpr AUID kRationalType = aafstore::kAAFTypeID_Rational;
inline constexpr AUID kInt32Type = aafstore::kAAFTypeID_Int32;
inline constexpr AUID kUInt16Type = aafstore::kAAFTypeID_UInt16;
inline constexpr AUID kBooleanType = aafstore::kAAFTypeID_Boolean;
inline constexpr AUID kUInt8ArrayType = aafstore::kAAFTypeID_UInt8Array;
inline constexpr AUID kAvidPositionType = aafstore::kAAFTypeID_AvidPosition;
inline constexpr AUID kAvidScaleType = aafstore::kAAFTypeID_AvidScale;
inline constexpr AUID kAvidCropType = aafstore::kAAFTypeID_AvidCrop;

// ---- The effects of the two sides ----

// An AAF operation or parameter as the export writes it: the definition and the name given to it.
struct Def {
    AUID id;
    const char16_t* name;
};
// A host filter or transition: the match name that identifies it and the name it shows.
struct HostEffect {
    const char16_t* matchName;
    const char16_t* displayName;
};

// Flips: a flip is the host's vertical flip, a flop its horizontal flip, a flip-flop both.
namespace VerticalFlip {
inline constexpr HostEffect kHost{u"VQ.QRVX Vertical Flip", u"Vertical Flip"};
inline constexpr Def kOperation{kVideoFlip, u"Video Flip"};
} // namespace VerticalFlip
namespace HorizontalFlip {
inline constexpr HostEffect kHost{u"VQ.QRVX Horizontal Flip", u"Horizontal Flip"};
inline constexpr Def kOperation{kVideoFlop, u"Video Flop"};
} // namespace HorizontalFlip

// The crop filter: edges left, top, right, bottom, then the zoom switch. An Avid
// picture-in-picture's crop becomes the same filter.
namespace Crop {
inline constexpr HostEffect kHost{u"ZJ.QRVX ZJCrop", u"Crop"};
inline constexpr Def kOperation{kVideoCrop, u"Video Crop"};
// leading: the AAF value counts from the left or top edge (EffectValueScales.h).
struct Side {
    int position;
    const char16_t* hostName;
    bool leading;
    Def param;
};
inline constexpr Side kSides[] = {
    {0, u"Left", true, {kCropLeft, u"CropLeft"}},
    {1, u"Top", true, {kCropTop, u"CropTop"}},
    {2, u"Right", false, {kCropRight, u"CropRight"}},
    {3, u"Bottom", false, {kCropBottom, u"CropBottom"}},
};
inline constexpr int kZoom = 4;
} // namespace Crop

// The corner pin filter: upper left, upper right, lower left, lower right, each a point whose
// default is its corner of the frame.
namespace CornerPin {
inline constexpr HostEffect kHost{u"ZJ.QRVX Corner Pin", u"Corner Pin"};
inline constexpr Def kOperation{kVideoCornerPinning, u"Video Corner Pinning"};
struct Corner {
    int position;
    const char16_t* hostName;
    double x, y; // the default, in host units
    const char16_t* defaultText;
    Def paramX, paramY;
};
inline constexpr Corner kCorners[] = {
    {0, u"Upper Left", 0.0, 0.0, u"0.0:0.0", {kPinTopLeftX, u"Pin Top Left X"}, {kPinTopLeftY, u"Pin Top Left Y"}},
    {1, u"Upper Right", 1.0, 0.0, u"1.0:0.0", {kPinTopRightX, u"Pin Top Right X"}, {kPinTopRightY, u"Pin Top Right Y"}},
    {2, u"Lower Left", 0.0, 1.0, u"0.0:1.0", {kPinBottomLeftX, u"Pin Bottom Left X"}, {kPinBottomLeftY, u"Pin Bottom Left Y"}},
    {3, u"Lower Right", 1.0, 1.0, u"1.0:1.0", {kPinBottomRightX, u"Pin Bottom Right X"},
     {kPinBottomRightY, u"Pin Bottom Right Y"}},
};
} // namespace CornerPin

// The chroma key filter; its parameters are not carried either way.
namespace ChromaKey {
inline constexpr HostEffect kHost{u"ZJ.QRVX Legacy Key Chroma", u"Chroma Key"};
inline constexpr Def kOperation{kVideoChromaKey, u"Video Chroma Key"};
} // namespace ChromaKey

// The motion filter: position, scale (height, or both when uniform), scale width, the uniform
// switch, rotation and the anchor point, as the clip's position, scale and rotation operations.
namespace Motion {
inline constexpr HostEffect kHost{u"ZJ.QRVX Motion", u"Motion"};
inline constexpr int kPosition = 0;
inline constexpr int kScale = 1;
inline constexpr int kScaleWidth = 2;
inline constexpr int kUniformScale = 3;
inline constexpr int kRotation = 4;
inline constexpr int kAnchorPoint = 5;
inline constexpr int kParamCount = 6;
inline constexpr Def kPositionOperation{kVideoPosition, u"Video Position"};
inline constexpr Def kPositionX{kPositionOffsetX, u"Position OffsetX"};
inline constexpr Def kPositionY{kPositionOffsetY, u"Position OffsetY"};
inline constexpr Def kScaleOperation{kVideoScale, u"Video Scale"};
inline constexpr Def kScaleXParam{kScaleX, u"ScaleX"};
inline constexpr Def kScaleYParam{kScaleY, u"ScaleY"};
inline constexpr Def kRotateOperation{kVideoRotate, u"Video Rotate"};
inline constexpr Def kRotationParam{EffectDefs::kRotation, u"Rotation"};
} // namespace Motion

// The opacity filter: one parameter, as a dissolve on the clip whose level is the opacity.
namespace Opacity {
inline constexpr HostEffect kHost{u"ZJ.QRVX Opacity", u"Opacity"};
inline constexpr int kOpacity = 0;
inline constexpr Def kOperation{kVideoDissolve, u"Opacity"};
inline constexpr Def kLevelParam{kLevel, u"Opacity"};
} // namespace Opacity

// A clip's speed and frame hold.
namespace Speed {
inline constexpr Def kOperation{kVideoSpeedControl, u"Video Speed Control"};
inline constexpr Def kRatio{kSpeedRatio, u"Speed Ratio"};
} // namespace Speed
namespace FrameHold {
inline constexpr Def kOperation{kVideoRepeat, u"Video Repeat"};
} // namespace FrameHold

// Video transitions: the cross dissolve, and the wipes and barn doors as SMPTE wipes.
namespace Dissolve {
inline constexpr HostEffect kHost{u"QRVX Cross Dissolve", u"Cross Dissolve"};
inline constexpr Def kOperation{kVideoDissolve, u"Video Dissolve"};
} // namespace Dissolve
namespace Wipe {
inline constexpr HostEffect kHost{u"QRVX Wipe", u"Wipe"};
inline constexpr HostEffect kBarnDoorsHost{u"QRVX Barn Doors", u"Barn Doors"};
inline constexpr Def kOperation{kSMPTEVideoWipe, u"SMPTE Video Wipe"};
inline constexpr Def kNumber{kSMPTEWipeNumber, u"SMPTE Wipe Number"};
inline constexpr Def kReverse{kSMPTEReverse, u"SMPTE Reverse"};
// A host direction code and its SMPTE wipe. An inverted direction is its wipe reversed: the
// import reads each wipe back as its direction that is not inverted.
struct Code {
    int32_t direction;
    int32_t wipe;
    bool inverted;
};
inline constexpr Code kWipeCodes[] = {
    {8, 1, false}, {2, 1, true}, {1, 2, false}, {4, 2, true},
    {128, 41, false}, {32, 41, true}, {16, 42, false}, {64, 42, true},
};
inline constexpr Code kBarnDoorsCodes[] = {{5, 21, false}, {10, 22, false}};
constexpr bool IsInverted(int32_t direction)
{
    for (const Code& code : kWipeCodes)
        if (code.direction == direction)
            return code.inverted;
    return false;
}
} // namespace Wipe
// Every transition's level.
inline constexpr Def kTransitionLevel{kLevel, u"Level"};

// A clip's volume filter: the bypass, then the level (0.5 is unity gain); the match name by
// channel type (mono, stereo, 5.1). Written as a mono gain's amplitude.
namespace ClipVolume {
inline constexpr const char16_t* kMatchNames[] = {u"Internal Volume Mono", u"Internal Volume Stereo",
                                                  u"Internal Volume 5.1"};
inline constexpr const char16_t* kDisplayName = u"Volume";
inline constexpr int kBypass = 0;
inline constexpr int kLevel = 1;
inline constexpr Def kOperation{kMonoAudioGain, u"Mono Audio Gain"};
inline constexpr Def kAmplitudeParam{kAmplitude, u"Amplitude multiplier"};
} // namespace ClipVolume

// A track's fader: the volume (1.0 is unity gain), then the mute; and the track's pan (0.5 the
// centre). Written as the track's mono gain and mono pan.
namespace TrackVolume {
inline constexpr int kVolume = 0;
inline constexpr int kMute = 1;
inline constexpr Def kOperation{kMonoAudioGain, u"Mono Audio Gain"};
inline constexpr Def kAmplitudeParam{kAmplitude, u"Amplitude multiplier"};
} // namespace TrackVolume
namespace TrackPan {
inline constexpr Def kOperation{kMonoAudioPan, u"Mono Audio Pan"};
inline constexpr Def kPanParam{kPanValue, u"Pan value"};
} // namespace TrackPan

// The legacy form's Avid effects. One picture-in-picture per clip carries position, scale and crop
// as blobs; a superimpose the opacity; the speed, frame hold and clip gain are Avid operations on
// the standard ids.
namespace Legacy {
inline constexpr Def kPictureInPictureOperation{kPictureInPicture, u"Picture-In-Picture"};
inline constexpr Def kByteOrder{kAvidParameterByteOrder, u"AvidParameterByteOrder"};
inline constexpr Def kPositionX{kAvidPositionX, u"Position OffsetX"};
inline constexpr Def kPositionY{kAvidPositionY, u"Position OffsetY"};
inline constexpr Def kScale{kAvidScale, u"AvidScale"};
inline constexpr Def kCrop{kAvidCrop, u"AvidCrop"};
inline constexpr Def kSuperimposeOperation{kSuperimpose, u"Superimpose_2"};
inline constexpr Def kFixedAspect{kAvidFixedAspect, u"AFX_FIXED_ASPECT_U"};
inline constexpr Def kKey2Enabled{kAvidKey2Enabled, u"AFX_FG_KEY2_ENABLED_U"};
inline constexpr Def kKeySSEnabled{kAvidKeySSEnabled, u"AFX_FG_KEY_SS_ENABLED_U"};
inline constexpr Def kEffectID{kAvidEffectID, u"AvidEffectID"};
inline constexpr char kBlendSuper[] = "EFF2_BLEND_SUPER"; // the effect id's bytes, with the terminating zero
inline constexpr Def kKeyOpacity{kAvidKeyOpacity, u"AFX_FG_KEY_OPACITY_U"};
inline constexpr Def kMotionControl{kVideoSpeedControl, u"Motion Control"};
inline constexpr Def kRepeatControl{kVideoRepeat, u"Repeat Control"};
inline constexpr Def kPhase{kAvidPhase, u"AvidPhase"};
inline constexpr Def kRatio{kAvidRatio, u"AvidRatio"};
inline constexpr Def kAudioGain{kMonoAudioGain, u"Audio Gain"};
inline constexpr Def kClipRatio{kGainCurve, u"AvidControlClipRatio"};
inline constexpr Def kIsTrimGain{kAvidIsTrimGain, u"PanVol_IsTrimGainEffect"};
} // namespace Legacy

} // namespace EffectDefs
