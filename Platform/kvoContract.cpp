/*
 * Raises the host's localised errors and reports broken preconditions. A violation is counted and
 * printed to standard error, then thrown as an ErrorException through ThrowError, so it leaves a
 * trace even if a caller catches the exception.
 */
#include "Platform/kvoContract.h"
#include "Platform/kvoLocalizer.h"
#include <atomic>
#include <cstdio>

namespace kvocore::config {

void ThrowError(int level, const char* key, int group, int code, bool /*report*/,
                const ReplacementValue& v0, const ReplacementValue& v1, const ReplacementValue& v2,
                const ReplacementValue& v3)
{
    UTF16String text = Localizer::Get().GetLocalizedString(key);
    // Replacement follows localisation because the placeholders stand in the localised text.
    text = utility::ReplaceInString(text, v0.text, v1.text, v2.text, v3.text);
    throw ErrorException(level, std::move(text), group, code);
}

} // namespace kvocore::config

namespace kvocore::debug {

namespace {
std::atomic<int> gReports{0};
}

void BreakAfterContractDialog(const char* condition, const char* file, int line)
{
    gReports.fetch_add(1);
    std::fprintf(stderr, "contract violated: %s (%s, line %d)\n", condition, file, line);
}

int ContractReportCount()
{
    return gReports.load();
}

void InputContractViolation(const char* condition, const char* file, int line)
{
    // The report has to come first, since ThrowError does not return.
    BreakAfterContractDialog(condition, file, line);
    config::ThrowError(0, config::kInputContractViolation, 105, 25, true);
}

} // namespace kvocore::debug
