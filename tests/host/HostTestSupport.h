// Helpers of the host-integration tests: a scratch directory and file helpers.
#pragma once
#include <string>
#include <vector>

#include "Platform/kvoString.h"
#include "support/TestFiles.h"

namespace hosttest {

using testsupport::Exists;
using testsupport::List;
using testsupport::ReadFile;
using testsupport::U8;
using testsupport::WriteFile;

// A fresh directory under the temporary directory, removed with everything in it at the end;
// its paths as strings.
class ScratchDir : public testsupport::TempDir {
public:
    ScratchDir() : TempDir("tess-host") {}
    std::string Path() const { return path.string(); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::u16string U(const std::string& name) const { return testsupport::U16(*this / name); }
};

std::string Pattern(size_t size);

} // namespace hosttest
