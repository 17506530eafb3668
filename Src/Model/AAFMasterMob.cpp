/*
 * Finds a media path by a linear search with the string's own equality.
 */
#include "Model/AAFMasterMob.h"

#include <algorithm>

namespace AAF {

bool MasterMob::HasMediaPath(const kvocore::UTF16String& path) const
{
    return std::find(mMediaPaths.begin(), mMediaPaths.end(), path) != mMediaPaths.end();
}

} // namespace AAF
