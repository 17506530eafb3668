// A reader subclass for the tests: records what reaches the hooks, answers the questions from a
// script, and runs the reader's steps in the import's order.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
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
#include "support/FixtureFiles.h"
#include "support/TestFiles.h"
#include "support/TrackItems.h"

namespace readertest {

namespace fs = std::filesystem;
using kvocore::UTF16String;

using testsupport::Clips;
using testsupport::FixtureFiles;
using testsupport::FixturesDir;
using testsupport::TempDir;
using testsupport::Transitions;
using testsupport::U16;
using testsupport::U8;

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
        hookThreads.push_back(std::this_thread::get_id());
        Importer::AddSources(sources);
    }
    bool AddSourcesMayRunApart() const override { return apart; }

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
    std::vector<std::thread::id> hookThreads;
    bool apart = false; // AddSources on the pass's helper thread
    bool opened = false;
    int32_t masterResult = 0;
    int32_t compositionResult = 0;
    std::string log;
};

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
