// What the writer asks of the media files it describes: the MXF look-ups (material and package
// ids, picture and sound descriptor values, essence body position) and the "omfi" chunk of a
// RIFF file. One small interface, so the writer's choices can be driven by any source of these
// answers; the default answers from the MXF inspection and the media file reader.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>
#include "Model/AAFTypes.h"
#include "Model/MXFMetadataRef.h"
#include "Platform/kvoString.h"

namespace AAF {

// Values of an MXF picture descriptor; absent values are empty.
struct ExportPictureValues {
    std::optional<std::array<uint8_t, 16>> codingLabel;   // picture essence coding label
    std::optional<int32_t> frameLayout;                  // the descriptor's own layout code
    std::optional<uint32_t> horizontalSubsampling, verticalSubsampling;
    uint32_t storedWidth = 0, storedHeight = 0;
    std::optional<uint32_t> sampledWidth, sampledHeight; // both or neither
    std::optional<uint32_t> displayWidth, displayHeight;
    std::optional<Rational> aspectRatio;
    std::optional<std::array<int32_t, 2>> videoLineMap;
};

// Values of an MXF sound descriptor and its track.
struct ExportSoundValues {
    Rational editRate{0, 1};                 // of the track
    int64_t duration = 0;                    // in edit units of the track
    uint32_t channelCount = 0;
    uint32_t quantizationBits = 0;
    // Optional in a sound descriptor: empty when the file has none, and then not written.
    std::optional<bool> locked;
    std::optional<int32_t> audioRefLevel;
    std::optional<int32_t> dialNorm;
    std::optional<int32_t> electroSpatial;
    std::optional<Rational> audioSamplingRate; // the descriptor's own
    std::optional<uint16_t> blockAlign;        // the descriptor's own
    std::optional<uint32_t> averageBytesPerSecond;
};

class ExportMediaQueries {
public:
    virtual ~ExportMediaQueries() = default;

    // ".mxf" in any case; false for an empty path.
    virtual bool IsMXFFile(const kvocore::UTF16String& path);
    // The material package's UMID.
    virtual bool MaterialUMID(const MXFMetadataRef& metadata, std::array<uint8_t, 32>& umid);
    // Track 0: the picture's file package; track n: sound track n (force: through the material
    // package's n-th sound track).
    virtual bool PackageUID(const MXFMetadataRef& metadata, uint32_t track, bool force,
                            std::array<uint8_t, 32>& umid);
    // False when the file has no picture descriptor.
    virtual bool PictureValues(const MXFMetadataRef& metadata, ExportPictureValues& values);
    // The picture format code of the coding label (0 without one); odd codes are 59.94 rates.
    virtual int32_t PictureFormatCode(const MXFMetadataRef& metadata);
    // False unless the descriptor of sound track n has its channel count and quantisation bits and
    // the track a sequence; of the optional values, those the descriptor lacks stay empty.
    virtual bool SoundValues(const MXFMetadataRef& metadata, uint32_t track, ExportSoundValues& values);
    // The header metadata of another MXF file; empty when it cannot be read.
    virtual MXFMetadataRef OpenMetadata(const kvocore::UTF16String& path);
    // File offset of the first essence element's value, 0 when unknown.
    virtual int64_t EssenceBodyPosition(const kvocore::UTF16String& path);
    // Whether the file opens; and the data of its last "omfi" chunk when it has one.
    enum class OmfiChunk { kCannotOpen, kNone, kFound };
    virtual OmfiChunk ReadOmfiChunk(const kvocore::UTF16String& path, std::vector<uint8_t>& bytes);
};

// The answers the writer uses unless another is installed.
ExportMediaQueries& DefaultExportMediaQueries();

} // namespace AAF
