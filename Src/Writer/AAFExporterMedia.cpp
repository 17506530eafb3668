// The default answers of the media look-ups. The MXF look-ups answer "nothing found" until the
// MXF inspection is built in; the writer then keeps its preset values and fallbacks.
#include "Writer/AAFExporterMedia.h"

#include <memory>
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"

namespace AAF {

bool ExportMediaQueries::IsMXFFile(const kvocore::UTF16String& path)
{
    if (path.empty())
        return false;
    return kvocore::utility::FoldCase(KSL::PathUtils::GetExtensionPart(path)) == kvocore::utility::FoldCase(u".mxf");
}

bool ExportMediaQueries::MaterialUMID(const MXFMetadataRef&, std::array<uint8_t, 32>&) { return false; }

bool ExportMediaQueries::PackageUID(const MXFMetadataRef&, uint32_t, bool, std::array<uint8_t, 32>&)
{
    return false;
}

bool ExportMediaQueries::PictureValues(const MXFMetadataRef&, ExportPictureValues&) { return false; }

int32_t ExportMediaQueries::PictureFormatCode(const MXFMetadataRef&) { return 0; }

bool ExportMediaQueries::SoundValues(const MXFMetadataRef&, uint32_t, ExportSoundValues&) { return false; }

MXFMetadataRef ExportMediaQueries::OpenMetadata(const kvocore::UTF16String&) { return {}; }

int64_t ExportMediaQueries::EssenceBodyPosition(const kvocore::UTF16String&) { return 0; }

ExportMediaQueries::OmfiChunk ExportMediaQueries::ReadOmfiChunk(const kvocore::UTF16String& path,
                                                               std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (path.empty())
        return OmfiChunk::kCannotOpen;
    std::unique_ptr<KSL::File> file;
    if (KSL::File::Create(path, KSL::File::kAccess_Read, KSL::File::kShare_Read, KSL::File::kOpenExisting,
                          KSL::File::kAttributes_Normal, 0, file) < 0)
        return OmfiChunk::kCannotOpen;
    return OmfiChunk::kNone;
}

ExportMediaQueries& DefaultExportMediaQueries()
{
    static ExportMediaQueries queries;
    return queries;
}

} // namespace AAF
