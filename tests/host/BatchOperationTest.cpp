// Batch operations, the progress reporter, the data-exchange objects and the bridge's own rules.
#include "FakeHost.h"
#include "Host/AAFDataExchange.h"
#include "Host/AAFdialogs.h"
#include "Core/ConversionRuns.h"
#include "Host/TessAAFBatchOperation.h"
#include "Platform/KSLMessaging.h"
#include "Platform/KSLThreads.h"
#include "Platform/kvoContract.h"
#include <gtest/gtest.h>
#include <thread>

namespace {

using KSL::RefPtr;

// Collects what a station sends: progress values in order of arrival and the number of
// completions. The tests serve UIMessageQueue before they read the fields.
struct Seen : KSL::Listener {
    void HandleMessage(const KSL::Message& m) override
    {
        // The type comparison is what makes the static_cast valid. Messages of other types are
        // ignored.
        if (m.GetType() == KSL::UpdateOperationProgressMessage::Type())
            progress.push_back(static_cast<const KSL::UpdateOperationProgressMessage&>(m).GetProgress());
        else if (m.GetType() == KSL::OperationCompleteMessage::Type())
            ++completions;
    }
    std::vector<float> progress;
    int completions = 0;
};

// Reaches Start, Cancel and GetStationID through an interface query. The returned pointer holds a
// reference of its own, which matters wherever a test counts references.
RefPtr<KSL::IBatchOperation> AsBatch(TessAAF::IAAFBatchOperation* op)
{
    return KSL::QueryAs<KSL::IBatchOperation>(op, KSL::IID_IBatchOperation);
}

// Script for the run below, which is a plain function and so takes its behaviour from globals. Set
// both before Start, since the run may read them on another thread.
bool gExportShouldSucceed = false;
bool gExportWaitsForCancel = false;
// Stands in for the export. When told to wait, it looks at the cancel flag about every millisecond
// and gives up after 20000 rounds, so a lost cancel cannot hang the test. The return value does
// not depend on the cancel; turning a cancelled run into result 1 is left to the operation.
bool FailingOrCancelledExport(const std::u16string&, const std::u16string&, const ExportSettings*, ProgressReporter* r)
{
    r->SetProgress(0.5f);
    for (int i = 0; gExportWaitsForCancel && i < 20000 && !r->IsCancelled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gExportShouldSucceed;
}

// Undoes the process-wide changes its tests may make, the replaced export run and the held work
// queue, even when a fatal assertion has ended the test early.
class BatchOperation : public ::testing::Test {
protected:
    void SetUp() override { fakehost::Reset(); }
    void TearDown() override
    {
        // Passes null in the tests that replaced nothing, so SetExportRun has to accept null.
        TessAAF::SetExportRun(previousRun);
        KSL::SharedThreadedWorkQueue::SetHoldForTesting(false);
    }
    // The run that SetExportRun handed back, or null if the test left the run alone.
    TessAAF::ExportRunFn previousRun = nullptr;
    // Serves messages until the operation has completed.
    void WaitForCompletion(Seen& seen)
    {
        // The rounds are bounded, so a completion that never comes fails the assertion below and
        // does not hang the test.
        for (int i = 0; i < 20000 && seen.completions == 0; ++i)
            KSL::UIMessageQueue::ServeMessages(1);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with its
        // clean-up and checks.
        ASSERT_EQ(seen.completions, 1);
    }
};

TEST_F(BatchOperation, ResultIsFailureUntilARunStoresOne)
{
    auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"a", u"b", u"c"));
    ASSERT_TRUE(op);
    // The failure code stands from the start, so an operation that never ran cannot pass for a
    // success.
    EXPECT_EQ(op->GetResult(), -100);
    // Never queued: Cancel returns at once.
    EXPECT_EQ(AsBatch(op.Get())->Cancel(), 0);
}

// Mended: Cancel of an operation whose Start could not queue it returns at once, and the result
// stays a failure.
TEST_F(BatchOperation, CancelAfterAFailedStartReturnsAtOnce)
{
    // Pairs a label for the trace with the switch that makes Start fail in that way, so one loop
    // covers both causes.
    struct Case {
        const char* what;
        void (*set)(bool);
    };
    for (const Case& c : {Case{"no work queue", &KSL::SharedThreadedWorkQueue::SetRefuseForTesting},
                          Case{"queue rejects the request", &KSL::SharedThreadedWorkQueue::SetRejectForTesting}}) {
        SCOPED_TRACE(c.what);
        auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"a", u"b", u"c"));
        auto batch = AsBatch(op.Get());
        // The switch is on only during Start and off again before the first expectation. Cancel
        // then meets a normal queue and later tests are not affected.
        c.set(true);
        const bool started = batch->Start();
        c.set(false);
        EXPECT_FALSE(started);
        EXPECT_EQ(batch->Cancel(), 0);
        EXPECT_EQ(op->GetResult(), -100);
    }
}

