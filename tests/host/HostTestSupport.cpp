/*
 * Fills a string with lowercase letters computed from the index alone, so equal sizes give equal
 * text.
 */
#include "HostTestSupport.h"

namespace hosttest {

std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

} // namespace hosttest
