// The host's dialogs, headless: the progress dialog as a bar (terminal) or plain lines, the others
// as text on standard error, questions answered from options or on a terminal.
#include "Platform/AAFDataExchangeInterfaces.h"
#include "HostApp/HostApp.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLMessaging.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/KSLThreads.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace host {

using kvocore::UTF16String;
using kvocore::utility::UTF16ToUTF8;
using kvocore::utility::UTF8ToUTF16;

namespace {

// Log texts use CR LF; a terminal wants LF.
std::string Lines(const UTF16String& text)
{
    std::string s = UTF16ToUTF8(text);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only the CR of a pair is dropped; a lone CR stays in the text.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        out.push_back(s[i]);
    }
    return out;
}

bool StdinIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

// One line from the terminal; false on end of input or interruption.
bool ReadLine(std::string& line)
{
    line.clear();
    char c;
    for (;;) {
        // Reads byte by byte without a buffer, so nothing after the newline is taken from the
        // input. A signal whose handler does not restart calls makes read return -1, which ends
        // the question.
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line.push_back(c);
    }
}

// Turns the messages of an operation's station into output. RunProgress registers it, polls Done
// to know when to leave its loop, and calls Finish last.
class ProgressView : public KSL::Listener {
public:
    ProgressView(std::string title, bool quiet)
        : mTitle(std::move(title)), mQuiet(quiet), mTerminal(::isatty(STDERR_FILENO) == 1) {}

    void HandleMessage(const KSL::Message& m) override
    {
        if (m.GetType() == KSL::OperationCompleteMessage::Type()) {
            mDone = true;
        } else if (m.GetType() == KSL::UpdateOperationProgressMessage::Type()) {
            Show(static_cast<const KSL::UpdateOperationProgressMessage&>(m).GetProgress());
        }
    }

    void Show(float value)
    {
        if (mQuiet)
            return;
        // fmax runs first, so a NaN becomes 0 before the upper limit is applied. A value of 0.456
        // gives 46.
        int percent = static_cast<int>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 100.0f));
        if (mTerminal) {
            const int width = 30;
            // Rounds down, so the bar is full only at 100: 50 percent fills 15 places, 99 percent
            // fills 29.
            int filled = percent * width / 100;
            // The carriage return redraws the same line. The precision cuts the literal to the
            // filled part and the width pads an empty string for the rest, so the literal must be
            // at least width characters long.
            std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", mTitle.c_str(), filled,
                         "##############################", width - filled, "", percent);
            mBarShown = true;
        } else {
            std::fprintf(stderr, "progress: %d%%\n", percent);
        }
        std::fflush(stderr);
    }

    void Finish()
    {
        // The bar leaves the cursor on its own line; plain progress lines already end with a
        // newline.
        if (mBarShown)
            std::fputc('\n', stderr);
    }

    bool Done() const { return mDone; }

private:
    std::string mTitle;
    bool mQuiet;
    bool mTerminal;
    bool mBarShown = false;
    bool mDone = false;
};

int RunProgress(IAAFProgressDialogDataExchange* dialog)
{
    const std::string title = UTF16ToUTF8(dialog->GetTitle());
    auto op = KSL::RefPtr<KSL::IBatchOperation>::Adopt(dialog->GetOperation());
    if (!op)
        return -1;
    if (!TheOptions().quiet)
        PrintError(title + "\n");
    ProgressView view(title, TheOptions().quiet);
    const KSL::ImmutableString station = op->GetStationID();
    // Registered before Start: the loop below ends only on the completion message, which could
    // otherwise be sent before anyone listens.
    KSL::StationUtils::AddListener(station, &view);
    // The view lives on this stack, so it must leave the station on this path too.
    if (!op->Start()) {
        KSL::StationUtils::RemoveListener(station, &view);
        return -1;
    }
    // Cancel waits for the work to end, so it runs beside the loop, which goes on serving the
    // operation's messages and the module's dialog requests meanwhile.
    std::thread canceller;
    std::atomic<bool> cancelling{false};
    while (!view.Done()) {
        // The thread stays joinable until the join below, so a cancel is started once, however
        // often Ctrl-C is pressed.
        if (gInterrupted && !canceller.joinable()) {
            PrintError("\ncancelling...\n");
            // The operation is captured by value and so held by the thread. The flag is captured
            // by reference, which holds because the thread is joined before this function returns.
            canceller = std::thread([op, &cancelling] {
                // Set before Cancel, which blocks until the work ends: the loop needs the flag to
                // release held work, and without it both would wait for each other.
                cancelling = true;
                (void)op->Cancel();
            });
        }
        KSL::UIMessageQueue::ServeMessages(20);
        // Under TESSARON_HOST_HOLD_WORK the work waits for a Ctrl-C; it goes on once the cancel
        // has been asked for.
        if (cancelling && KSL::SharedThreadedWorkQueue::IsHolding())
            KSL::SharedThreadedWorkQueue::SetHoldForTesting(false);
    }
    // Destroying a joinable std::thread would terminate the program.
    if (canceller.joinable())
        canceller.join();
    KSL::StationUtils::RemoveListener(station, &view);
    view.Finish();
    return 0;
}

int RunLog(IAAFLogDialogDataExchange* dialog)
{
    PrintError("== " + UTF16ToUTF8(dialog->GetTitle()) + " ==\n" + UTF16ToUTF8(dialog->GetMessage()) + "\n" +
               Lines(dialog->GetLogText()));
    return 0;
}