TEST_F(BatchOperation, StartTwiceViolatesTheContract)
{
    auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"/nonexistent", u"b", u"c"));
    auto batch = AsBatch(op.Get());
    Seen seen;
    // Listen before Start, or the completion of a quick run could be missed.
    KSL::StationUtils::AddListener(batch->GetStationID(), &seen);
    ASSERT_TRUE(batch->Start());
    // Compared as a difference, because earlier tests in the same process may have raised the
    // count.
    const int before = kvocore::debug::ContractReportCount();
    EXPECT_THROW(batch->Start(), kvocore::config::ErrorException);
    EXPECT_EQ(kvocore::debug::ContractReportCount(), before + 1);
    // The refused second Start leaves the first one intact: exactly one completion still arrives.
    WaitForCompletion(seen);
    // The listener lives on this stack frame, so it must leave the station before the test
    // returns.
    KSL::StationUtils::RemoveListener(batch->GetStationID(), &seen);
    EXPECT_EQ(op->GetResult(), -100) << "the default run fails for a missing file";
}

// The held queue keeps the operation queued but not begun. Cancel blocks until the run has ended,
// so it is called from a second thread while this one checks that it is still waiting.
TEST_F(BatchOperation, CancelBeforeTheWorkerRanWaitsForTheRun)
{
    KSL::SharedThreadedWorkQueue::SetHoldForTesting(true);
    auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"/x", u"/y", u"/z"));
    auto batch = AsBatch(op.Get());
    ASSERT_TRUE(batch->Start());
    // Written by the cancelling thread and read by this one, hence atomic.
    std::atomic<bool> returned{false};
    std::thread canceller([&] {
        batch->Cancel();
        returned = true;
    });
    // Waiting for the flag fixes the order: if the hold ended earlier, the run could start without
    // seeing a cancel and the result would depend on timing.
    auto* base = static_cast<TessAAF::AAFBatchOperation*>(op.Get());
    for (int i = 0; i < 20000 && !base->IsCancelRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(base->IsCancelRequested());
    // The run has not started, so Cancel cannot have returned.
    KSL::UIMessageQueue::ServeMessages(5);
    EXPECT_FALSE(returned.load());
    // The hold must end before the join. The other way round, Cancel would wait for a run that
    // cannot start, and join would wait for Cancel.
    KSL::SharedThreadedWorkQueue::SetHoldForTesting(false);
    canceller.join();
    EXPECT_EQ(op->GetResult(), 1) << "the default run sees the flag at its first test";
}

TEST_F(BatchOperation, ExportResultFollowsRunAndCancel)
{
    previousRun = TessAAF::SetExportRun(&FailingOrCancelledExport);
    struct Case {
        bool succeed, cancel;
        int32_t result;
    };
    // A run that returns false gives -100 without a cancel and 1 with one; a run that returns true
    // gives 0.
    for (const auto& c : {Case{false, false, -100}, Case{true, false, 0}, Case{false, true, 1}}) {
        gExportShouldSucceed = c.succeed;
        ExportSettings settings;
        auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateExportAAFOperation(u"p", u"a", settings));
        auto batch = AsBatch(op.Get());
        Seen seen;
        KSL::StationUtils::AddListener(batch->GetStationID(), &seen);
        gExportWaitsForCancel = c.cancel;
        ASSERT_TRUE(batch->Start());
        // The run stays in its loop until it sees the flag, so this cancel cannot come too late.
        // Cancel returns 1, the same value the operation then stores.
        if (c.cancel) {
            EXPECT_EQ(batch->Cancel(), 1);
        }
        // A cancelled operation sends its completion as well, so every case waits for exactly one.
        WaitForCompletion(seen);
        KSL::StationUtils::RemoveListener(batch->GetStationID(), &seen);
        EXPECT_EQ(op->GetResult(), c.result);
    }
}

