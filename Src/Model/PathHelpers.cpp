#include "Model/PathHelpers.h"

#include <filesystem>
#include <system_error>

kvocore::UTF16String FileNamePart(std::u16string_view path)
{
    const size_t sep = path.rfind(kModelPathSeparator);
    return kvocore::UTF16String(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

kvocore::UTF16String DirectoryPart(std::u16string_view path)
{
    const size_t sep = path.rfind(kModelPathSeparator);
    return sep == std::u16string_view::npos ? kvocore::UTF16String() : kvocore::UTF16String(path.substr(0, sep));
}

bool FileExists(std::u16string_view path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(kvocore::utility::UTF16ToUTF8(path)), ec);
}
