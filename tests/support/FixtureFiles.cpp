/*
 * Lists the .aaf fixtures on disk and turns a file name into a test case name, so that tests can
 * be instantiated once per file.
 */
#include "support/FixtureFiles.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

std::filesystem::path FixturesDir()
{
    return std::filesystem::path(TESS_SHARED_FIXTURES) / "aaf";
}

std::vector<std::filesystem::path> FixtureFiles(std::initializer_list<const char*> folders)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    for (const char* folder : folders) {
        const fs::path dir = FixturesDir() / folder;
        std::error_code ec;
        // The error code form does not throw, so an absent folder adds nothing.
        if (!fs::is_directory(dir, ec))
            continue;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".aaf")
                out.push_back(e.path());
    }
    // Directory iteration order is unspecified; sorting keeps the cases in a stable order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string FixtureCaseName(const ::testing::TestParamInfo<std::filesystem::path>& info)
{
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace testsupport
