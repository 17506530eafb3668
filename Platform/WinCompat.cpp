#include "Platform/WinCompat.h"
#include <chrono>
#include <thread>

namespace win {

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace win
