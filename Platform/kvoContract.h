// Contract reports and the host's error exception.
#pragma once
#include "Platform/kvoString.h"
#include <stdexcept>
#include <string>

namespace kvocore::config {

struct ReplacementValue {
    UTF16String text;
};

// The host's error: raised by ThrowError, carrying the localised text.
class ErrorException : public std::runtime_error {
public:
    ErrorException(int level, UTF16String text, int group, int code)
        : std::runtime_error(utility::UTF16ToUTF8(text)), mLevel(level), mText(std::move(text)),
          mGroup(group), mCode(code) {}
    int GetLevel() const { return mLevel; }
    const UTF16String& GetText() const { return mText; }
    int GetGroup() const { return mGroup; }
    int GetCode() const { return mCode; }

private:
    int mLevel;
    UTF16String mText;
    int mGroup;
    int mCode;
};

// Localises key, fills "@0".."@3" from the values and throws ErrorException. Never returns.
[[noreturn]] void ThrowError(int level, const char* key, int group, int code, bool report,
                             const ReplacementValue& v0 = {}, const ReplacementValue& v1 = {},
                             const ReplacementValue& v2 = {}, const ReplacementValue& v3 = {});

inline constexpr const char kInputContractViolation[] =
    "$$$/kvocore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

} // namespace kvocore::config

namespace kvocore::debug {

// Reports a violated condition with its place (to standard error and to the report count).
void BreakAfterContractDialog(const char* condition, const char* file, int line);
// How many contract reports were made in this process (for tests).
int ContractReportCount();

// Reports the violated precondition and raises the host's input-contract error.
[[noreturn]] void InputContractViolation(const char* condition, const char* file, int line);

} // namespace kvocore::debug

// Checks a precondition; a violation reports it and raises the host's input-contract error.
#define KVO_PRECONDITION(cond, file, line)                                                         \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::kvocore::debug::InputContractViolation(#cond, file, line);                           \
    } while (0)
