// Helpers of the host-integration tests: a scratch directory and file helpers.
#pragma once
#include "Platform/kvoString.h"
#include <string>
#include <vector>

namespace hosttest {

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    std::u16string U(const std::string& name) const { return kvocore::utility::UTF8ToUTF16(*this / name); }

private:
    std::string mPath;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Names of the entries of a directory, sorted.
std::vector<std::string> List(const std::string& dir);
std::string Pattern(size_t size);
std::string U8(const std::u16string& s);

} // namespace hosttest
