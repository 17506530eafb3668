#include "HostTestSupport.h"
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace hosttest {

ScratchDir::ScratchDir()
{
    char templ[] = "/tmp/tess-host-XXXXXX";
    if (!::mkdtemp(templ))
        throw std::runtime_error("mkdtemp");
    mPath = templ;
}

ScratchDir::~ScratchDir()
{
    std::string cmd = "chmod -R u+rwx '" + mPath + "' 2>/dev/null; rm -rf '" + mPath + "'";
    (void)std::system(cmd.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> List(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                out.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

std::string U8(const std::u16string& s)
{
    return kvocore::utility::UTF16ToUTF8(s);
}

} // namespace hosttest
