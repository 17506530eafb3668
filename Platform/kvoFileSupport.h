// The core library's file object: names of files from their paths.
#pragma once
#include "Platform/kvoString.h"

namespace kvocore::filesupport {

class File {
public:
    explicit File(UTF16String path) : mPath(std::move(path)) {}
    // The file name with its extension, without the directory.
    UTF16String GetName() const;
    const UTF16String& GetPath() const { return mPath; }

private:
    UTF16String mPath;
};

} // namespace kvocore::filesupport
