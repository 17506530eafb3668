// Host localizer: resolves "$$$/..." keys to localised UTF-16 text.
#pragma once
#include "Platform/kvoString.h"
#include <map>
#include <mutex>
#include <string>

namespace kvocore::config {

// A key is "$$$/" path "=" English default. The localizer looks the part before "=" up in its
// translation table and falls back to the English default. Text that is not a key stays as it is.
class Localizer {
public:
    static Localizer& Get();

    UTF16String GetLocalizedString(std::string_view key) const;
    UTF16String GetLocalizedString(const char* key) const { return GetLocalizedString(std::string_view(key)); }

    // The translation table: the key path (before "=") to its text.
    void SetTranslation(std::string_view keyPath, const UTF16String& text);
    void ClearTranslations();

    // The part of a key before "=" and the English default after it.
    static std::string_view KeyPath(std::string_view key);
    static std::string_view DefaultText(std::string_view key);

private:
    Localizer() = default;
    mutable std::mutex mMutex;
    std::map<std::string, UTF16String, std::less<>> mTranslations;
};

} // namespace kvocore::config
