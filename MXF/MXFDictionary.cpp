/*
 * Opens a file to check that it can be opened, then shares a read-only record of its path and
 * size.
 */
#include "MXF/MXFDictionary.h"

#include "MXF/MXFFileSource.h"

namespace MXF {

std::shared_ptr<const Dictionary> Dictionary::Load(const std::string& path, std::string& error)
{
    FileSource file;
    if (!file.Open(path, error))
        return nullptr;
    auto dictionary = std::shared_ptr<Dictionary>(new Dictionary);
    dictionary->mPath = path;
    dictionary->mSize = file.Size();
    return dictionary;
}

} // namespace MXF