TEST_F(BatchOperation, InterfacesAndCounts)
{
    auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"a", u"b", u"c"));
    for (const auto* iid : {&TessAAF::IID_IAAFBatchOperation, &KSL::IID_IBatchOperation, &KSL::IID_IThreadedQueueRequest,
                            &KSL::IID_KSLUnknown}) {
        void* out = nullptr;
        EXPECT_EQ(op->QueryInterface(*iid, &out), KSL::kResult_OK);
        ASSERT_NE(out, nullptr);
        // Gives back the reference the successful query added. It goes through op because out has
        // lost its static type.
        static_cast<KSL::KSLUnknown*>(static_cast<TessAAF::IAAFBatchOperation*>(op.Get()))->Release();
    }
    // The non-null start value shows that a refused query itself sets the pointer to null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(op->QueryInterface(IID_IAAFMessageBoxDataExchange, &out), KSL::kResult_NoInterface);
    EXPECT_EQ(out, nullptr);
    // AddRef returns the new count. Two means that only the adopted reference was left, so the
    // four queries above were balanced.
    EXPECT_EQ(op->AddRef(), 2u);
    EXPECT_EQ(op->Release(), 1u);
}

TEST(ProgressReporter, PostsEveryValueAndAdds)
{
    const auto station = KSL::StationRegistry::RegisterUniqueStation();
    Seen seen;
    KSL::StationUtils::AddListener(station, &seen);
    // The reporter is given the address of this flag, so a later change shows in IsCancelled
    // without another call. The flag must outlive the reporter.
    std::atomic<int32_t> cancel{0};
    ProgressReporter r(station, &cancel);
    r.SetProgress(0.7f);
    // The same value again is posted again. AddProgress then adds to the last value and posts the
    // sum, 0.7 + 0.01 = 0.71, which makes three messages.
    r.SetProgress(0.7f);
    r.AddProgress(0.01f);
    KSL::UIMessageQueue::ServeMessages(0);
    ASSERT_EQ(seen.progress.size(), 3u);
    EXPECT_FLOAT_EQ(seen.progress[1], 0.7f);
    EXPECT_FLOAT_EQ(seen.progress[2], 0.71f);
    EXPECT_FALSE(r.IsCancelled());
    cancel = 1;
    EXPECT_TRUE(r.IsCancelled());
    KSL::StationUtils::RemoveListener(station, &seen);
    KSL::StationRegistry::DisposeStation(station);
}

