// Path operations on host texts for locating media files.
#pragma once
#include <string_view>
#include "Platform/kvoString.h"

// The part after the last separator (KSL::PathUtils::kPathSeparator); the whole path when it holds none.
kvocore::UTF16String FileNamePart(std::u16string_view path);
// The path without its last separator and what follows; empty when it holds none.
kvocore::UTF16String DirectoryPart(std::u16string_view path);
// KSL::PathUtils::ExistsOnDisk.
bool FileExists(std::u16string_view path);
