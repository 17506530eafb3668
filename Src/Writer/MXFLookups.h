// MXF inspection: the identifiers and descriptor values that an MXF media file carries,
// read from its header metadata for the file source mobs and master mobs of an export.
// Every look-up takes its own copy of the handle and never throws: a value the file does
// not hold gives false, 0 or none and leaves the caller's out-values as they were.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include "MXF/MXFUMID.h"
#include "Model/AAFTypes.h"
#include "Model/MXFMetadataRef.h"
#include "Platform/kvoString.h"

namespace MXF { class Dictionary; }

// Shared handle of the process-wide metadata dictionary.
using MXFDictionaryRef = std::shared_ptr<const MXF::Dictionary>;

// A 16-byte SMPTE universal label, in file order.
using MXFLabel = std::array<uint8_t, 16>;

struct MXFRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Out-values of GetMXFPictureInfo; a value the file lacks keeps what the caller put in.
struct MXFPictureInfo {
    bool is5994 = false;            // the coding label is one of the 59.94-family labels
    bool frameLayoutAbsent = false; // the descriptor has no frame layout
    uint32_t horizontalSubsampling = 0;
    uint32_t verticalSubsampling = 0;
    MXFRect stored;
    MXFRect sampled;
    MXFRect display;
    Rational aspectRatio{0, 0};
    int32_t videoLineMap[2] = {0, 0};
    // Set only from the file: absent when the descriptor has none.
    std::optional<MXFLabel> pictureEssenceCoding;
    std::optional<uint8_t> frameLayout;
};

// Out-values of GetMXFSoundInfo.
struct MXFSoundInfo {
    uint32_t bytesPerSecond = 0;    // quantisation bits / 8 x edit rate numerator
    uint32_t editRateNumerator = 0;
    uint32_t editRateDenominator = 0;
    int64_t duration = 0;           // edit units of the track
    uint32_t channelCount = 0;
    uint32_t quantizationBits = 0;
    bool locked = false;
    int32_t audioRefLevel = 0;
    int32_t dialNorm = 0;
    uint32_t electroSpatialFormulation = 0;
    // Set only from the sound descriptor: absent when it has none.
    std::optional<Rational> audioSamplingRate;
    std::optional<uint32_t> blockAlign;
    std::optional<uint32_t> averageBytesPerSecond;
    // Each of the six descriptor values as the file holds it, also when it lacks others (writers
    // often leave out the optional locked flag, levels and formulation), and whether the track
    // has a sequence.
    struct Held {
        std::optional<uint32_t> channelCount;
        std::optional<uint32_t> quantizationBits;
        std::optional<bool> locked;
        std::optional<int32_t> audioRefLevel;
        std::optional<int32_t> dialNorm;
        std::optional<uint32_t> electroSpatialFormulation;
        bool trackHasSequence = false;
    } held;
};

// Reads the header metadata of the MXF file at path; true when the file holds a preface.
// Loads the process-wide dictionary first when it is not loaded yet.
bool OpenMXFMetadata(const kvocore::UTF16String& path, MXFMetadataRef& out);

// Loads "mxf_file.bin" from the host's "dictionaries" directory into a new dictionary;
// false (out unchanged) when it cannot be read. The reader's tables are built in, so the
// metadata reads the same with or without it.
bool LoadMXFDictionary(MXFDictionaryRef& out);

// The material package's UMID.
bool GetMXFMaterialUMID(MXFMetadataRef metadata, MXF::UMID& out);

// Track 0: the file package's UID when the file has a picture descriptor. Track n from 1:
// the file package's UID when its descriptor is a sound descriptor and force is clear, else
// the package named by the first source clip of the material package's sound track n.
bool GetMXFPackageUID(MXFMetadataRef metadata, uint32_t track, bool force, MXF::UMID& out);

// The values of the first picture descriptor of the source packages.
void GetMXFPictureInfo(MXFMetadataRef metadata, MXFPictureInfo& info);

// The code of the picture essence coding label (D-10 and DV rows), 0 for any other label
// or none. Odd codes are the 59.94 family.
int32_t GetMXFPictureFormatCode(MXFMetadataRef metadata);

// The sound values of track n (from 1): edit rate and duration from the material package's
// sound track n, the rest from the file package's sound descriptor of that track. True only
// when the descriptor gave all six values and the track has a sequence.
bool GetMXFSoundInfo(MXFMetadataRef metadata, uint32_t track, MXFSoundInfo& info);

// The file offset of the value of the file package's first essence element, with its
// value length in length; 0 (length unchanged) when the file cannot tell.
int64_t GetMXFEssenceBodyPosition(const kvocore::UTF16String& path, int64_t& length);

// The path's extension is ".mxf" in any letter case.
bool IsMXFPath(const kvocore::UTF16String& path);

// Test hooks: the process-wide dictionary (empty until the first OpenMXFMetadata loads it)
// and a reset to the module's load-time state.
MXFDictionaryRef GetMXFDictionaryForTesting();
void ResetMXFDictionaryForTesting();
