/*
 * Splits paths at their last separator and checks that they exist; the splitting works on the text
 * alone.
 */
#include "Model/PathHelpers.h"

#include "Platform/KSLPathUtils.h"

using KSL::PathUtils::kPathSeparator;

kvocore::UTF16String FileNamePart(std::u16string_view path)
{
    const size_t sep = path.rfind(kPathSeparator);
    // A path ending in a separator gives an empty name.
    return kvocore::UTF16String(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

kvocore::UTF16String DirectoryPart(std::u16string_view path)
{
    const size_t sep = path.rfind(kPathSeparator);
    return sep == std::u16string_view::npos ? kvocore::UTF16String() : kvocore::UTF16String(path.substr(0, sep));
}

bool FileExists(std::u16string_view path)
{
    // An empty path is answered without asking the disk.
    return !path.empty() && KSL::PathUtils::ExistsOnDisk(kvocore::UTF16String(path));
}
