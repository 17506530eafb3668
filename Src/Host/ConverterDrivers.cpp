#include "Host/ConverterDrivers.h"
#include "Host/AAFdialogs.h"
#include "Core/ConversionLog.h"
#include "Core/ExportSettings.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include <cstring>
#include <memory>

namespace TessAAF {

namespace PathUtils = KSL::PathUtils;
using KSL::File;

namespace {

// The dialog bridge of one call: created with the basic suite, destroyed on every way out.
class BridgeScope {
public:
    explicit BridgeScope(const tess::BasicSuite* suite) { Dialogs::Instance()->SetBasicSuite(suite); }
    ~BridgeScope() { Dialogs::DestroyInstance(); }
    BridgeScope(const BridgeScope&) = delete;
    BridgeScope& operator=(const BridgeScope&) = delete;
};

// A temporary file of one call: deleted at the end when it was not there before the call.
class TempFile {
public:
    explicit TempFile(UTF16String path) : mPath(std::move(path)), mExisted(PathUtils::ExistsOnDisk(mPath)) {}
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const UTF16String& Path() const { return mPath; }
    void Remove()
    {
        if (!mExisted && !mPath.empty() && PathUtils::ExistsOnDisk(mPath))
            (void)File::Delete(mPath);
    }

private:
    UTF16String mPath;
    bool mExisted;
};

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
    return static_cast<const tess::ProjectConverterSuite*>(suite);
}

bool TransferUsable(const tess::ConverterTransferRecord* record)
{
    return record->buffer && record->bufferSize > 0 && record->path && record->path[0] != 0;
}

void CopyText(char16_t* field, const char* ascii)
{
    size_t i = 0;
    for (; ascii[i]; ++i)
        field[i] = static_cast<char16_t>(static_cast<unsigned char>(ascii[i]));
    field[i] = 0;
}

// Streams the saved project to the host; false when it cannot be read or the host stops.
bool SendProject(const tess::ConverterImportRecord* record, const tess::ProjectConverterSuite* suite,
                 const UTF16String& projectPath)
{
    std::unique_ptr<File> file;
    if (File::Create(projectPath, File::kAccess_Read, File::kShare_Read, File::kOpenExisting,
                     File::kAttributes_Normal, 0, file) < 0)
        return false;
    const auto size = static_cast<uint32_t>(record->bufferSize);
    for (;;) {
        std::memset(record->buffer, 0, size);
        uint32_t count = 0;
        if (file->Read(record->buffer, size, count) < 0)
            return false;
        if (count == 0)
            return true;
        if (!suite->WriteProjectBytes || suite->WriteProjectBytes(record->hostHandle, count, record->buffer) != 0)
            return false;
    }
}

// Receives the project from the host into the file; false on any failure.
bool ReceiveProject(const tess::ConverterExportRecord* record, const tess::ProjectConverterSuite* suite,
                    const UTF16String& projectPath)
{
    std::unique_ptr<File> file;
    if (File::Create(projectPath, File::kAccess_Write, File::kShare_Write, File::kCreateAlways,
                     File::kAttributes_Normal, 0, file) < 0)
        return false;
    if (!suite->ReadProjectBytes)
        return false;
    const auto size = static_cast<uint32_t>(record->bufferSize);
    uint8_t more = 1;
    do {
        uint32_t delivered = 0, written = 0;
        int readResult = suite->ReadProjectBytes(record->hostHandle, &more, &delivered, record->buffer);
        if (delivered > size)
            return false; // more than the buffer holds: never read past it
        int writeResult = file->Write(record->buffer, delivered, written);
        if (readResult < 0 || writeResult < 0)
            return false;
    } while (more != 0);
    return file->Close() >= 0;
}

// Replaces the destination by the finished file only once a complete copy stands beside it.
bool ReplaceDestination(const UTF16String& aafPath, const UTF16String& destination)
{
    TempFile staged(PathUtils::MakeUniqueFilename(destination + u".part"));
    if (File::Copy(aafPath, staged.Path()) != 0)
        return false;
    return File::Move(staged.Path(), destination) == 0;
}

int32_t Import(tess::ConverterImportRecord* record)
{
    ClearConversionLog();
    if (!record)
        return -100;
    const tess::BasicSuite* basic = BasicSuiteOf(record);
    if (!basic)
        return 0;
    const tess::ProjectConverterSuite* converter = RequestConverterSuite(basic);
    if (!converter)
        return -100;
    if (!TransferUsable(record))
        return -100;
    BridgeScope bridge(basic);

    const UTF16String aafPath(record->path);
    TempFile project(PathUtils::MakeUniqueFilename(PathUtils::AddTrailingSlash(PathUtils::GetTempDirectory()) +
                                                   PathUtils::GetFilePart(aafPath) + u"_new.vqproj"));
    int32_t result = Dialogs::Instance()->RunImportProgress(project.Path(), aafPath);
    if (result == 0 && !SendProject(record, converter, project.Path()))
        result = -100;
    project.Remove();
    if (result != 1 && !ConversionLogIsEmpty())
        Dialogs::Instance()->ShowImportLog(aafPath, ConversionLog());
    return result;
}

int32_t Export(tess::ConverterExportRecord* record)
{
    ClearConversionLog();
    if (!record)
        return -100;
    const tess::BasicSuite* basic = BasicSuiteOf(record);
    if (!basic)
        return 0;
    const tess::ProjectConverterSuite* converter = RequestConverterSuite(basic);
    if (!converter)
        return -100;
    if (!TransferUsable(record))
        return -100;
    BridgeScope bridge(basic);

    const UTF16String destination(record->path);
    const UTF16String tempDir = PathUtils::AddTrailingSlash(PathUtils::GetTempDirectory());
    const bool useTempDir = !tempDir.empty() && !PathUtils::IsReadOnly(tempDir);
    UTF16String projectPath, aafPath;
    if (useTempDir) {
        const UTF16String base = tempDir + PathUtils::GetFullFilePart(destination);
        projectPath = PathUtils::MakeUniqueFilename(base + u"_tmp.xml");
        aafPath = PathUtils::MakeUniqueFilename(base);
        if (aafPath == destination) {
            // The temporary directory is the destination's own: the temporary file must not be
            // the destination, which the copy replaces and the clean-up deletes.
            aafPath = PathUtils::MakeUniqueFilename(PathUtils::GetDirectoryPart(base) + PathUtils::GetFilePart(base) +
                                                    u"_export" + PathUtils::GetExtensionPart(base));
        }
    } else {
        projectPath = PathUtils::MakeUniqueFilename(destination + u"_tmp.xml");
        aafPath = destination;
    }
    TempFile project(projectPath);
    TempFile tempAAF(useTempDir ? aafPath : UTF16String());

    int32_t result = ReceiveProject(record, converter, projectPath) ? 0 : -100;
    if (result == 0) {
        ExportSettings settings;
        if (Dialogs::Instance()->RunExportSettings(settings)) {
            result = Dialogs::Instance()->RunExportProgress(PathUtils::GetFullFilePart(destination), projectPath,
                                                            aafPath, settings);
            if (result == 0 && useTempDir && !ReplaceDestination(aafPath, destination))
                result = -100;
        }
    }
    project.Remove();
    tempAAF.Remove();
    if (!ConversionLogIsEmpty())
        Dialogs::Instance()->ShowExportLog(destination, ConversionLog());
    return result;
}

} // namespace

int32_t ConverterDescribe(tess::ConverterInfoRecord* record)
{
    if (!record)
        return -100;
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
    return 0;
}

// No exception leaves a driver: the scopes delete the temporary files and destroy the bridge on
// the way out, and the call fails.
int32_t ConverterImport(tess::ConverterImportRecord* record)
{
    try {
        return Import(record);
    } catch (...) {
        return -100;
    }
}

int32_t ConverterExport(tess::ConverterExportRecord* record)
{
    try {
        return Export(record);
    } catch (...) {
        return -100;
    }
}

int32_t ProjectConverterEntry(int selector, void* record)
{
    try {
        switch (selector) {
        case tess::kSelector_Describe:
            return ConverterDescribe(static_cast<tess::ConverterInfoRecord*>(record));
        case tess::kSelector_Import:
            return ConverterImport(static_cast<tess::ConverterImportRecord*>(record));
        case tess::kSelector_Export:
            return ConverterExport(static_cast<tess::ConverterExportRecord*>(record));
        default:
            return 0;
        }
    } catch (...) {
        return -100;
    }
}

} // namespace TessAAF
