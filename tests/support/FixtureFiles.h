// The AAF files of the shared fixtures, and the names of the cases made one per file.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// The shared fixtures' AAF folder.
std::filesystem::path FixturesDir();
// The .aaf files of the shared fixtures' folders (under aaf/: "real", "synthetic", "damaged"),
// sorted by path; none when the fixtures are not there.
std::vector<std::filesystem::path> FixtureFiles(std::initializer_list<const char*> folders);
inline std::vector<std::filesystem::path> FixtureFiles(const std::string& folder) { return FixtureFiles({folder.c_str()}); }
// A case name from a fixture's file name (letters and digits kept, the rest '_').
std::string FixtureCaseName(const ::testing::TestParamInfo<std::filesystem::path>& info);

} // namespace testsupport
