// The default answers of the media look-ups: the MXF inspection and the media file reader.
#include "Writer/AAFExporterMedia.h"

#include <algorithm>

#include "Writer/MXFLookups.h"
#include "Writer/MediaFileReader.h"

namespace AAF {

// Answers the writer's questions about media files by calling the MXF inspection and the media
// file reader and translating their results into the writer's own types. The methods that return
// bool and fill a caller's value write to it only once the answer is known to be usable, so false
// leaves it as it was. Nothing is kept between calls, which lets one shared instance serve all
// callers. The methods are virtual, so a subclass can replace single answers.
bool ExportMediaQueries::IsMXFFile(const kvocore::UTF16String& path) { return IsMXFPath(path); }

bool ExportMediaQueries::MaterialUMID(const MXFMetadataRef& metadata, std::array<uint8_t, 32>& umid)
{
    // The id goes to a local first, so umid is not touched when the look-up fails.
    MXF::UMID out;
    if (!GetMXFMaterialUMID(metadata, out))
        return false;
    std::copy(out.begin(), out.end(), umid.begin());
    return true;
}

bool ExportMediaQueries::PackageUID(const MXFMetadataRef& metadata, uint32_t track, bool force,
                                    std::array<uint8_t, 32>& umid)
{
    MXF::UMID out;
    if (!GetMXFPackageUID(metadata, track, force, out))
        return false;
    std::copy(out.begin(), out.end(), umid.begin());
    return true;
}

bool ExportMediaQueries::PictureValues(const MXFMetadataRef& metadata, ExportPictureValues& values)
{
    // Sentinels tell which values the file gave.
    MXFPictureInfo info;
    constexpr uint32_t kUnset = 0xFFFFFFFFu;
    info.horizontalSubsampling = info.verticalSubsampling = kUnset;
    info.sampled.width = info.sampled.height = kUnset;
    info.display.width = info.display.height = kUnset;
    info.stored.width = info.stored.height = kUnset;
    info.aspectRatio = Rational{0, 0};
    info.videoLineMap[0] = info.videoLineMap[1] = int32_t(0x80000000);
    // The call's outcome is judged by the sentinels it leaves in place, not by a return value.
    GetMXFPictureInfo(metadata, info);
    if (info.stored.width == kUnset && info.stored.height == kUnset)
        return false; // no picture descriptor
    values.codingLabel = info.pictureEssenceCoding;
    if (info.frameLayout)
        values.frameLayout = int32_t(*info.frameLayout);
    if (info.horizontalSubsampling != kUnset)
        values.horizontalSubsampling = info.horizontalSubsampling;
    if (info.verticalSubsampling != kUnset)
        values.verticalSubsampling = info.verticalSubsampling;
    // One stored dimension is enough to count as a picture; the one that is missing is passed on
    // as 0.
    values.storedWidth = info.stored.width == kUnset ? 0 : info.stored.width;
    values.storedHeight = info.stored.height == kUnset ? 0 : info.stored.height;
    // A width is used only together with its height: 1920 with an unset height leaves both sampled
    // values untouched.
    if (info.sampled.width != kUnset && info.sampled.height != kUnset) {
        values.sampledWidth = info.sampled.width;
        values.sampledHeight = info.sampled.height;
    }
    if (info.display.width != kUnset && info.display.height != kUnset) {
        values.displayWidth = info.display.width;
        values.displayHeight = info.display.height;
    }
    // A zero denominator is the mark set above, and it also keeps an unusable ratio from the
    // writer.
    if (info.aspectRatio.denominator != 0)
        values.aspectRatio = info.aspectRatio;
    if (info.videoLineMap[0] != int32_t(0x80000000))
        values.videoLineMap = std::array<int32_t, 2>{info.videoLineMap[0], info.videoLineMap[1]};
    return true;
}

int32_t ExportMediaQueries::PictureFormatCode(const MXFMetadataRef& metadata)
{
    return GetMXFPictureFormatCode(metadata);
}

bool ExportMediaQueries::SoundValues(const MXFMetadataRef& metadata, uint32_t track, ExportSoundValues& values)
{
    MXFSoundInfo info;
    (void)GetMXFSoundInfo(metadata, track, info);
    // The return value is dropped because the held values tell more exactly what was found.
    const MXFSoundInfo::Held& held = info.held;
    // All three must be there. A descriptor with channel count and bit depth on a track without a
    // sequence still gives false, before anything is written to values.
    if (!held.trackHasSequence || !held.channelCount || !held.quantizationBits)
        return false;
    values.editRate = Rational{int32_t(info.editRateNumerator), int32_t(info.editRateDenominator)};
    values.duration = info.duration;
    values.channelCount = *held.channelCount;
    values.quantizationBits = *held.quantizationBits;
    values.locked = held.locked;
    values.audioRefLevel = held.audioRefLevel;
    values.dialNorm = held.dialNorm;
    if (held.electroSpatialFormulation)
        values.electroSpatial = int32_t(*held.electroSpatialFormulation);
    values.audioSamplingRate = info.audioSamplingRate;
    if (info.blockAlign)
        values.blockAlign = uint16_t(*info.blockAlign);
    values.averageBytesPerSecond = info.averageBytesPerSecond;
    return true;
}

MXFMetadataRef ExportMediaQueries::OpenMetadata(const kvocore::UTF16String& path)
{
    MXFMetadataRef metadata;
    if (!OpenMXFMetadata(path, metadata))
        metadata.reset();
    // The reference is emptied on failure whatever the call left in it, so callers need only test
    // it.
    return metadata;
}

int64_t ExportMediaQueries::EssenceBodyPosition(const kvocore::UTF16String& path)
{
    // The call demands a length, which nobody here needs; only the position is returned.
    int64_t length = 0;
    return GetMXFEssenceBodyPosition(path, length);
}

ExportMediaQueries::OmfiChunk ExportMediaQueries::ReadOmfiChunk(const kvocore::UTF16String& path,
                                                               std::vector<uint8_t>& bytes)
{
    // Cleared first, so a file that cannot be opened leaves no bytes from an earlier call.
    bytes.clear();
    MediaFileReader* reader = nullptr;
    if (OpenMediaFileReader(path, nullptr, 9999999, reader) != 0 || !reader)
        return OmfiChunk::kCannotOpen;
    // Without the leading :: the name would find this method itself. The reader is closed and then
    // destroyed whether or not a chunk was found.
    bool found = ::ReadOmfiChunk(reader, bytes);
    CloseMediaFileReader(reader);
    DestroyMediaFileReader(reader);
    return found ? OmfiChunk::kFound : OmfiChunk::kNone;
}

ExportMediaQueries& DefaultExportMediaQueries()
{
    // Created on the first call and shared from then on; callers get a reference and must not
    // delete it.
    static ExportMediaQueries queries;
    return queries;
}

} // namespace AAF
