/*
 * Makes scratch directories whose names join a tag, the process id and a counter, and reads whole
 * files as bytes.
 */
#include "import/ImportTestSupport.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace ImportTest {

std::filesystem::path MakeTempDir(const std::string& tag)
{
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("tess-import-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // A directory left over under the same name, as after reuse of a process id, would otherwise
    // keep its files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ImportTest
