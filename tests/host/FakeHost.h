// An in-process host for the entry's tests: serves the basic, converter and private dialog suites
// from memory and records every dialog the module runs.
#pragma once
#include "Platform/AAFDataExchangeInterfaces.h"
#include "Platform/TessaronSuites.h"
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace fakehost {

struct DialogRecord {
    std::string id;
    std::u16string title;
    std::u16string text;    // message box text, log message
    std::u16string log;     // log text
    std::u16string path;    // log file path, proposed save path
    std::u16string filters; // save dialog filter list
    std::u16string extension;
    uint32_t kind = 0;
};

struct Host {
    // Suites.
    bool nullBasicSuite = false;
    bool refuseConverterSuite = false;
    bool refuseDialogSuite = false;

    // Transfer.
    std::vector<int32_t> bufferSizes; // import: sizes seen; unused otherwise
    std::vector<unsigned char> received; // import: bytes the module sent
    int writeCalls = 0;
    int failWriteAtCall = -1;           // WriteProjectBytes returns 1 at this call (from 0)
    std::vector<unsigned char> project; // export: bytes the host delivers
    uint32_t chunk = 0;                 // export: bytes per ReadProjectBytes (0: the buffer size)
    uint32_t overdeliver = 0;           // export: claim this many bytes more than the buffer holds
    int failReadAtCall = -1;
    int readCalls = 0;
    size_t readPos = 0;

    // Dialogs.
    std::vector<DialogRecord> dialogs;
    int questionAnswer = 0; // 1 yes, -1 no, 0 leave the default
    bool confirmSettings = true;
    bool legacy = false, embedAudio = false;
    std::u16string savePath; // empty: keep the proposed path
    bool throwInDialog = false; // the dialog suite throws for message boxes and logs
    // Progress dialog behaviour.
    bool startOperation = true;
    bool cancelBeforeStart = false;
    bool cancelOnFirstProgress = false;
    bool cancelBlocksLoop = false; // cancel on the user-interface thread, not beside the loop
    std::vector<float> progress;
    std::u16string progressTitle;
    std::u16string operationTitle;

    int Count(const std::string& id) const;
    const DialogRecord* Find(const std::string& id) const;
};

// The one host of the test process; Reset gives a fresh one.
Host& TheHost();
void Reset();

// Records for the entry.
tess::ConverterImportRecord MakeRecord(const std::u16string& path, std::vector<unsigned char>& buffer);

} // namespace fakehost
