#include "Import/Run/ImportRun.h"
#include "Core/ConversionResults.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <thread>

#include "Core/ConversionLog.h"
#include "Core/ConversionRuns.h"
#include "Core/ProjectHandOver.h"
#include "Core/ProgressReporter.h"
#include "Import/Run/ProjectSettings.h"
#include "Import/Run/TessAAFImporter.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"

namespace TessAAFImport {
namespace {

constexpr int32_t kImported = TessAAF::kConversionDone;
constexpr int32_t kCancelled = TessAAF::kConversionCancelled;
constexpr int32_t kFailed = TessAAF::kConversionFailed;

bool Cancelled(ProgressReporter* reporter) { return reporter && reporter->IsCancelled(); }
void Progress(ProgressReporter* reporter, float value)
{
    if (reporter)
        reporter->SetProgress(value);
}

void RemoveProject(const kvocore::UTF16String& path)
{
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(KSL::PathUtils::ToNative(path)), ec);
}

const bool kRunRegistered = TessAAF::RegisterImportRun(&RunImport);

// Only a regular file that can be read is opened; anything else is logged with what it is. A pipe
// is recognised without opening it, so the run never waits on it.
bool InputReadable(const kvocore::UTF16String& aafPath)
{
    KSL::FileResult error = 0;
    switch (KSL::File::Examine(aafPath, &error)) {
    case KSL::File::kKind_Regular:
        break;
    case KSL::File::kKind_Directory:
        TessAAF::AppendToConversionLog(TessAAF::Msg::AAFFileIsFolder, aafPath);
        return false;
    case KSL::File::kKind_Other:
        TessAAF::AppendToConversionLog(TessAAF::Msg::AAFFileNotRegular, aafPath);
        return false;
    default:
        if (error == -ENOENT)
            TessAAF::AppendToConversionLog(TessAAF::Msg::AAFFileMissing, aafPath);
        else
            TessAAF::AppendToConversionLog(TessAAF::Msg::AAFFileUnreadable, aafPath, KSL::ErrorText(error));
        return false;
    }
    std::unique_ptr<KSL::File> file;
    if (KSL::FileResult r = KSL::File::Create(aafPath, KSL::File::kAccess_Read, KSL::File::kShare_Read,
                                              KSL::File::kOpenExisting, KSL::File::kAttributes_Normal, 0, file);
        r < 0) {
        TessAAF::AppendToConversionLog(TessAAF::Msg::AAFFileUnreadable, aafPath, KSL::ErrorText(r));
        return false;
    }
    return true;
}

// Frees the importer's model on a helper thread (here when none can be started); the destructor
// waits for it.
class ModelRelease {
public:
    explicit ModelRelease(Importer& importer) : mImporter(importer)
    {
        try {
            mThread = std::thread([this] { mImporter.ReleaseModel(); });
        } catch (...) {
            mImporter.ReleaseModel();
        }
    }
    ~ModelRelease()
    {
        if (mThread.joinable())
            mThread.join();
    }
    ModelRelease(const ModelRelease&) = delete;
    ModelRelease& operator=(const ModelRelease&) = delete;

private:
    Importer& mImporter;
    std::thread mThread;
};

// The finished import for the driver: the project is written from the document while the model
// is freed beside it; the importer goes with this object.
class FinishedImport final : public TessAAF::FinishedProject {
public:
    explicit FinishedImport(std::unique_ptr<Importer> importer) : mImporter(std::move(importer)) {}
    ~FinishedImport() override
    {
        try {
            mImporter.reset();
        } catch (...) {
        }
    }
    bool WriteTo(TessAAF::ProjectBytesSink& sink) override
    {
        struct Bytes final : XmlUtils::ByteSink {
            explicit Bytes(TessAAF::ProjectBytesSink& to) : to(to) {}
            bool Write(const char* data, size_t size) override { return to.Write(data, size); }
            TessAAF::ProjectBytesSink& to;
        } bytes(sink);
        if (!mImporter || !mImporter->GetDocument())
            return false;
        ModelRelease release(*mImporter);
        return mImporter->GetDocument()->Serialize(bytes);
    }

private:
    std::unique_ptr<Importer> mImporter;
};

} // namespace

namespace {

int32_t Run(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
            const kvocore::UTF16String& modulePath, ProgressReporter* reporter)
{
    std::unique_ptr<Importer> importer;
    bool opened = false;
    auto close = [&] {
        if (importer && opened)
            importer->CloseFile();
        opened = false;
    };
    try {
        Progress(reporter, 0.1f);
        if (Cancelled(reporter))
            return kCancelled;
        if (!InputReadable(aafPath))
            return kFailed;
        try {
            importer = std::make_unique<Importer>(modulePath, aafPath);
        } catch (...) {
            TessAAF::AppendToConversionLog(TessAAF::Msg::CannotReadProjectTemplate, ProjectDocument::TemplatePathForModule(modulePath));
            return kFailed;
        }
        importer->SetCancelCheck([reporter] { return Cancelled(reporter); });
        opened = importer->OpenFile();
        (void)importer->RegisterSDKPlugins();
        if (Cancelled(reporter)) {
            close();
            return kCancelled;
        }
        if (importer->ReadMasterMobs() < 0) {
            close();
            if (!opened)
                TessAAF::AppendToConversionLog(TessAAF::Msg::CannotReadAAFFile, KSL::PathUtils::GetFullFilePart(aafPath));
            return kFailed;
        }
        Progress(reporter, 0.2f);
        if (Cancelled(reporter)) {
            close();
            return kCancelled;
        }
        (void)importer->ReadCompositions();
        // The sequences are written from the model alone: the file's memory is handed back first.
        close();
        importer->ImportPendingCompositions();
        Progress(reporter, 0.4f);
        if (Cancelled(reporter))
            return kCancelled;
        if (!UpdateProjectSettings(*importer, importer->GetFrameRate(), importer->GetAudioSampleRate(),
                                   importer->GetFrameWidth(), importer->GetFrameHeight(),
                                   importer->GetPixelAspectRatio()))
            return kFailed;
        Progress(reporter, 0.7f);
        // A driver that streams the project to the host takes it as it is: no file is written.
        if (TessAAF::ProjectWanted(projectPath)) {
            std::unique_ptr<TessAAF::FinishedProject> finished = std::make_unique<FinishedImport>(std::move(importer));
            if (TessAAF::HandOverProject(projectPath, finished)) {
                Progress(reporter, 0.9f);
                return kImported;
            }
            return kFailed; // the offer went away during the run
        }
        // The model is no longer read: it is freed while the project is written.
        ModelRelease release(*importer);
        if (int error = 0; !XmlUtils::WriteFile(importer->GetDocument(), projectPath, &error)) {
            TessAAF::AppendToConversionLog(TessAAF::Msg::CannotWriteProject, KSL::PathUtils::GetDirectoryPart(projectPath),
                                           KSL::ErrorText(-error));
            return kFailed;
        }
        Progress(reporter, 0.9f);
        return kImported;
    } catch (...) {
        close();
        return kFailed;
    }
}

} // namespace

int32_t RunImport(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
                  const kvocore::UTF16String& modulePath, ProgressReporter* reporter)
{
    (void)kRunRegistered;
    int32_t result = kFailed;
    try {
        result = Run(aafPath, projectPath, modulePath, reporter);
    } catch (...) {
        result = kFailed; // from the importer's destructor
    }
    // A cancelled or failed run leaves no project behind.
    if (result != kImported)
        RemoveProject(projectPath);
    return result;
}

} // namespace TessAAFImport
