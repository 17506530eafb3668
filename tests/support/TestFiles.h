// Helpers of every test program: text conversions, whole files, shell quoting and scratch folders.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/kvoString.h"

namespace testsupport {

namespace fs = std::filesystem;

std::string U8(const kvocore::UTF16String& text);
kvocore::UTF16String U16(const std::string& utf8);

// The whole file; empty when it cannot be read.
std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);
// Whether anything stands at the path (a dangling link too).
bool Exists(const fs::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> List(const fs::path& dir);
// The path in single quotes, for a command line run by the shell.
std::string Quote(const fs::path& path);

// A fresh folder under the temporary folder, removed at the end with everything in it (entries
// a test made read-only too).
struct TempDir {
    explicit TempDir(const std::string& tag = "tess-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
    fs::path path;
};

} // namespace testsupport
