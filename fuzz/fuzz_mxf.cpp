// libFuzzer target: the MXF header reader on arbitrary bytes, then every item it read and
// every look-up of the export.
#include <cstdint>
#include <string>
#include <unistd.h>

#include "MXF/MXFHeaderMetadata.h"
#include "Platform/kvoString.h"
#include "Writer/MXFLookups.h"

namespace {

// Feeds each input to the MXF code twice through one scratch file: first to HeaderMetadata
// directly, then, only if that read succeeds, to the look-up functions, which open the same path
// again. The process ID in the name keeps parallel fuzzing processes apart. Results are discarded,
// since the target looks only for crashes and sanitizer reports.
std::string ScratchPath()
{
    return "/tmp/fuzz_mxf_" + std::to_string(::getpid()) + ".mxf";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchPath();
    // Mode "wb" empties the file first, so a short input is not followed by the tail of a longer
    // earlier one.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    MXF::FileSource file;
    std::string error;
    if (!file.Open(path, error))
        return 0;
    auto metadata = MXF::HeaderMetadata::Read(file, error);
    if (!metadata)
        return 0;
    // Touch every item of every set through the typed getters and the references.
    for (const MXF::MetadataSet& set : metadata->Sets()) {
        // Each property goes through each getter whatever its real type, so the getters also meet
        // items of the wrong size or kind.
        for (int p = 0; p < static_cast<int>(MXF::Prop::Count); ++p) {
            const auto prop = static_cast<MXF::Prop>(p);
            (void)metadata->GetUInt32(set, prop);
            (void)metadata->GetInt64(set, prop);
            (void)metadata->GetRational(set, prop);
            (void)metadata->GetUMID(set, prop);
            (void)metadata->GetText(set, prop);
            (void)metadata->GetInt32Array(set, prop);
            (void)metadata->GetReferences(set, prop);
        }
    }
    MXFMetadataRef ref;
    const kvocore::UTF16String wide = kvocore::utility::UTF8ToUTF16(path);
    if (OpenMXFMetadata(wide, ref)) {
        MXF::UMID umid;
        (void)GetMXFMaterialUMID(ref, umid);
        MXFPictureInfo picture;
        GetMXFPictureInfo(ref, picture);
        (void)GetMXFPictureFormatCode(ref);
        // Four track numbers are tried however many the file has, so absent tracks are asked for
        // too.
        for (uint32_t track = 0; track < 4; ++track) {
            (void)GetMXFPackageUID(ref, track, false, umid);
            (void)GetMXFPackageUID(ref, track, true, umid);
            MXFSoundInfo sound;
            (void)GetMXFSoundInfo(ref, track, sound);
        }
        int64_t length = 0;
        (void)GetMXFEssenceBodyPosition(wide, length);
    }
    return 0;
}
