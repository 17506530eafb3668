/*
 * Takes the file name out of a stored path by cutting after the last slash.
 */
#include "Platform/kvoFileSupport.h"

namespace kvocore::filesupport {

UTF16String File::GetName() const
{
    auto slash = mPath.find_last_of(u'/');
    // A path without a slash is itself the name, and one that ends in a slash, such as "a/b/",
    // gives an empty name.
    return slash == UTF16String::npos ? mPath : mPath.substr(slash + 1);
}

} // namespace kvocore::filesupport
