// The reader's questions answered through the dialog bridge.
#include "Model/AAFImporter.h"

#if __has_include("Host/AAFdialogs.h")
#include "Host/AAFdialogs.h"
// Defined only when the dialog header can be included; without it both methods below compile to
// their default answers.
#define TESS_READER_HAS_DIALOGS 1
#endif

namespace AAF {

namespace {

// Looks the bridge up anew on each call and keeps no pointer, so a bridge that appears or goes
// between two questions is noticed.
class BridgeQuestions final : public ImportQuestions {
public:
    bool AskQuestion(const kvocore::UTF16String& title, const kvocore::UTF16String& text) override
    {
#ifdef TESS_READER_HAS_DIALOGS
        // Without a dialog bridge (no user interface) the default answer stands: No.
        if (TessAAF::Dialogs* dialogs = TessAAF::Dialogs::Existing())
            return dialogs->AskQuestion(title, text);
#else
        (void)title;
        (void)text;
#endif
        return false;
    }

    kvocore::UTF16String ChooseAudioSaveFile(const kvocore::UTF16String& title,
                                             const kvocore::UTF16String& format) override
    {
        // Stays empty when there is no bridge, so the caller must be ready for an empty path.
        kvocore::UTF16String path;
#ifdef TESS_READER_HAS_DIALOGS
        if (TessAAF::Dialogs* dialogs = TessAAF::Dialogs::Existing())
            dialogs->ChooseAudioSaveFile(path, title, format);
#else
        (void)title;
        (void)format;
#endif
        return path;
    }
};

} // namespace

ImportQuestions& DefaultImportQuestions()
{
    // Built on the first call and kept until the program ends, so the reference can be held; all
    // callers share this one object, which has no state.
    static BridgeQuestions questions;
    return questions;
}

} // namespace AAF
