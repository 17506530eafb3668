/*
 * Forwards questions and notices to the answering object installed at the moment of each call,
 * held in one atomic pointer. InstalledUserQuestions returns a single forwarding object, so a
 * caller can keep that reference while the installed object changes or is removed.
 */
#include "Core/UserQuestions.h"
#include <atomic>

namespace TessAAF {

namespace {

std::atomic<UserQuestions*> gQuestions{nullptr};

class InstalledOrDefault final : public UserQuestions {
public:
    bool AskQuestion(const kvocore::UTF16String& title, const kvocore::UTF16String& text) override
    {
        // Loaded once, so the test and the call use the same object. The pointer does not own it,
        // so the object must outlive calls in progress.
        if (UserQuestions* questions = gQuestions.load())
            return questions->AskQuestion(title, text);
        return false;
    }

    kvocore::UTF16String ChooseAudioSaveFile(const kvocore::UTF16String& title,
                                             const kvocore::UTF16String& format) override
    {
        if (UserQuestions* questions = gQuestions.load())
            return questions->ChooseAudioSaveFile(title, format);
        return {};
    }

    void ShowMessage(const kvocore::UTF16String& title, const kvocore::UTF16String& text) override
    {
        if (UserQuestions* questions = gQuestions.load())
            questions->ShowMessage(title, text);
    }
};

} // namespace

void SetUserQuestions(UserQuestions* questions)
{
    gQuestions.store(questions);
}

// Null when nothing is installed; InstalledUserQuestions spares the caller that test.
UserQuestions* GetUserQuestions()
{
    return gQuestions.load();
}

UserQuestions& InstalledUserQuestions()
{
    static InstalledOrDefault questions;
    return questions;
}

} // namespace TessAAF
