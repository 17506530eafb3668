// UTF-16 text streams of the core library.
#pragma once
#include "Platform/kvoString.h"
#include <cstdint>
#include <ios>
#include <sstream>

namespace kvocore {

// Writes numbers and texts as UTF-16. With exceptions(badbit | failbit) set, a failed write throws
// std::ios_base::failure.
class oUTF16StringStream {
public:
    oUTF16StringStream() = default;
    void exceptions(std::ios_base::iostate state) { mStream.exceptions(state); }

    oUTF16StringStream& operator<<(int v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(unsigned v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(long v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(unsigned long v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(long long v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(unsigned long long v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(double v) { mStream << v; return *this; }
    oUTF16StringStream& operator<<(char c) { mStream << c; return *this; }
    oUTF16StringStream& operator<<(const char* ascii) { mStream << ascii; return *this; }
    oUTF16StringStream& operator<<(std::u16string_view text)
    {
        mStream << utility::UTF16ToUTF8(text);
        return *this;
    }
    oUTF16StringStream& operator<<(const char16_t* text) { return *this << std::u16string_view(text); }
    oUTF16StringStream& operator<<(const UTF16String& text) { return *this << std::u16string_view(text); }

    UTF16String str() const { return utility::UTF8ToUTF16(mStream.str()); }
    bool fail() const { return mStream.fail(); }

private:
    std::ostringstream mStream;
};

// Reads numbers and words from UTF-16 text; leading white space is skipped, reading stops at the
// first character that does not fit, and a failed read leaves the target unchanged and sets fail().
class iUTF16StringStream {
public:
    explicit iUTF16StringStream(std::u16string_view text) : mStream(utility::UTF16ToUTF8(text)) {}
    void exceptions(std::ios_base::iostate state) { mStream.exceptions(state); }

    iUTF16StringStream& operator>>(int& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(unsigned& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(long& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(long long& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(unsigned long long& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(double& v) { Read(v); return *this; }
    iUTF16StringStream& operator>>(UTF16String& word)
    {
        std::string w;
        if (mStream >> w)
            word = utility::UTF8ToUTF16(w);
        return *this;
    }

    bool fail() const { return mStream.fail(); }
    bool eof() const { return mStream.eof(); }
    explicit operator bool() const { return !mStream.fail(); }

private:
    template <class T>
    void Read(T& v)
    {
        T tmp{};
        if (mStream >> tmp)
            v = tmp;
    }
    std::istringstream mStream;
};

} // namespace kvocore
