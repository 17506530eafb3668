// tessaron-host: shared state of the command-line host.
#pragma once
#include "Platform/KSLUnknown.h"
#include "Platform/kvoString.h"
#include <atomic>
#include <csignal>
#include <string>

namespace host {

struct Options {
    bool legacy = false;
    bool embedAudio = false;
    int answer = 0; // 1 yes, -1 no, 0 ask (or take the default)
    std::string savePath;
    bool hasSavePath = false;
    int bufferSize = 64 * 1024;
    std::string tempDir;
    std::string modulePath;
    bool quiet = false;
    std::string outputPath; // the command's output, for the save-file default
};

Options& TheOptions();

// Set by Ctrl-C.
extern std::atomic<int> gInterrupted; // set by the signal handler (lock-free)

// Writes host text (UTF-8) to standard error.
void PrintError(const std::string& utf8);
void PrintError(const kvocore::UTF16String& text);

// The private dialog suite's entry: runs one dialog headless.
int RunDialog(const char* dialogID, KSL::KSLUnknown* dataExchange);

} // namespace host
