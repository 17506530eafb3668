// Host exceptions and allocator.
#pragma once
#include <cstddef>
#include <exception>
#include <string>

namespace KSL {

class Exception : public std::exception {
public:
    explicit Exception(std::string text) : mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

// Raised when an object the caller needs cannot be made.
class NullInterfaceException : public Exception {
public:
    NullInterfaceException() : Exception("A NULL interface pointer has been dereferenced.") {}
};

struct Allocator {
    // Null when the memory cannot be had.
    static void* Allocate(std::size_t size);
    static void Dispose(void* p);
};

} // namespace KSL
