// The AAF operation and parameter definitions that the import's effect mapping understands,
// matched by id (files name them differently or not at all).
#pragma once
#include "Import/Effects/EffectParamKeyframes.h"

namespace TessAAFImport::EffectIDs {

// Video operations that become filters.
inline constexpr AUID kVideoFlip = EffectDefs::kVideoFlip;
inline constexpr AUID kVideoFlop = EffectDefs::kVideoFlop;
inline constexpr AUID kVideoFlipFlop = EffectDefs::kVideoFlipFlop;
inline constexpr AUID kVideoCrop = EffectDefs::kVideoCrop;
inline constexpr AUID kPictureInPicture = EffectDefs::kPictureInPicture;
inline constexpr AUID kVideoCornerPinning = EffectDefs::kVideoCornerPinning;
inline constexpr AUID kVideoChromaKey = EffectDefs::kVideoChromaKey;
// Video operations that become clip properties.
inline constexpr AUID kVideoSpeedControl = EffectDefs::kVideoSpeedControl;
inline constexpr AUID kVideoRepeat = EffectDefs::kVideoRepeat;
inline constexpr AUID kVideoPosition = EffectDefs::kVideoPosition;
inline constexpr AUID kVideoScale = EffectDefs::kVideoScale;
inline constexpr AUID kVideoRotate = EffectDefs::kVideoRotate;
// A dissolve on a clip (not a transition) is its opacity, its Level the opacity's fraction.
inline constexpr AUID kVideoDissolve = EffectDefs::kVideoDissolve;
// Audio operations.
inline constexpr AUID kMonoAudioGain = EffectDefs::kMonoAudioGain;
inline constexpr AUID kStereoAudioGain = EffectDefs::kStereoAudioGain;

// Crop sides.
inline constexpr AUID kCropLeft = EffectDefs::kCropLeft;
inline constexpr AUID kCropTop = EffectDefs::kCropTop;
inline constexpr AUID kCropRight = EffectDefs::kCropRight;
inline constexpr AUID kCropBottom = EffectDefs::kCropBottom;
// Avid picture parameters.
inline constexpr AUID kAvidParameterByteOrder = EffectDefs::kAvidParameterByteOrder;
inline constexpr AUID kAvidCrop = EffectDefs::kAvidCrop;
inline constexpr AUID kAvidPositionX = EffectDefs::kAvidPositionX;
inline constexpr AUID kAvidPositionY = EffectDefs::kAvidPositionY;
inline constexpr AUID kAvidScale = EffectDefs::kAvidScale;
inline constexpr AUID kLevel = EffectDefs::kLevel;
// Corner pins, x then y of each corner.
inline constexpr AUID kPinTopLeftX = EffectDefs::kPinTopLeftX;
inline constexpr AUID kPinTopLeftY = EffectDefs::kPinTopLeftY;
inline constexpr AUID kPinTopRightX = EffectDefs::kPinTopRightX;
inline constexpr AUID kPinTopRightY = EffectDefs::kPinTopRightY;
inline constexpr AUID kPinBottomLeftX = EffectDefs::kPinBottomLeftX;
inline constexpr AUID kPinBottomLeftY = EffectDefs::kPinBottomLeftY;
inline constexpr AUID kPinBottomRightX = EffectDefs::kPinBottomRightX;
inline constexpr AUID kPinBottomRightY = EffectDefs::kPinBottomRightY;
// Clip properties.
inline constexpr AUID kSpeedRatio = EffectDefs::kSpeedRatio;
inline constexpr AUID kSpeedRatio2 = EffectDefs::kSpeedRatio2;
inline constexpr AUID kPositionOffsetX = EffectDefs::kPositionOffsetX;
inline constexpr AUID kPositionOffsetY = EffectDefs::kPositionOffsetY;
inline constexpr AUID kScaleX = EffectDefs::kScaleX;
inline constexpr AUID kScaleY = EffectDefs::kScaleY;
inline constexpr AUID kRotation = EffectDefs::kRotation;
// Audio gain.
inline constexpr AUID kAmplitude = EffectDefs::kAmplitude;
inline constexpr AUID kBaseGain = EffectDefs::kBaseGain;
inline constexpr AUID kGainCurve = EffectDefs::kGainCurve;

} // namespace TessAAFImport::EffectIDs
