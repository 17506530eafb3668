// A reader subclass for the tests: records what reaches the hooks, answers the questions from a
// script, and runs the reader's steps in the import's order.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include "Core/ConversionLog.h"
#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Reader/AAFImporter.h"
#include "Model/AAFSource.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/TessAAFFootage.h"

namespace readertest {

namespace fs = std::filesystem;
using kvocore::UTF16String;

inline UTF16String U16(const std::string& s) { return kvocore::utility::UTF8ToUTF16(s); }
inline std::string U8(const UTF16String& s) { return kvocore::utility::UTF16ToUTF8(s); }

// Scripted answers: each question takes the next answer (No when none is left).
class ScriptedQuestions : public AAF::ImportQuestions {
public:
    std::vector<bool> answers;
    std::vector<UTF16String> savePaths;
    std::vector<UTF16String> asked;
    bool AskQuestion(const UTF16String& /*title*/, const UTF16String& text) override
    {
        asked.push_back(text);
        if (asked.size() > answers.size())
            return false;
        return answers[asked.size() - 1];
    }
    UTF16String ChooseAudioSaveFile(const UTF16String& /*title*/, const UTF16String& /*format*/) override
    {
        if (savePaths.empty())
            return {};
        UTF16String p = savePaths.front();
        savePaths.erase(savePaths.begin());
        return p;
    }
};

class RecordingImporter : public AAF::Importer {
public:
    explicit RecordingImporter(const fs::path& path) : Importer(U16(path.string())) { SetQuestions(&questions); }

    std::unique_ptr<AAF::Source> NewSource() override { return std::make_unique<TessAAF::Footage>(); }
    void AddSources(const std::vector<AAF::Source*>& sources) override
    {
        sourceCalls.push_back(sources);
        Importer::AddSources(sources);
    }

    // Runs the reader's steps; false when the file did not open.
    bool Run()
    {
        TessAAF::ClearConversionLog();
        opened = OpenFile();
        masterResult = ReadMasterMobs();
        if (masterResult >= 0)
            compositionResult = ReadCompositions();
        CloseFile();
        log = U8(TessAAF::ConversionLog());
        return opened;
    }

    // Every source handed over, in order.
    std::vector<AAF::Source*> AllSources() const
    {
        std::vector<AAF::Source*> all;
        for (const auto& call : sourceCalls)
            all.insert(all.end(), call.begin(), call.end());
        return all;
    }
    const AAF::Composition* Composition(const std::string& name) const
    {
        for (const AAF::Composition* c : GetCompositions())
            if (U8(c->GetName()) == name)
                return c;
        return nullptr;
    }

    ScriptedQuestions questions;
    std::vector<std::vector<AAF::Source*>> sourceCalls;
    bool opened = false;
    int32_t masterResult = 0;
    int32_t compositionResult = 0;
    std::string log;
};

inline std::vector<const AAF::Clip*> Clips(const AAF::Track& track)
{
    std::vector<const AAF::Clip*> out;
    for (const AAF::TrackItem* item : track.GetItems())
        if (auto* c = dynamic_cast<const AAF::Clip*>(item))
            out.push_back(c);
    return out;
}

inline std::vector<const AAF::Transition*> Transitions(const AAF::Track& track)
{
    std::vector<const AAF::Transition*> out;
    for (const AAF::TrackItem* item : track.GetItems())
        if (auto* t = dynamic_cast<const AAF::Transition*>(item))
            out.push_back(t);
    return out;
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string templ = (fs::temp_directory_path() / "readertest-XXXXXX").string();
        if (char* made = mkdtemp(templ.data()))
            path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

inline fs::path SharedFixtures() { return fs::path(TESS_SHARED_FIXTURES) / "aaf"; }

inline std::vector<fs::path> FixtureFiles(const std::string& sub)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::path dir = SharedFixtures() / sub;
    if (!fs::is_directory(dir, ec))
        return out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".aaf")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// True when the layer can open files (its implementation is in place).
inline bool LayerReads()
{
    auto files = FixtureFiles("synthetic");
    if (files.empty())
        return true;
    aafstore::Ptr<aafstore::IAAFFile> f;
    aafstore::AAFRESULT r = aafstore::AAFFileOpenExistingRead(U16(files.front().string()).c_str(), 0, &f);
    if (f)
        (void)f->Close();
    return r != static_cast<aafstore::AAFRESULT>(0x80004001) && r != aafstore::AAFRESULT_NOT_SUPPORTED;
}

} // namespace readertest
