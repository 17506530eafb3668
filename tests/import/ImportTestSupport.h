// Helpers shared by the import tests.
#pragma once
#include <filesystem>
#include <string>

namespace ImportTest {

// A fresh, empty directory under the system temporary directory.
std::filesystem::path MakeTempDir(const std::string& tag);
std::string ReadFile(const std::filesystem::path& path);

} // namespace ImportTest
