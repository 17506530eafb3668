// The AAF operation, parameter and type definitions of the effects, for both directions: the
// import matches them by id, the export writes them.
#pragma once
#include <cstdint>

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

// Video operations that become filters.
inline constexpr AUID kVideoFlip = AUIDFromText("F1DB0F32-8D64-11D3-80DF-006008143E6F");
inline constexpr AUID kVideoFlop = AUIDFromText("F1DB0F34-8D64-11D3-80DF-006008143E6F");
inline constexpr AUID kVideoFlipFlop = AUIDFromText("F1DB0F33-8D64-11D3-80DF-006008143E6F");
inline constexpr AUID kVideoCrop = AUIDFromText("F5826680-26C5-4149-8554-43D3C7A3BC09");
inline constexpr AUID kPictureInPicture = AUIDFromText("D94E75C2-6ADF-11D3-80CF-006008143E6F");
inline constexpr AUID kVideoCornerPinning = AUIDFromText("21d5c51a-8acb-46d5-9392-5cae640c8836");
inline constexpr AUID kVideoChromaKey = AUIDFromText("30A315C2-71E5-4E82-A4EF-0513EE056B65");
// Video operations that become clip properties.
inline constexpr AUID kVideoSpeedControl = AUIDFromText("9D2EA890-0968-11D3-8A38-0050040EF7D2");
inline constexpr AUID kVideoRepeat = AUIDFromText("9D2EA891-0968-11D3-8A38-0050040EF7D2");
inline constexpr AUID kVideoPosition = AUIDFromText("86F5711E-EE72-450C-A118-17CF3B175DFF");
inline constexpr AUID kVideoScale = AUIDFromText("2E0A119D-E6F7-4BEE-B5DC-6DD42988687E");
inline constexpr AUID kVideoRotate = AUIDFromText("F2CA330D-8D45-4DB4-B1B5-136AB055586F");
// Audio operations.
inline constexpr AUID kMonoAudioGain = AUIDFromText("9D2EA894-0968-11D3-8A38-0050040EF7D2");
inline constexpr AUID kStereoAudioGain = AUIDFromText("9D2EA895-0968-11D3-8A38-0050040EF7D2");
inline constexpr AUID kAudioChannelCombiner = AUIDFromText("6B46DD7A-132D-4856-AB21-8B751D8462EC");
// Crop sides.
inline constexpr AUID kCropLeft = AUIDFromText("D47B3377-318C-4657-A9D8-75811B6DC3D1");
inline constexpr AUID kCropTop = AUIDFromText("8170A539-9B55-4051-9D4E-46598D01B914");
inline constexpr AUID kCropRight = AUIDFromText("5ECC9DD5-21C1-462B-9FEC-C2BD85F14033");
inline constexpr AUID kCropBottom = AUIDFromText("154BA82B-990A-4C80-9101-3037E28839A1");
// Avid picture parameters.
inline constexpr AUID kAvidParameterByteOrder = AUIDFromText("C0038672-A8CF-11D3-A05B-006094EB75CB");
inline constexpr AUID kAvidCrop = AUIDFromText("8BC42739-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidPositionX = AUIDFromText("8BC42737-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidPositionY = AUIDFromText("8BC42738-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidScale = AUIDFromText("8BC4273A-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kLevel = AUIDFromText("E4962320-2267-11D3-8A4C-0050040EF7D2");
// Corner pins, x then y of each corner.
inline constexpr AUID kPinTopLeftX = AUIDFromText("72a3b4a2-873d-4733-9052-9f83a706ca5b");
inline constexpr AUID kPinTopLeftY = AUIDFromText("29e4d78f-a502-4ebb-8c07-ed5a0320c1b0");
inline constexpr AUID kPinTopRightX = AUIDFromText("a95296c0-1ed9-4925-8481-2096c72e818d");
inline constexpr AUID kPinTopRightY = AUIDFromText("ce1757ae-7a0b-45d9-b3f3-3686adff1e2d");
inline constexpr AUID kPinBottomLeftX = AUIDFromText("08b2bc81-9b1b-4c01-ba73-bba3554ed029");
inline constexpr AUID kPinBottomLeftY = AUIDFromText("c163f2ff-cd83-4655-826e-3724ab7fa092");
inline constexpr AUID kPinBottomRightX = AUIDFromText("53bc5884-897f-479e-b833-191f8692100d");
inline constexpr AUID kPinBottomRightY = AUIDFromText("812fb15b-0b95-4406-878d-efaa1cffc129");
// Clip properties.
inline constexpr AUID kSpeedRatio = AUIDFromText("72559A80-24D7-11D3-8A50-0050040EF7D2");
inline constexpr AUID kSpeedRatio2 = AUIDFromText("5B22FF72-C51B-11D3-A069-006094EB75CB");
inline constexpr AUID kPositionOffsetX = AUIDFromText("c573a510-071a-454f-b617-ad6ae69054c2");
inline constexpr AUID kPositionOffsetY = AUIDFromText("82E27478-1336-4EA3-BCB9-6B8F17864C42");
inline constexpr AUID kScaleX = AUIDFromText("8D568129-847E-11D5-935A-50F857C10000");
inline constexpr AUID kScaleY = AUIDFromText("8D56812A-847E-11D5-935A-50F857C10000");
inline constexpr AUID kRotation = AUIDFromText("062CFBD8-F4B1-4A50-B944-F39E2FC73C17");
// Audio gain.
inline constexpr AUID kAmplitude = AUIDFromText("E4962321-2267-11D3-8A4C-0050040EF7D2");
inline constexpr AUID kBaseGain = AUIDFromText("5B22FF72-C51B-11D3-A069-006094EB75CB");
inline constexpr AUID kGainCurve = AUIDFromText("47C00F7D-FB55-11D3-9FF7-0004AC969F50");
// Operations and parameters that only the export writes.
inline constexpr AUID kVideoDissolve = AUIDFromText("0C3BEA40-FC05-11D2-8A29-0050040EF7D2");
inline constexpr AUID kSMPTEVideoWipe = AUIDFromText("0C3BEA44-FC05-11D2-8A29-0050040EF7D2");
inline constexpr AUID kMonoAudioPan = AUIDFromText("9D2EA893-0968-11D3-8A38-0050040EF7D2");
inline constexpr AUID kSMPTEWipeNumber = AUIDFromText("E4962323-2267-11D3-8A4C-0050040EF7D2");
inline constexpr AUID kSMPTEReverse = AUIDFromText("9C894BA0-2277-11D3-8A4C-0050040EF7D2");
inline constexpr AUID kPanValue = AUIDFromText("E4962322-2267-11D3-8A4C-0050040EF7D2");
// Value types.
inline constexpr AUID kRationalType = AUIDFromText("03010100-0000-0000-060E-2B3401040101");
inline constexpr AUID kInt32Type = AUIDFromText("01010700-0000-0000-060E-2B3401040101");
inline constexpr AUID kBooleanType = AUIDFromText("01040100-0000-0000-060E-2B3401040101");

// The legacy form's Avid effects: "Motion Control", "Repeat Control" and "Audio Gain" take the
// speed, repeat and mono gain operations; superimpose and its parameters only the export writes.
inline constexpr AUID kSuperimpose = AUIDFromText("F9FF09D2-CC85-3D29-A982-A8776842DAC0");
inline constexpr AUID kAvidPhase = AUIDFromText("5B22FF71-C51B-11D3-A069-006094EB75CB");
inline constexpr AUID kAvidRatio = kSpeedRatio2;
inline constexpr AUID kAvidFixedAspect = AUIDFromText("8D56812B-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidKey2Enabled = AUIDFromText("8D56814D-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidKeySSEnabled = AUIDFromText("8D568153-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidEffectID = AUIDFromText("93994BD6-A81D-11D3-A05B-006094EB75CB");
inline constexpr AUID kAvidKeyOpacity = AUIDFromText("8D56813D-847E-11D5-935A-50F857C10000");
inline constexpr AUID kAvidIsTrimGain = AUIDFromText("922D458D-8F22-11D4-A03C-0004AC969F50");
inline constexpr AUID kUInt16Type = AUIDFromText("01010200-0000-0000-060E-2B3401040101");
inline constexpr AUID kUInt8ArrayType = AUIDFromText("04010100-0000-0000-060E-2B3401040101");
inline constexpr AUID kAvidPositionType = AUIDFromText("8BC4272E-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidScaleType = AUIDFromText("8BC42730-6BAB-11D3-80CF-006008143E6F");
inline constexpr AUID kAvidCropType = AUIDFromText("8BC4272F-6BAB-11D3-80CF-006008143E6F");

} // namespace EffectDefs