// Uses up the single reference that a Create function returns: each step begins at a count of 1
// and the last Release returns 0, so the object must not be touched afterwards.
template <class I>
void CheckCounting(I* object, const KSL::InterfaceID& own)
{
    ASSERT_NE(object, nullptr);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(TessAAF::IID_IAAFBatchOperation, &out), KSL::kResult_NoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->AddRef(), 2u) << "a failed query leaves the count";
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->QueryInterface(KSL::IID_KSLUnknown, &out), KSL::kResult_OK);
    // The queried pointer has the address of the object itself, and the reference it carries is
    // given back through object.
    EXPECT_EQ(out, static_cast<void*>(object));
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->QueryInterface(own, &out), KSL::kResult_OK);
    EXPECT_EQ(object->Release(), 1u);
    // GetSelfRef adds a reference, which is why the next Release returns 1 and not 0.
    I* self = object->GetSelfRef();
    EXPECT_EQ(self, object);
    EXPECT_EQ(self->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

TEST(DataExchange, CountingAndQueries)
{
    CheckCounting(CreateExportSettingsDataExchange(), IID_IAAFExportSettingsDataExchange);
    CheckCounting(CreateProgressDialogDataExchange(), IID_IAAFProgressDialogDataExchange);
    CheckCounting(CreateLogDialogDataExchange(), IID_IAAFLogDialogDataExchange);
    CheckCounting(CreateMessageBoxDataExchange(), IID_IAAFMessageBoxDataExchange);
    CheckCounting(CreateSaveFileDialogDataExchange(), IID_IAAFSaveFileDialogDataExchange);
}

TEST(DataExchange, DefaultsAndTheProgressOperation)
{
    auto box = RefPtr<IAAFMessageBoxDataExchange>::Adopt(CreateMessageBoxDataExchange());
    EXPECT_EQ(box->GetKind(), 1u);
    EXPECT_EQ(box->GetResult(), 1u);
    auto settings = RefPtr<IAAFExportSettingsDataExchange>::Adopt(CreateExportSettingsDataExchange());
    // The bitwise or is 0 only if all three settings are 0.
    EXPECT_EQ(settings->GetEmbedAudio() | settings->GetLegacyFormat() | settings->GetCancelled(), 0);

    auto op = RefPtr<TessAAF::IAAFBatchOperation>::Adopt(TessAAF::CreateImportAAFOperation(u"a", u"b", u"c"));
    auto batch = AsBatch(op.Get()); // the operation: 2 references now
    auto progress = RefPtr<IAAFProgressDialogDataExchange>::Adopt(CreateProgressDialogDataExchange());
    progress->SetOperation(batch.Get());
    progress->SetOperation(batch.Get()); // the same again stays balanced
    // The operation is held by op, batch and the progress object, which makes 3; this probing
    // AddRef is the fourth. A second SetOperation that leaked a reference would give 5.
    EXPECT_EQ(op->AddRef(), 4u);
    op->Release();
    progress.Reset(); // releases its reference
    // Without the progress object two holders are left, and the probe makes 3.
    EXPECT_EQ(op->AddRef(), 3u);
    op->Release();
}

bool gAnswered = false;
// Answers the message box with Yes and leaves other dialogs alone. The pointer from QueryAs is a
// temporary and gives its reference back at the end of the statement.
void YesResponder(const char* id, KSL::KSLUnknown* object)
{
    if (std::string(id) == kAAFMessageBoxDialogID) {
        KSL::QueryAs<IAAFMessageBoxDataExchange>(object, IID_IAAFMessageBoxDataExchange)->SetResult(kMessageBoxResult_Yes);
        gAnswered = true;
    }
}

TEST(Dialogs, OtherMessagesAreIgnoredAndSaveDialogFilters)
{
    fakehost::Reset();
    auto* bridge = TessAAF::Dialogs::Instance();
    bridge->HandleMessage(KSL::OperationCompleteMessage()); // nothing happens
    EXPECT_TRUE(fakehost::TheHost().dialogs.empty());

    // Without a basic suite the bridge violates its precondition.
    EXPECT_THROW(bridge->AskQuestion(u"t", u"q"), kvocore::config::ErrorException);

    // The responder hook answers without a host.
    TessAAF::Dialogs::SetResponderForTesting(&YesResponder);
    // The same question threw above for want of a basic suite; with the responder set, it is
    // answered.
    EXPECT_TRUE(bridge->AskQuestion(u"t", u"q"));
    EXPECT_TRUE(gAnswered);
    TessAAF::Dialogs::SetResponderForTesting(nullptr);
    TessAAF::Dialogs::DestroyInstance();
    // Existing returns null once the bridge is destroyed, so asking does not create a new one.
    EXPECT_EQ(TessAAF::Dialogs::Existing(), nullptr);
}

TEST(Dialogs, SaveFileDialogOffersTheFormat)
{
    fakehost::Reset();
    std::vector<unsigned char> buffer(8);
    auto record = fakehost::MakeRecord(u"x", buffer);
    auto* bridge = TessAAF::Dialogs::Instance();
    bridge->SetBasicSuite(record.host->GetBasicSuite());
    struct Case {
        const char16_t* format;
        std::u16string filters;
        const char16_t* extension;
    };
    // The lengths are explicit because a plain literal would end at its first null character.
    // "WAVE (*.wav)" has 12 characters, its null makes 13, "*.wav" 18 and the two closing nulls
    // 20. An unknown format offers all files but still proposes the extension .aif.
    const Case cases[] = {{u"WAVE", std::u16string(u"WAVE (*.wav)\0*.wav\0\0", 20), u".wav"},
                          {u"AIFC", std::u16string(u"AIFC (*.aif)\0*.aif\0\0", 20), u".aif"},
                          {u"MP3", std::u16string(u"All\0*.*\0\0", 9), u".aif"}};
    for (const auto& c : cases) {
        // Drops the dialog of the previous case, so that Find can only return the one opened
        // below.
        fakehost::TheHost().dialogs.clear();
        std::u16string path;
        bridge->ChooseAudioSaveFile(path, u"AAF Import: Extract Audio", c.format);
        const auto* d = fakehost::TheHost().Find(kAAFSaveFileDialogID);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->filters, c.filters);
        EXPECT_EQ(d->extension, std::u16string(c.extension));
        EXPECT_EQ(d->path, u"Extracted_AAF_Audio" + std::u16string(c.extension));
        EXPECT_EQ(path, d->path) << "the proposed path stands when the user keeps it";
    }
    fakehost::TheHost().savePath = u"/chosen.wav";
    std::u16string path;
    EXPECT_EQ(bridge->ChooseAudioSaveFile(path, u"t", u"WAVE"), u"/chosen.wav");
    TessAAF::Dialogs::DestroyInstance();
}

} // namespace
