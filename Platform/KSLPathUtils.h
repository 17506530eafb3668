// Paths of the foundation library. Paths are host text; the separator is '/'.
#pragma once
#include "Platform/kvoString.h"

namespace KSL::PathUtils {

inline constexpr char16_t kPathSeparator = u'/';
inline constexpr char16_t kExtension = u'.';

// The host's temporary directory (as the host set it, else $TMPDIR, else "/tmp").
kvocore::UTF16String GetTempDirectory();
// Host configuration: the temporary directory; an empty text restores the default.
void SetTempDirectory(const kvocore::UTF16String& dir);

// The path with exactly one trailing separator; an empty path stays empty.
kvocore::UTF16String AddTrailingSlash(const kvocore::UTF16String& path);
// The file name without its directory and without its extension.
kvocore::UTF16String GetFilePart(const kvocore::UTF16String& path);
// The file name without its directory, with its extension.
kvocore::UTF16String GetFullFilePart(const kvocore::UTF16String& path);
// The extension with its dot (".aaf"), empty when there is none.
kvocore::UTF16String GetExtensionPart(const kvocore::UTF16String& path);
// The directory part with its trailing separator, empty when the path has none.
kvocore::UTF16String GetDirectoryPart(const kvocore::UTF16String& path);
// There are no drives here: always empty.
kvocore::UTF16String GetDrivePart(const kvocore::UTF16String& path);
kvocore::UTF16String GetDisplayStringFromPath(const kvocore::UTF16String& path);

// True when the path exists and cannot be written.
bool IsReadOnly(const kvocore::UTF16String& path);
bool IsValidPath(const kvocore::UTF16String& path);
bool ExistsOnDisk(const kvocore::UTF16String& path);
// The path itself when nothing exists there, otherwise the first free "name_N.ext" (N from 1).
kvocore::UTF16String MakeUniqueFilename(const kvocore::UTF16String& path);

// The path as a UTF-8 file-system name.
std::string ToNative(const kvocore::UTF16String& path);

} // namespace KSL::PathUtils
