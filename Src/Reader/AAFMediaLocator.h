// Text helpers of media location: locator URL decoding, case-insensitive comparisons, the volume
// map read from the mount table, and the file-system look-ups of the relink search.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/kvoString.h"

namespace AAF {

using kvocore::UTF16String;

// Volume name -> mount point (no trailing separator).
using DriveMap = std::map<UTF16String, UTF16String>;

bool IsHexDigit(char16_t c);

// Decodes "%XX" escapes in place. A run of escapes that forms valid UTF-8 becomes the characters
// it encodes; a byte that is not part of a valid sequence becomes the character of its value.
// A "%" not followed by two hex digits and every other character (also "+") stay as they are.
void PercentDecode(UTF16String& text);

// "file:///path" and "file://localhost/path" become "/path"; "file:///C:/x" becomes "C:/x"
// (a drive-letter path made elsewhere, which cannot resolve here). A file URL with another host
// ("file://VOLUME/path") is left as it is: it is the volume form that ResolveVolumeForm maps.
void FileURLToPath(UTF16String& text);

// The three decoding steps applied to every locator text.
UTF16String DecodeLocatorText(const UTF16String& raw);

// Compares the host's case-folded forms.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// Fold only the ASCII letters A to Z. EndsWith is false for an empty suffix or one longer
// than the text.
bool EndsWithIgnoreCaseASCII(std::u16string_view text, std::u16string_view suffix);
bool ContainsIgnoreCaseASCII(std::u16string_view text, std::u16string_view part);

// The file-name part of a path, split at "/" or "\" (locators of files made on other systems
// carry either separator).
UTF16String LocatorFileName(std::u16string_view path);

// Parses a mount table (the format of /proc/self/mounts: device, mount point with octal escapes,
// ...). A volume mounted at /media/USER/NAME or /mnt/NAME maps NAME to its mount point; the first
// entry for a name keeps it.
DriveMap ParseMountTable(std::string_view table);
// The drive map of this machine (empty when the mount table cannot be read).
DriveMap ReadDriveMap();

// Volume form "file://VOLUME/rest": VOLUME looked up in the map (host case folding); the result
// is the mount point followed by "/rest", or empty when the text is not of that form or the
// volume is not mapped.
UTF16String ResolveVolumeForm(const UTF16String& text, const DriveMap& drives);

// File-system services of the search (host path utilities).
bool PathExists(const UTF16String& path);
bool IsDirectoryPath(const UTF16String& path);
// Every regular file below dir, recursively, in a stable (sorted) order; at most maxCount paths
// when maxCount is not 0. Unreadable folders are passed over.
std::vector<UTF16String> ListFilesRecursive(const UTF16String& dir, size_t maxCount);
// dir followed by the separator unless it already ends in one.
UTF16String WithTrailingSeparator(const UTF16String& dir);
// The root of the volume that holds path (the drive part of a path): the topmost folder above
// it on the same device; "/" when nothing better is known.
UTF16String VolumeRootOf(const UTF16String& path);

// The same file-system answers, kept for one import. A file's existence is answered from a
// listing of its folder taken once: a name the folder does not list (ASCII letters compared
// without case) does not exist, without a look-up. A name it lists, a name with other characters
// and a folder that cannot be listed get the real look-up.
class MediaFileChecks {
public:
    bool Exists(const UTF16String& path);
    bool IsDirectory(const UTF16String& path);
    UTF16String VolumeRoot(const UTF16String& path);
    void Clear();

private:
    struct Folder {
        bool listed = false;  // false: every name needs the real look-up
        bool missing = false; // the folder is not there: nothing in it exists
        std::unordered_set<std::string> names; // ASCII letters in lower case
    };
    const Folder& FolderOf(const std::string& folder);

    std::unordered_map<std::string, Folder> mFolders;
    std::unordered_map<UTF16String, bool> mExists;
    std::unordered_map<UTF16String, bool> mDirectories;
    std::unordered_map<UTF16String, UTF16String> mVolumeRoots;
};

} // namespace AAF
