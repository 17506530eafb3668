/*
 * Answers the MXF look-ups without reading a file: opening clears the caller's reference and
 * fails, and the getters report failure or zero and leave their output arguments as they were.
 */
#include "Writer/MXFInspection.h"

#include "Platform/KSLPathUtils.h"

bool OpenMXFMetadata(const kvocore::UTF16String&, MXFMetadataRef& out)
{
    out.reset();
    return false;
}

bool LoadMXFDictionary(MXFDictionaryRef&)
{
    return false;
}

bool GetMXFMaterialUMID(MXFMetadataRef, MXF::UMID&)
{
    return false;
}

bool GetMXFPackageUID(MXFMetadataRef, uint32_t, bool, MXF::UMID&)
{
    return false;
}

void GetMXFPictureInfo(MXFMetadataRef, MXFPictureInfo&) {}

int32_t GetMXFPictureFormatCode(MXFMetadataRef)
{
    return 0;
}

bool GetMXFSoundInfo(MXFMetadataRef, uint32_t, MXFSoundInfo&)
{
    return false;
}

int64_t GetMXFEssenceBodyPosition(const kvocore::UTF16String&, int64_t&)
{
    return 0;
}

bool IsMXFPath(const kvocore::UTF16String& path)
{
    if (path.empty())
        return false;
    using kvocore::utility::FoldCase;
    // Both sides are folded, so upper-case extensions match too; the compared text includes the
    // dot.
    return FoldCase(KSL::PathUtils::GetExtensionPart(path)) == FoldCase(u".mxf");
}

MXFDictionaryRef GetMXFDictionaryForTesting()
{
    return {};
}

void ResetMXFDictionaryForTesting() {}
