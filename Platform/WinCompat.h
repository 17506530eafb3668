// Stand-ins for the Windows calls the module makes.
#pragma once
#include <cstdint>

namespace win {

// Sleeps for the given milliseconds.
void Sleep(uint32_t milliseconds);

} // namespace win
