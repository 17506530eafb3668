/*
 * Turns a message key into display text, with one process-wide table of translations consulted
 * before the English text inside the key. A lookup cuts the key at its first "=", searches the
 * table for the left part and, when nothing is found, converts the right part from UTF-8. The
 * table is shared between threads, so lookups and changes take the same mutex.
 */
#include "Platform/kvoLocalizer.h"

namespace kvocore::config {

Localizer& Localizer::Get()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive at once.
    static Localizer instance;
    return instance;
}

std::string_view Localizer::KeyPath(std::string_view key)
{
    // The first "=" splits the key, so the English text may hold further ones: "$$$/A/B=x=y" has
    // the path "$$$/A/B" and the text "x=y".
    auto eq = key.find('=');
    return eq == std::string_view::npos ? key : key.substr(0, eq);
}

std::string_view Localizer::DefaultText(std::string_view key)
{
    // Text without the prefix comes back whole, even if it holds "=". Text shorter than four
    // characters also fails this test.
    if (key.substr(0, 4) != "$$$/")
        return key;
    // A key with the prefix but no "=" has no English text and gives an empty view. The views
    // point into the caller's key and are valid only as long as it is.
    auto eq = key.find('=');
    return eq == std::string_view::npos ? std::string_view() : key.substr(eq + 1);
}

UTF16String Localizer::GetLocalizedString(std::string_view key) const
{
    if (key.substr(0, 4) == "$$$/") {
        std::lock_guard lock(mMutex);
        // The map's transparent comparison lets the view be searched for without building a
        // string. The result is copied out while the lock is held, so a later change of the table
        // cannot touch it.
        auto it = mTranslations.find(KeyPath(key));
        if (it != mTranslations.end())
            return it->second;
    }
    return utility::UTF8ToUTF16(DefaultText(key));
}

void Localizer::SetTranslation(std::string_view keyPath, const UTF16String& text)
{
    std::lock_guard lock(mMutex);
    // A second translation for the same path replaces the first. The path must come without "="
    // and the English text, or lookups will not match it.
    mTranslations.insert_or_assign(std::string(keyPath), text);
}

void Localizer::ClearTranslations()
{
    std::lock_guard lock(mMutex);
    mTranslations.clear();
}

} // namespace kvocore::config
