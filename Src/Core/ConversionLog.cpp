/*
 * Collects the warnings of a conversion as one growing text and builds them from localised
 * templates. A message key is first resolved to text, its placeholders are then filled with
 * values, and the result is appended to the log. Which log that is depends on the calling thread:
 * a thread-local pointer may send its messages to another string, and without one they go to the
 * shared text. The timeline warnings and number helpers only prepare values for this path.
 */
#include "Core/ConversionLog.h"
#include "Platform/kvoFileSupport.h"
#include "Platform/kvoLocalizer.h"
#include <string>

namespace TessAAF {

namespace {
// Null means the shared log. Being thread-local, a redirection on one thread leaves the others
// alone.
thread_local UTF16String* tRedirect = nullptr;
}

UTF16String& ConversionLog()
{
    static UTF16String log;
    // Chosen anew at each call, so a reference taken before a redirection still refers to the
    // former text.
    return tRedirect ? *tRedirect : log;
}

UTF16String* RedirectConversionLog(UTF16String* to)
{
    UTF16String* before = tRedirect;
    tRedirect = to;
    // The caller must hand this value back later to undo the change, as ConversionLogHold does.
    return before;
}

void ClearConversionLog()
{
    // Goes through the redirection: on a thread with a held log this empties the held text and
    // leaves the shared one.
    ConversionLog().clear();
}

bool ConversionLogIsEmpty()
{
    return ConversionLog().size() == 0;
}

// Redirects at once and remembers what was set before, which lets holds nest on one thread.
ConversionLogHold::ConversionLogHold(UTF16String& held) : mOuter(RedirectConversionLog(&held)) {}
ConversionLogHold::~ConversionLogHold() { RedirectConversionLog(mOuter); }

UTF16String LocalizedText(const char* key)
{
    return kvocore::config::Localizer::Get().GetLocalizedString(key);
}

UTF16String FormatMessage(const char* key, std::u16string_view v0, std::u16string_view v1,
                          std::u16string_view v2, std::u16string_view v3, std::u16string_view v4,
                          std::u16string_view v5, std::u16string_view v6, std::u16string_view v7,
                          std::u16string_view v8, std::u16string_view v9)
{
    // The localised text is a temporary, but it lives until the call ends and the replacement
    // builds a new string, so nothing dangles.
    return kvocore::utility::ReplaceInString(LocalizedText(key), v0, v1, v2, v3, v4, v5, v6, v7, v8, v9);
}

void AppendToConversionLog(const char* key, std::u16string_view v0, std::u16string_view v1,
                           std::u16string_view v2, std::u16string_view v3, std::u16string_view v4,
                           std::u16string_view v5, std::u16string_view v6, std::u16string_view v7,
                           std::u16string_view v8, std::u16string_view v9)
{
    // No separator is added; the empty line between messages comes from the message text itself.
    ConversionLog() += FormatMessage(key, v0, v1, v2, v3, v4, v5, v6, v7, v8, v9);
}

UTF16String NumberText(int32_t value)
{
    // The digits and minus sign are plain ASCII, so widening each byte is enough.
    return kvocore::utility::AsciiToUTF16(std::to_string(value));
}

UTF16String NumberText64(int64_t value)
{
    return kvocore::utility::AsciiToUTF16(std::to_string(value));
}

void AppendImportTimelineWarning(const char* key, std::u16string_view item, std::u16string_view sequence,
                                 int32_t trackNumber, int64_t position, std::u16string_view timecode)
{
    // The order of the values fixes their placeholder numbers. The number texts are temporaries
    // passed as views, and they live until this call returns.
    AppendToConversionLog(key, item, sequence, NumberText(trackNumber), NumberText64(position), timecode);
}

void AppendExportTimelineWarning(const char* key, std::u16string_view item, std::u16string_view sequence,
                                 std::u16string_view trackName, int32_t trackNumber, int64_t position,
                                 std::u16string_view timecode)
{
    // The track name takes place 2, so track number, position and timecode each stand one place
    // later than in the import warning. A template for one kind does not fit the other.
    AppendToConversionLog(key, item, sequence, trackName, NumberText(trackNumber), NumberText64(position),
                          timecode);
}

void FormatWithFileName(UTF16String& out, const UTF16String& tmpl, const UTF16String& path)
{
    // The template is ready text, not a key. The result is complete before it is assigned, so out
    // may be the same string as tmpl or path.
    out = kvocore::utility::ReplaceInString(tmpl, kvocore::filesupport::File(path).GetName());
}

} // namespace TessAAF