int RunMessageBox(IAAFMessageBoxDataExchange* box)
{
    PrintError("== " + UTF16ToUTF8(box->GetTitle()) + " ==\n" + UTF16ToUTF8(box->GetText()) + "\n");
    // Anything but a question is answered at once with 1, without waiting for the user.
    if (box->GetKind() != kMessageBoxKind_Question) {
        box->SetResult(1);
        return 0;
    }
    const uint32_t yes = kMessageBoxResult_Yes, no = 3;
    // An answer from the options comes before the terminal, so such runs never stop to ask.
    if (TheOptions().answer != 0) {
        box->SetResult(TheOptions().answer > 0 ? yes : no);
        PrintError(TheOptions().answer > 0 ? "answer: Yes\n" : "answer: No\n");
        return 0;
    }
    // After Ctrl-C nothing more is asked. Without a terminal or a finished line SetResult is not
    // called, and the box keeps the result it came with.
    if (StdinIsTerminal() && !gInterrupted) {
        PrintError("Yes or No? [y/N] ");
        std::string line;
        if (ReadLine(line)) {
            // Only the first character counts, and an empty line means No.
            bool y = !line.empty() && (line[0] == 'y' || line[0] == 'Y');
            box->SetResult(y ? yes : no);
            return 0;
        }
        PrintError("\n");
    }
    PrintError("answer: the default\n");
    return 0;
}

int RunExportSettings(IAAFExportSettingsDataExchange* settings)
{
    settings->SetLegacyFormat(TheOptions().legacy ? 1 : 0);
    settings->SetEmbedAudio(TheOptions().embedAudio ? 1 : 0);
    settings->SetCancelled(0);
    PrintError(std::string("== AAF Export Settings ==\nlegacy AAF: ") + (TheOptions().legacy ? "yes" : "no") +
               ", embed audio: " + (TheOptions().embedAudio ? "yes" : "no") + "\n");
    return 0;
}

// --yes takes the proposed place, --no declines (an empty path: nothing is saved); only without
// either is the place asked for on a terminal. A --save-path folder means "save into it".
int RunSaveFile(IAAFSaveFileDialogDataExchange* dialog)
{
    PrintError("== " + UTF16ToUTF8(dialog->GetTitle()) + " ==\n");
    const Options& o = TheOptions();
    if (o.answer < 0) {
        dialog->SetPath({});
        PrintError("answer: No, nothing saved\n");
        return 0;
    }
    UTF16String path;
    // A path from the options is used without asking, even on a terminal. If it is an existing
    // folder, the proposed name is appended; otherwise it is taken as the file itself.
    if (o.hasSavePath) {
        path = UTF8ToUTF16(o.savePath);
        if (KSL::Directory::IsDirectory(path))
            path = KSL::PathUtils::AddTrailingSlash(path) + dialog->GetPath();
    } else {
        // Beside the output, under the proposed name.
        path = KSL::PathUtils::GetDirectoryPart(UTF8ToUTF16(o.outputPath)) + dialog->GetPath();
        if (o.answer == 0 && StdinIsTerminal() && !gInterrupted) {
            PrintError("Save as [" + UTF16ToUTF8(path) + "]: ");
            std::string line;
            // An empty line or an interrupted read keeps the proposed path.
            if (ReadLine(line) && !line.empty())
                path = UTF8ToUTF16(line);
        }
    }
    dialog->SetPath(path);
    PrintError("save as: " + UTF16ToUTF8(path) + "\n");
    return 0;
}

} // namespace

// The ID selects the interface the object must offer, and the matching function does the work. An
// object without that interface ends at the same message and -1 as an unknown ID.
int RunDialog(const char* dialogID, KSL::KSLUnknown* object)
{
    if (!dialogID || !object)
        return -1;
    if (std::strcmp(dialogID, kAAFProgressDialogID) == 0) {
        if (auto d = KSL::QueryAs<IAAFProgressDialogDataExchange>(object, IID_IAAFProgressDialogDataExchange))
            return RunProgress(d.Get());
    } else if (std::strcmp(dialogID, kAAFErrorLogDialogID) == 0) {
        if (auto d = KSL::QueryAs<IAAFLogDialogDataExchange>(object, IID_IAAFLogDialogDataExchange))
            return RunLog(d.Get());
    } else if (std::strcmp(dialogID, kAAFMessageBoxDialogID) == 0) {
        if (auto d = KSL::QueryAs<IAAFMessageBoxDataExchange>(object, IID_IAAFMessageBoxDataExchange))
            return RunMessageBox(d.Get());
    } else if (std::strcmp(dialogID, kAAFExportSettingsDialogID) == 0) {
        if (auto d = KSL::QueryAs<IAAFExportSettingsDataExchange>(object, IID_IAAFExportSettingsDataExchange))
            return RunExportSettings(d.Get());
    } else if (std::strcmp(dialogID, kAAFSaveFileDialogID) == 0) {
        if (auto d = KSL::QueryAs<IAAFSaveFileDialogDataExchange>(object, IID_IAAFSaveFileDialogDataExchange))
            return RunSaveFile(d.Get());
    }
    PrintError(std::string("unknown dialog: ") + dialogID + "\n");
    return -1;
}

} // namespace host
