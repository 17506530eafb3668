/*
 * Carries out the host's describe, import and export calls, with project bytes passing through the
 * host's buffer. An import converts the AAF file under the progress dialog, then sends the project
 * to the host, from memory if it was handed over, else from the temporary file. An export first
 * receives the project into a temporary file, asks for settings, converts, and only then replaces
 * the destination. Both clear the conversion log at the start, work in a private folder that is
 * removed before the log is shown, and need the dialog bridge alive for the whole run.
 */
#include "Host/ConverterDrivers.h"
#include "Core/ConversionResults.h"
#include "Host/AAFdialogs.h"
#include "Core/ConversionLog.h"
#include "Core/ExportSettings.h"
#include "Core/ProjectHandOver.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace TessAAF {

namespace PathUtils = KSL::PathUtils;
using KSL::File;

namespace {

// The dialog bridge of one call: created with the basic suite, destroyed on every way out.
class BridgeScope {
public:
    // Instance() creates the bridge if needed, and the suite is set at once, before a dialog can
    // be asked for.
    explicit BridgeScope(const tess::BasicSuite* suite) { Dialogs::Instance()->SetBasicSuite(suite); }
    ~BridgeScope() { Dialogs::DestroyInstance(); }
    BridgeScope(const BridgeScope&) = delete;
    BridgeScope& operator=(const BridgeScope&) = delete;
};

// The private folder of one call: made with a name no other run can get, deleted with everything
// in it at the end.
class RunFolder {
public:
    RunFolder() = default;
    // Covers exits by exception. After an explicit Remove() the path is empty and this does
    // nothing.
    ~RunFolder() { Remove(); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    // 0, or the system's failure.
    KSL::FileResult Create(const UTF16String& parent, const UTF16String& prefix)
    {
        // Deletes an earlier folder first, so one object can be tried with a second parent, as
        // Export does.
        Remove();
        return KSL::Directory::CreateUnique(parent, prefix, mPath);
    }
    // File names are appended to this directly, so it has to end with a separator.
    const UTF16String& Path() const { return mPath; }
    void Remove()
    {
        if (!mPath.empty())
            (void)KSL::Directory::DeleteTree(mPath);
        mPath.clear();
    }

private:
    // Empty means that there is no folder to delete; Export also reads it as the sign that
    // creation failed.
    UTF16String mPath;
};

constexpr char16_t kTempPrefix[] = u"tessaron-";
// Used beside the user's own files, where the leading dot hides the folder on Unix-like systems.
constexpr char16_t kStagingPrefix[] = u".tessaron-";

const tess::BasicSuite* BasicSuiteOf(const tess::ConverterTransferRecord* record)
{
    if (!record->host || !record->host->GetBasicSuite)
        return nullptr;
    return record->host->GetBasicSuite();
}

const tess::ProjectConverterSuite* RequestConverterSuite(const tess::BasicSuite* basic)
{
    const void* suite = nullptr;
    if (!basic->RequestSuite ||
        basic->RequestSuite(tess::kProjectConverterSuiteName, tess::kProjectConverterSuiteVersion, &suite) != 0)
        return nullptr;
    // May still be null when the host reports success without filling it in; the callers test for
    // that.
    return static_cast<const tess::ProjectConverterSuite*>(suite);
}

bool TransferUsable(const tess::ConverterTransferRecord* record)
{
    // The size must be above zero: with an empty buffer the chunk loop in StreamProject would make
    // no progress, and a read of no bytes would look like the end of the file in SendProject.
    return record->buffer && record->bufferSize > 0 && record->path && record->path[0] != 0;
}

// Widens ASCII text unit by unit and adds the final null. The length of the field is not passed
// in, so it must have room: "AAF (*.aaf)" takes 12 units.
void CopyText(char16_t* field, const char* ascii)
{
    size_t i = 0;
    for (; ascii[i]; ++i)
        field[i] = static_cast<char16_t>(static_cast<unsigned char>(ascii[i]));
    field[i] = 0;
}

// Streams the saved project to the host; false when it cannot be read (logged) or the host stops.
bool SendProject(const tess::ConverterImportRecord* record, const tess::ProjectConverterSuite* suite,
                 const UTF16String& projectPath)
{
    std::unique_ptr<File> file;
    KSL::FileResult r = File::Create(projectPath, File::kAccess_Read, File::kShare_Read, File::kOpenExisting,
                                     File::kAttributes_Normal, 0, file);
    const auto size = static_cast<uint32_t>(record->bufferSize);
    // A failed open skips the loop and reaches the log entry below, as does a failed read through
    // the break.
    while (r >= 0) {
        // Clears the buffer before each read, so that after a short last read the rest is zero and
        // not left over from the previous chunk.
        std::memset(record->buffer, 0, size);
        uint32_t count = 0;
        r = file->Read(record->buffer, size, count);
        if (r < 0)
            break;
        // A read of no bytes is the end of the file, and so the one successful way out.
        if (count == 0)
            return true;
        // The host stopping the transfer is not logged, since the project file itself was
        // readable.
        if (!suite->WriteProjectBytes || suite->WriteProjectBytes(record->hostHandle, count, record->buffer) != 0)
            return false;
    }
    AppendToConversionLog(Msg::CannotReadTemporaryProject, PathUtils::GetDirectoryPart(projectPath), KSL::ErrorText(r));
    return false;
}

// Streams the finished project to the host in chunks of the host's buffer, each filled whole
// except the last, whose rest is zero; false when the project could not be written or the host
// stopped the transfer.
bool StreamProject(const tess::ConverterImportRecord* record, const tess::ProjectConverterSuite* suite,
                   FinishedProject& project)
{
    // Collects writes of whatever size into chunks of the host's buffer, so the project need not
    // know that size. It borrows the buffer and the suite for the length of this call.
    class HostBuffer final : public ProjectBytesSink {
    public:
        HostBuffer(const tess::ConverterImportRecord* record, const tess::ProjectConverterSuite* suite)
            : mRecord(record), mSuite(suite), mBuffer(static_cast<char*>(record->buffer)),
              mSize(static_cast<uint32_t>(record->bufferSize))
        {
        }
        bool Write(const char* data, size_t size) override
        {
            while (size) {
                // With a buffer of 4 bytes, a write of 6 copies 4, sends them, then keeps 2 for
                // the next write or for Finish().
                const size_t part = std::min<size_t>(size, mSize - mUsed);
                std::memcpy(mBuffer + mUsed, data, part);
                mUsed += static_cast<uint32_t>(part);
                data += part;
                size -= part;
                // Sends as soon as the buffer is full, so there is room again at the start of each
                // round.
                if (mUsed == mSize && !Send())
                    return false;
            }
            return true;
        }
        bool Finish()
        {
            // Nothing is left over when the project's size is a multiple of the buffer's, and no
            // empty chunk is sent.
            if (!mUsed)
                return true;
            // Zeroes the unused tail, yet Send() still reports just the used count: 2 bytes left
            // in a buffer of 4 are sent with a count of 2.
            std::memset(mBuffer + mUsed, 0, mSize - mUsed);
            return Send();
        }

    private:
        bool Send()
        {
            const uint32_t count = mUsed;
            // Emptied before the call, so the next bytes start at the front of the buffer.
            mUsed = 0;
            return mSuite->WriteProjectBytes && mSuite->WriteProjectBytes(mRecord->hostHandle, count, mBuffer) == 0;
        }
        const tess::ConverterImportRecord* mRecord;
        const tess::ProjectConverterSuite* mSuite;
        char* mBuffer;
        uint32_t mSize;
        uint32_t mUsed = 0;
    } host(record, suite);
    bool written = false;
    try {
        written = project.WriteTo(host);
    } catch (...) {
        written = false;
    }
    // Finish() runs only after a complete write, so a failed project does not have its last
    // partial chunk sent.
    return written && host.Finish();
}

// Receives the project from the host into the file; false on any failure (the file's own logged).
bool ReceiveProject(const tess::ConverterExportRecord* record, const tess::ProjectConverterSuite* suite,
                    const UTF16String& projectPath)
{
    // Logs a failure of the file and yields false, so the error paths can return it directly.
    // Failures on the host's side return a plain false without an entry.
    auto failed = [&](KSL::FileResult r) {
        AppendToConversionLog(Msg::CannotWriteTemporaryFolder, PathUtils::GetDirectoryPart(projectPath),
                              KSL::ErrorText(r));
        return false;
    };
    std::unique_ptr<File> file;
    if (KSL::FileResult r = File::Create(projectPath, File::kAccess_Write, File::kShare_Write, File::kCreateAlways,
                                         File::kAttributes_Normal, 0, file);
        r < 0)
        return failed(r);
    if (!suite->ReadProjectBytes)
        return false;
    const auto size = static_cast<uint32_t>(record->bufferSize);
    uint8_t more = 1;
    do {
        uint32_t delivered = 0, written = 0;
        // The host sets more to zero with its last chunk; until then the loop asks again.
        int readResult = suite->ReadProjectBytes(record->hostHandle, &more, &delivered, record->buffer);
        if (delivered > size)
            return false; // more than the buffer holds: never read past it
        int writeResult = file->Write(record->buffer, delivered, written);
        if (writeResult < 0)
            return failed(writeResult);
        // Tested after the write, so bytes delivered along with a failing read still reach the
        // file, but the transfer fails.
        if (readResult < 0)
            return false;
    } while (more != 0);
    // Closed explicitly, because an error that shows up only on closing would otherwise go
    // unnoticed.
    if (KSL::FileResult r = file->Close(); r < 0)
        return failed(r);
    return true;
}

// Replaces the destination by the finished file only once a complete copy stands beside it; a
// replaced file keeps its permissions.
bool ReplaceDestination(const UTF16String& aafPath, const UTF16String& destination, bool besideDestination)
{
    // Deletes the staging folder on return. By then a successful move has taken the finished file
    // out of it.
    RunFolder staging;
    UTF16String staged = aafPath;
    KSL::FileResult r = 0;
    // The working file may lie on another volume, where a move could not be a plain rename.
    // Copying it into a folder next to the destination first means that an interrupted copy leaves
    // the old file whole. A file already beside the destination skips this step.
    if (!besideDestination) {
        r = staging.Create(PathUtils::GetDirectoryPart(destination), kStagingPrefix);
        if (r == 0) {
            staged = staging.Path() + PathUtils::GetFullFilePart(aafPath);
            r = File::Copy(aafPath, staged);
        }
    }
    // Done before the move, so the new file has the old permissions from the moment it appears.
    if (r == 0 && File::Examine(destination) == File::kKind_Regular)
        r = File::CopyPermissions(destination, staged);
    if (r == 0)
        r = File::Move(staged, destination);
    if (r != 0)
        AppendToConversionLog(Msg::CannotReplaceDestination, destination, KSL::ErrorText(r));
    return r == 0;
}

// False, with the reason in the log or a notice, when the destination cannot be replaced.
bool DestinationUsable(const UTF16String& destination)
{
    switch (File::Examine(destination)) {
    case File::kKind_Directory:
        AppendToConversionLog(Msg::DestinationIsFolder, destination);
        return false;
    case File::kKind_Other:
        AppendToConversionLog(Msg::DestinationNotRegular, destination);
        return false;
    case File::kKind_Regular:
        if (PathUtils::IsReadOnly(destination)) {
            Dialogs::Instance()->ShowMessage(LocalizedText(Msg::AAFExportTitle),
                                             FormatMessage(Msg::CantOverwriteReadOnly, destination));
            return false;
        }
        return true;
    // Covers a destination that does not exist yet, with nothing to replace.
    default:
        return true;
    }
}

int32_t Import(tess::ConverterImportRecord* record)
{
    ClearConversionLog();
    if (!record)
        return kConversionFailed;
    const tess::BasicSuite* basic = BasicSuiteOf(record);
    // Without a basic suite no dialog can be shown; the call ends quietly as done.
    if (!basic)
        return kConversionDone;
    const tess::ProjectConverterSuite* converter = RequestConverterSuite(basic);
    if (!converter)
        return kConversionFailed;
    if (!TransferUsable(record))
        return kConversionFailed;
    // Declared before the folder, so on an exception the folder is deleted first and the bridge
    // goes last.
    BridgeScope bridge(basic);

    const UTF16String aafPath(record->path);
    const UTF16String tempDir = PathUtils::GetTempDirectory();
    RunFolder folder;
    int32_t result = kConversionFailed;
    if (KSL::FileResult r = folder.Create(tempDir, kTempPrefix); r != 0) {
        AppendToConversionLog(Msg::CannotWriteTemporaryFolder, tempDir, KSL::ErrorText(r));
    } else {
        const UTF16String projectPath = folder.Path() + u"project_new.vqproj";
        // Has to exist before the conversion starts, so that the finished project can be handed
        // over during it.
        ProjectHandOver handOver(projectPath);
        result = Dialogs::Instance()->RunImportProgress(projectPath, aafPath);
        if (result == kConversionDone) {
            std::unique_ptr<FinishedProject> project = handOver.Take();
            // A null project means that none was handed over in memory, and the file at
            // projectPath is sent instead.
            if (project ? !StreamProject(record, converter, *project) : !SendProject(record, converter, projectPath))
                result = kConversionFailed;
        }
    }
    // Removed now and not at the end of the scope, so the temporary files do not stay on disk
    // while the log dialog is open.
    folder.Remove();
    // After a cancel the user is not shown a log of the import they stopped.
    if (result != kConversionCancelled && !ConversionLogIsEmpty())
        Dialogs::Instance()->ShowImportLog(aafPath, ConversionLog());
    return result;
}

int32_t Export(tess::ConverterExportRecord* record)
{
    ClearConversionLog();
    if (!record)
        return kConversionFailed;
    const tess::BasicSuite* basic = BasicSuiteOf(record);
    if (!basic)
        return kConversionDone;
    const tess::ProjectConverterSuite* converter = RequestConverterSuite(basic);
    if (!converter)
        return kConversionFailed;
    if (!TransferUsable(record))
        return kConversionFailed;
    BridgeScope bridge(basic);

    const UTF16String destination(record->path);
    int32_t result = kConversionFailed;
    // The temporary directory when it can be written, else a folder beside the destination.
    const UTF16String tempDir = PathUtils::GetTempDirectory();
    RunFolder folder;
    bool besideDestination = false;
    if (DestinationUsable(destination)) {
        // Turns the two unusable cases into error codes, so that one test covers them and a failed
        // creation, and the log can name the reason.
        KSL::FileResult r = tempDir.empty()                 ? -ENOENT
                            : PathUtils::IsReadOnly(tempDir) ? -EACCES
                                                             : folder.Create(tempDir, kTempPrefix);
        if (r != 0) {
            const UTF16String destinationDir = PathUtils::GetDirectoryPart(destination);
            // Tells ReplaceDestination that the working file already lies beside the destination
            // and needs no staging copy.
            besideDestination = true;
            if (KSL::FileResult beside = folder.Create(destinationDir, kStagingPrefix); beside != 0) {
                // Logged only when both places fail, with the reason for each; if the second one
                // works, the first failure stays silent.
                AppendToConversionLog(Msg::CannotWriteTemporaryFolder, tempDir, KSL::ErrorText(r));
                AppendToConversionLog(Msg::CannotWriteFolder, destinationDir, KSL::ErrorText(beside));
            }
        }
    }
    // An empty path means that the destination was refused or that neither folder could be made;
    // result is then still kConversionFailed.
    if (!folder.Path().empty()) {
        const UTF16String projectPath = folder.Path() + u"project_tmp.xml";
        const UTF16String aafPath = folder.Path() + u"export" + PathUtils::GetExtensionPart(destination);
        // The project is received before the settings are asked for, so a failed transfer does not
        // trouble the user with a dialog.
        result = ReceiveProject(record, converter, projectPath) ? kConversionDone : kConversionFailed;
        if (result == kConversionDone) {
            ExportSettings settings;
            // Declining the settings keeps kConversionDone: no conversion runs and the destination
            // is left as it was.
            if (Dialogs::Instance()->RunExportSettings(settings)) {
                result = Dialogs::Instance()->RunExportProgress(PathUtils::GetFullFilePart(destination), projectPath,
                                                                aafPath, settings);
                // The destination is first changed here, so a failed or cancelled conversion
                // leaves an existing file alone.
                if (result == kConversionDone && !ReplaceDestination(aafPath, destination, besideDestination))
                    result = kConversionFailed;
            }
        }
    }
    folder.Remove();
    if (!ConversionLogIsEmpty())
        Dialogs::Instance()->ShowExportLog(destination, ConversionLog());
    return result;
}

} // namespace

// Fills in what the host needs to offer the format in both directions. It opens no bridge and
// leaves the conversion log alone.
int32_t ConverterDescribe(tess::ConverterInfoRecord* record)
{
    if (!record)
        return kConversionFailed;
    record->importOffered = 1;
    CopyText(record->importDescription, "AAF (*.aaf)");
    CopyText(record->importPattern, "*.aaf");
    CopyText(record->importFormatName, "AAF");
    record->importFlag = 1;
    record->exportOffered = 1;
    CopyText(record->exportDescription, "AAF (*.aaf)");
    CopyText(record->exportPattern, "*.aaf");
    CopyText(record->exportFormatName, "AAF");
    record->exportFlag = 1;
    return kConversionDone;
}

// No exception leaves a driver: the scopes delete the temporary files and destroy the bridge on
// the way out, and the call fails.
int32_t ConverterImport(tess::ConverterImportRecord* record)
{
    try {
        return Import(record);
    } catch (...) {
        return kConversionFailed;
    }
}

int32_t ConverterExport(tess::ConverterExportRecord* record)
{
    try {
        return Export(record);
    } catch (...) {
        return kConversionFailed;
    }
}

int32_t ProjectConverterEntry(int selector, void* record)
{
    // ConverterDescribe has no handler of its own, so this one keeps its exceptions from the host;
    // the other two drivers catch theirs themselves.
    try {
        switch (selector) {
        case tess::kSelector_Describe:
            return ConverterDescribe(static_cast<tess::ConverterInfoRecord*>(record));
        case tess::kSelector_Import:
            return ConverterImport(static_cast<tess::ConverterImportRecord*>(record));
        case tess::kSelector_Export:
            return ConverterExport(static_cast<tess::ConverterExportRecord*>(record));
        default:
            // Selectors not handled here are accepted without touching the record.
            return kConversionDone;
        }
    } catch (...) {
        return kConversionFailed;
    }
}

} // namespace TessAAF
