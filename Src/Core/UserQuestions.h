// The questions and notices that the reader and the writer put to the user, also from the worker
// thread. The host side installs the answering object (the dialog bridge while it exists); without
// one every question gets its default answer (No, and no file chosen) and no notice is shown.
#pragma once
#include "Platform/kvoString.h"

namespace TessAAF {

class UserQuestions {
public:
    virtual ~UserQuestions() = default;
    // A Yes/No question; true for Yes.
    virtual bool AskQuestion(const kvocore::UTF16String& title, const kvocore::UTF16String& text) = 0;
    // The save-file dialog for extracted audio (format "WAVE", "AIFC" or other): the chosen path,
    // empty when the dialog was cancelled.
    virtual kvocore::UTF16String ChooseAudioSaveFile(const kvocore::UTF16String& title,
                                                     const kvocore::UTF16String& format) = 0;
    // A notice with one button.
    virtual void ShowMessage(const kvocore::UTF16String& title, const kvocore::UTF16String& text)
    {
        (void)title;
        (void)text;
    }
};

// Installs the answering object (not owned; it must stay until replaced); null removes it.
void SetUserQuestions(UserQuestions* questions);
UserQuestions* GetUserQuestions();

// The installed object's answers, or the default answers without one.
UserQuestions& InstalledUserQuestions();

} // namespace TessAAF
