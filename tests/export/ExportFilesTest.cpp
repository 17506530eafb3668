// Whole exports of hand-made projects: the AAF file's mobs and slots in both forms, the run's
// results, progress and cancellation.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Export/ExportProject.h"
#include "export/ExportTestSupport.h"

#include "Export/ExportRun.h"
#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "Import/Run/ImportRun.h"
#include "export/ExportedFileChecks.h"
#include "export/ProjectBuilder.h"
#include "Export/SequenceRecords.h"
#include "Model/TimeConversion.h"
#include "ProjectXml/XmlUtils.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using namespace ExportTest;

namespace {

// The export and import entry points take UTF-16 paths, while std::filesystem hands out bytes
// here, so each path passes through this conversion from UTF-8.
kvocore::UTF16String U16(const fs::path& p) { return kvocore::utility::UTF8ToUTF16(p.string()); }

using testsupport::TempDir;

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. A second call with the same name truncates the earlier project, as
// the progress test does for each case.
fs::path WriteProject(const TempDir& dir, const std::string& xml, const std::string& name = "project.xml")
{
    const fs::path p = dir / name;
    std::ofstream(p) << xml;
    return p;
}

// Runs one export with default settings apart from the format. The result is false for a failed
// run and for a cancelled one alike, so callers tell the two apart by what is left on disk.
bool Export(const fs::path& project, const fs::path& aaf, bool legacy, ProgressReporter* reporter = nullptr)
{
    ExportSettings settings;
    settings.SetLegacyFormat(legacy);
    return TessAAFExport::ExportAAFToFile(U16(project), U16(aaf), &settings, reporter);
}

// Ends each line with a newline, so one find() can search the whole listing and a failed check can
// print it in full.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// One master clip, a sequence at 01:00:00;00 with V1 (two clips) and A1 (one stereo clip), a
// marker, at 29.97.
std::string HandMadeProject()
{
    ProjectBuilder b(kFrame2997);
    ProjectBuilder::MasterClip shot;
    // Type 1 goes with the two channel entries {0, 1} of the audio item below, and that one item
    // becomes two sound slots in the file.
    shot.media.audioChannelType = 1;
    const std::string master = b.AddMasterClip(shot);
    ProjectBuilder::Sequence s;
    s.name = "Hand Made";
    s.properties = "<MZ.ZeroPoint>913543142400000</MZ.ZeroPoint>";
    // An item reads master, start, end, in, out. The second one, at 60 to 150 with source 200 to
    // 290, is therefore expected as clip(200,90): its in point and its length, not its place on
    // the track.
    s.video.push_back({{{master, 0, 60 * kFrame2997, 30 * kFrame2997, 90 * kFrame2997},
                        {master, 60 * kFrame2997, 150 * kFrame2997, 200 * kFrame2997, 290 * kFrame2997}}});
    s.audio.push_back({{{master, 0, 150 * kFrame2997, 30 * kFrame2997, 180 * kFrame2997, false, {0, 1}}}, "", 1});
    s.markers.push_back({"Note", 30 * kFrame2997});
    b.AddSequence(s);
    return b.Xml();
}

} // namespace

TEST(ExportFiles, HandMadeProjectInBothForms)
{
    // The expected strings are parts of the DescribeAAF listing. The timecode start 107892 is one
    // hour of drop-frame counting: 30 x 3600 = 108000 numbers, less 2 for each of the 54 minutes
    // that are not a multiple of ten, 108000 - 108.
    struct Expectation {
        const char* what;
        const char* current;
        const char* legacy;
    } table[] = {
        {"operational pattern", "pattern editprotocol", "pattern none"},
        {"master mob", "master 'Shot'", "master 'Shot'"},
        {"picture slot with both clips", "  1 '' Picture 30000/1001: scope[clip(30,60,'Shot',1) clip(200,90,'Shot',1);]",
         "  1 '' Picture 30000/1001: scope[clip(30,60,'Shot',1) clip(200,90,'Shot',1);]"},
        {"first sound slot", "  2 '' Sound 30000/1001: clip(30,150,'Shot',2)",
         "  2 '' Sound 30000/1001: clip(30,150,'Shot',2)"},
        {"second sound slot", "  3 '' Sound 30000/1001: clip(30,150,'Shot',3)",
         "  3 '' Sound 30000/1001: clip(30,150,'Shot',3)"},
        {"timecode slot from 01:00:00;00", "  4 'TC1' Timecode 30000/1001: tc(107892,30,drop,150)",
         "  4 'TC1' Timecode 30000/1001: tc(107892,30,drop,150)"},
        {"marker", "  1001 'Note' Timecode 30000/1001: marker(30)", "  1001 'Note' Timecode 30000/1001: marker(30)"},
    };
    TempDir dir;
    const fs::path project = WriteProject(dir, HandMadeProject());
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        const fs::path aaf = dir / (legacy ? "legacy.aaf" : "current.aaf");
        // The conversion log is shared by all runs in the process, so it is emptied before each
        // export to keep the messages of one form out of the other.
        TessAAF::ClearConversionLog();
        ASSERT_TRUE(Export(project, aaf, legacy));
        const std::string text = Joined(DescribeAAF(aaf.string()));
        for (const Expectation& e : table) {
            SCOPED_TRACE(e.what);
            EXPECT_NE(text.find(legacy ? e.legacy : e.current), std::string::npos) << text;
        }
        const auto problems = ExportedFileProblems(aaf.string());
        // The streamed message is evaluated only when the check fails, so front() is not reached
        // with an empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

namespace {

// Turns progress into whole steps of 0.01. Adding up 0.01f is inexact, and rounding to the nearest
// step keeps a sum just under 0.30 at 30 where truncation would give 29.
int Steps(float progress) { return int(std::lround(progress / 0.01f)); }

// Each clip gets its own name and its own media path, so n clips also stand for n media files and
// both lists of the progress test grow together.
std::string MasterClips(int n)
{
    ProjectBuilder b;
    for (int i = 0; i < n; ++i) {
        ProjectBuilder::MasterClip m;
        m.name = "Clip " + std::to_string(i);
        m.media.path = "/media/clip" + std::to_string(i) + ".mov";
        b.AddMasterClip(m);
    }
    return b.Xml();
}

} // namespace

// Progress steps of 0.01 at every tenth of each list: master clips read, then media sources written.
TEST(ExportFiles, ProgressStepsOfTheLists)
{
    // The counts fit a step at each index divisible by entries / 10 in whole numbers. With 25
    // entries the interval is 2 and the indices 0, 2, ... 24 give 13 steps; with 10 it is 1 and
    // gives 10; with 9 it is 0 and no step is made.
    struct Case {
        int entries;
        int steps;
    } cases[] = {{9, 0}, {10, 10}, {25, 13}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string xml = MasterClips(c.entries);
        const fs::path project = WriteProject(dir, xml);
        std::atomic<int32_t> cancel{0};
        // A separate reporter measures what indexing this same project costs on its own, so that
        // share can be taken off the full export's progress below.
        ProgressReporter indexing(KSL::ImmutableString(), &cancel);
        auto doc = Parse(xml);
        { TessAAFExport::ExportProject index(*doc, &indexing); }
        ProgressReporter reporter(KSL::ImmutableString(), &cancel);
        ASSERT_TRUE(Export(project, dir / "out.aaf", false, &reporter));
        // After the indexing share and a fixed 20 steps are removed, what remains depends on the
        // list sizes alone. The factor 2 stands for the two lists, master clips and media sources:
        // 25 entries must leave 26 steps.
        EXPECT_EQ(Steps(reporter.GetProgress()) - Steps(indexing.GetProgress()) - 20, 2 * c.steps);
    }
}

// The media sources are written while the sequences are converted; the writer's messages still
// follow every message of the conversion.
TEST(ExportFiles, WriterMessagesFollowTheConversions)
{
    ProjectBuilder b;
    std::vector<std::string> masters;
    for (int i = 0; i < 12; ++i) {
        ProjectBuilder::MasterClip m;
        m.name = "Clip " + std::to_string(i);
        m.media.path = "/media/clip" + std::to_string(i) + ".mov";
        m.media.audioChannelType = 0;
        masters.push_back(b.AddMasterClip(m));
    }
    // Thirty items cycle through the twelve masters, so each sequence uses every one of them. The
    // item added after them differs by its last flag and accounts for one "Cannot export video
    // clip" message per sequence, 40 in all.
    for (int j = 0; j < 40; ++j) {
        ProjectBuilder::Sequence s;
        s.name = "Sequence " + std::to_string(j);
        ProjectBuilder::Track t;
        for (int k = 0; k < 30; ++k)
            t.items.push_back({masters[size_t(k) % masters.size()], k * kFrame2997, (k + 1) * kFrame2997, 0, kFrame2997});
        t.items.push_back({masters[0], 30 * kFrame2997, 31 * kFrame2997, 0, kFrame2997, true});
        s.video.push_back(t);
        b.AddSequence(s);
    }
    TempDir dir;
    const fs::path project = WriteProject(dir, b.Xml());
    ExportSettings settings;
    // The media paths are made up, so embedding is expected to log a message for each source while
    // the export as a whole still succeeds.
    settings.SetEmbedAudio(true);
    TessAAF::ClearConversionLog();
    ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(project), U16(dir / "out.aaf"), &settings, nullptr));
    // The log is copied into a local string first, so clearing the shared log does not affect the
    // searches that follow.
    const std::string log = kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog());
    TessAAF::ClearConversionLog();
    // Comparing with the last conversion message is the strictest bound: a writer's message that
    // slipped in between two sequences would sit before it and fail the check.
    const size_t lastConverted = log.rfind("Cannot export video clip");
    ASSERT_NE(lastConverted, std::string::npos) << log;
    size_t converted = 0;
    for (size_t p = log.find("Cannot export video clip"); p != std::string::npos; p = log.find("Cannot export video clip", p + 1))
        ++converted;
    // Guards the order check: if some sequences logged nothing, the last message found could come
    // from too early in the conversion to prove anything.
    EXPECT_EQ(converted, 40u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // The search text includes ".mov" and the closing quote, so number 1 does not match the
        // messages of clips 10 and 11. find() returns the earliest match, so a premature message
        // is not hidden by a later one.
        const size_t written = log.find("Cannot embed audio because \"/media/clip" + std::to_string(i) + ".mov\"");
        ASSERT_NE(written, std::string::npos) << log;
        EXPECT_GT(written, lastConverted);
    }
}

// A cancel while the file is written leaves no output and keeps the old destination. The first
// media source's file is a pipe: the export waits on it while it writes that source, and the
// cancel comes then.
TEST(ExportFiles, CancelWhileWritingKeepsTheOldDestination)
{
    TempDir dir;
    const fs::path pipe = dir / "first.wav";
    // Opening a pipe for reading blocks until something opens it for writing, which holds the
    // exporter at a known point without any timing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string xml = MasterClips(12);
    // Inserted after the first tag, the piped clip stands ahead of the twelve generated ones. Its
    // references run from master clip to audio clip p1, source p2, media p3 and stream p4. The
    // stream lasts 5292000000 / 5292000 = 1000 samples.
    xml.insert(xml.find('>') + 1,
               "<MasterClip ObjectID=\"0\"><Name>Piped</Name><Clips><Clip ObjectRef=\"p1\"/></Clips></MasterClip>"
               "<AudioClip ObjectID=\"p1\"><Clip><Source ObjectRef=\"p2\"/></Clip></AudioClip>"
               "<AudioMediaSource ObjectID=\"p2\"><MediaSource><Media ObjectRef=\"p3\"/></MediaSource></AudioMediaSource>"
               "<Media ObjectID=\"p3\"><FilePath>" + pipe.string() + "</FilePath><AudioStream ObjectRef=\"p4\"/></Media>"
               "<AudioStream ObjectID=\"p4\"><Duration>5292000000</Duration><FrameRate>5292000</FrameRate></AudioStream>");
    const fs::path project = WriteProject(dir, xml);
    const fs::path out = dir / "out.aaf";
    std::ofstream(out) << "old";

    std::atomic<int32_t> cancel{0};
    ProgressReporter reporter(KSL::ImmutableString(), &cancel);
    // The exporter thread and this one share the flags cancel and done, which are atomic. The
    // plain result is written by the exporter and read only after join(), so it needs no
    // protection of its own.
    std::atomic<bool> done{false};
    bool result = true;
    std::thread exporter([&] {
        result = Export(project, out, false, &reporter);
        done = true;
    });
    // Each open for writing returns once the export opens the pipe for reading.
    bool first = true;
    while (!done) {
        // Without a reader, a non-blocking open for writing fails at once instead of waiting. The
        // loop can then look at done again, so an export that ends without touching the pipe does
        // not hang the test.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            std::this_thread::yield();
            continue;
        }
        // The cancel is set before the descriptor is closed. Closing first would give the exporter
        // an end of file, and it could move on before it sees the cancel. The loop keeps running
        // afterwards so that a repeated open of the pipe by the export is released too.
        if (first)
            cancel = 1;
        first = false;
        ::close(fd);
    }
    exporter.join();
    // If first is still true, no open succeeded and the cancel was never sent, so the checks below
    // would say nothing about cancelling.
    EXPECT_FALSE(first) << "the export never read the pipe";
    EXPECT_FALSE(result);
    std::string text;
    std::ifstream(out) >> text;
    EXPECT_EQ(text, "old");
    // The new file is built beside the destination under this name, so a cancelled run must remove
    // it as well as leave the old file alone.
    EXPECT_FALSE(fs::exists(dir / "out.aaf.writing"));
}

// A file that cannot be created leaves an existing destination as it was; a file that cannot
// replace the destination when it is closed fails the export.
TEST(ExportFiles, CreateAndCloseFailuresKeepTheDestination)
{
    TempDir dir;
    const fs::path project = WriteProject(dir, MasterClips(1));
    const fs::path out = dir / "out.aaf";
    std::ofstream(out) << "old";
    // A directory already holding the temporary name makes creating the file there fail, before
    // the destination is touched.
    fs::create_directories(dir / "out.aaf.writing"); // where the file is written first
    EXPECT_FALSE(Export(project, out, false));
    std::string text;
    std::ifstream(out) >> text;
    EXPECT_EQ(text, "old");
    fs::remove_all(dir / "out.aaf.writing");

    const fs::path folder = dir / "folder.aaf";
    // Here the temporary file can be created, but a file cannot replace a directory, so the
    // failure comes at the end of the run. The inner folder shows that the export did not clear
    // the destination to make room.
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(Export(project, folder, false));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_FALSE(fs::exists(dir / "folder.aaf.writing"));
}

// Nested sequences in the file: no source clip refers to a mob that is not there.
TEST(ExportFiles, NestedClipsReferToTheirSequences)
{
    ProjectBuilder b;
    // The IDs are reserved before any sequence exists, because a clip of a sequence needs the ID
    // of the sequence it plays.
    const std::string x = b.ReserveID(), y = b.ReserveID(), z = b.ReserveID();
    ProjectBuilder::MasterClip m;
    m.media.audioChannelType = 0;
    const std::string media = b.AddMasterClip(m);
    const std::array<std::pair<const char*, std::string>, 3> seqs = {{{"X", x}, {"Y", y}, {"Z", z}}};
    // Built from the innermost outwards: Z plays the media, Y plays Z, and X plays Y. Each
    // sequence uses the same source for its picture and its sound.
    for (int i = 2; i >= 0; --i) {
        ProjectBuilder::Sequence s;
        s.name = seqs[i].first;
        s.id = seqs[i].second;
        const std::string used = i < 2 ? b.AddSequenceClip(seqs[i + 1].second, seqs[i + 1].first) : media;
        s.video.push_back({{{used, 0, 10 * kFrame2997, 0, 10 * kFrame2997}}});
        s.audio.push_back({{{used, 0, 10 * kFrame2997, 0, 10 * kFrame2997}}});
        b.AddSequence(s);
    }
    TempDir dir;
    const fs::path out = dir / "nested.aaf";
    ASSERT_TRUE(Export(WriteProject(dir, b.Xml()), out, false));
    const std::string text = Joined(DescribeAAF(out.string()));
    EXPECT_EQ(text.find("<none>"), std::string::npos) << text;
    // Slot 1 is the picture and slot 2 the sound, so these two checks cover both kinds of
    // reference and both levels of nesting: the picture of X in Y, and the sound of Y in Z.
    EXPECT_NE(text.find("clip(0,10,'Y',1)"), std::string::npos) << text;
    EXPECT_NE(text.find("clip(0,10,'Z',2)"), std::string::npos) << text;
}

// Positions at 59.94 and 23.976 come back exactly, far into the sequence.
TEST(ExportFiles, PositionsStayExactAtNTSCRates)
{
    for (int64_t frame : {kFrame2997 / 2, int64_t(10594584000)}) {
        SCOPED_TRACE(frame);
        ProjectBuilder b(frame);
        ProjectBuilder::MasterClip m;
        m.media.frameTicks = frame;
        // The media has to reach past the farthest out point used below, frame 2000001 + 1004 =
        // 2001005.
        m.media.duration = 3000000 * frame;
        const std::string id = b.AddMasterClip(m);
        ProjectBuilder::Sequence s;
        s.frameTicks = frame;
        // At 23.976 this is about 2.1e16 ticks, above 2^53 (about 9.0e15), where a double no
        // longer holds every whole number. Positions must come through the file's rates without
        // losing a tick.
        const int64_t far = 2000000 * frame + frame; // about 9 to 23 hours in
        s.video.push_back({{{id, 0, 1001 * frame, 7 * frame, 1008 * frame},
                            {id, far, far + 1001 * frame, far + 3 * frame, far + 1004 * frame}}});
        b.AddSequence(s);
        TempDir dir;
        const fs::path project = WriteProject(dir, b.Xml());
        ASSERT_TRUE(Export(project, dir / "out.aaf", false));
        const fs::path again = dir / "again.xml";
        const fs::path module = fs::path(TESS_SOURCE_DIR) / "Resources/module.so";
        // The import returns 0 on success. The exported file is turned back into a project here so
        // that the ticks can be compared with those put in.
        ASSERT_EQ(TessAAFImport::RunImport(U16(dir / "out.aaf"), U16(again), U16(module), nullptr), 0);
        std::ifstream in(again);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The angle brackets tie the match to a whole element value, so the digits cannot be found
        // inside a longer number.
        for (int64_t t : {far, far + 1001 * frame, far + 3 * frame, far + 1004 * frame})
            EXPECT_NE(text.find(">" + std::to_string(t) + "<"), std::string::npos) << t;
    }
}

// Audio placed between frames keeps its samples through a round trip, in sequences at several
// rates in one file and in both forms: its sound slot counts its media's samples. A track whose
// places are all on frames keeps the sequence's rate.
TEST(ExportFiles, SoundBetweenFramesComesBackOnItsSamples)
{
    // The ticks of a frame and of a sample build the project, while the two rate strings are what
    // the sound slots must show in the listing.
    struct Case {
        const char* name;
        int64_t frame, sample;
        const char* frameRate;
        const char* sampleRate;
    };
    const Case cases[] = {
        {"PAL", kFrame25, kSample48k, "25/1", "48000/1"},
        {"Film", 10594584000, kSample48k, "24000/1001", "48000/1"},
        {"NTSC", kFrame2997, kSample44k, "30000/1001", "44100/1"},
        {"HFR", kFrame2997 / 2, kSample48k, "60000/1001", "48000/1"},
    };
    struct Place {
        int64_t start, end, in;
    };
    // The first place starts 1001 samples in, which is off the frame grid in all four cases: 1001
    // / 1920 of a frame at 25 fps and 48 kHz, exactly half a frame of 2002 samples for Film. The
    // second place begins where the first ends, so a rounding error would show as a gap or an
    // overlap.
    auto places = [](const Case& c) {
        const int64_t a = 1001 * c.sample, b = a + 2 * kTicksPerSecondT + 17 * c.sample;
        return std::vector<Place>{{a, b, 333 * c.sample}, {b, b + 1601 * c.sample, 0}};
    };
    // All four sequences go into this one project. Its own rate is 25 fps, and each sequence sets
    // its frame length separately.
    ProjectBuilder b(kFrame25);
    for (const Case& c : cases) {
        ProjectBuilder::MasterClip picture;
        picture.name = std::string(c.name) + " picture";
        picture.media.frameTicks = c.frame;
        const std::string shot = b.AddMasterClip(picture);
        ProjectBuilder::MasterClip sound;
        sound.name = std::string(c.name) + " sound";
        sound.media.path = "/media/" + std::string(c.name) + ".wav";
        sound.media.video = false;
        sound.media.audioChannelType = 0;
        sound.media.sampleTicks = c.sample;
        const std::string tone = b.AddMasterClip(sound);
        ProjectBuilder::Sequence s;
        s.name = c.name;
        s.frameTicks = c.frame;
        s.video.push_back({{{shot, 0, 100 * c.frame, 0, 100 * c.frame}}});
        ProjectBuilder::Track between;
        // The out point is the in point plus the length on the track, so the clip plays at normal
        // speed and only its position is under test.
        for (const Place& p : places(c))
            between.items.push_back({tone, p.start, p.end, p.in, p.in + p.end - p.start, false, {0}});
        s.audio.push_back(between);
        // The second track has all its places on frames: 2 to 50 on the track, from source frame
        // 1. It shows that the rate is chosen per track and not for the whole sequence.
        s.audio.push_back({{{tone, 2 * c.frame, 50 * c.frame, c.frame, 49 * c.frame, false, {0}}}});
        b.AddSequence(s);
    }
    const fs::path module = fs::path(TESS_SOURCE_DIR) / "Resources/module.so";
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        TempDir dir;
        const fs::path out = dir / "out.aaf";
        ASSERT_TRUE(Export(WriteProject(dir, b.Xml()), out, legacy));
        const std::string text = Joined(DescribeAAF(out.string()));
        const fs::path again = dir / "again.xml";
        ASSERT_EQ(TessAAFImport::RunImport(U16(out), U16(again), U16(module), nullptr), 0);
        std::unique_ptr<XmlUtils::Document> doc;
        ASSERT_TRUE(XmlUtils::ParseFile(U16(again), doc));
        // The records read through this project, which is built over doc, so doc is declared first
        // and destroyed last.
        TessAAFExport::ExportProject project(*doc, nullptr);
        std::map<std::string, std::vector<std::vector<int64_t>>> read; // per sequence, per track
        for (const auto& [key, e] : project.ObjectsInKeyOrder(u"Sequence")) {
            TessAAFExport::SequenceRecord sequence(e, project);
            auto& tracks = read[kvocore::utility::UTF16ToUTF8(sequence.GetName())];
            TessAAFExport::TrackGroupRecord audio(sequence.GetAudioTrackGroup(), project);
            for (const auto* t : audio.GetTracks()) {
                TessAAFExport::AudioTrackRecord track(t, project);
                // The row is added before the items are read, so a track that came back empty
                // still takes its place in the comparison.
                tracks.emplace_back();
                for (const auto* i : track.GetTrackItems()) {
                    TessAAFExport::AudioClipTrackItemRecord item(i, project);
                    const auto* clip = item.GetSubClip() ? item.GetSubClip()->GetClip() : nullptr;
                    ASSERT_NE(clip, nullptr);
                    // Each track is flattened to start, end and in point per clip, in track order,
                    // the same layout as the expected rows below.
                    tracks.back().insert(tracks.back().end(),
                                         {item.GetStart(), item.GetEnd(), clip->GetRawInPoint().GetTicks()});
                }
            }
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<int64_t> between;
            for (const Place& p : places(c))
                between.insert(between.end(), {p.start, p.end, p.in});
            const std::vector<std::vector<int64_t>> expected = {between, {2 * c.frame, 50 * c.frame, c.frame}};
            // The comparison is exact in ticks. A sequence that did not come back gets an empty
            // entry from the map's operator[] and fails here.
            EXPECT_EQ(read[c.name], expected);
            // The gap before the first clip reveals the unit of the slot: 1001 samples on the
            // track between frames, 2 frames on the track that keeps the sequence's rate.
            EXPECT_NE(text.find(std::string("Sound ") + c.sampleRate + ": filler(1001)"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("Sound ") + c.frameRate + ": filler(2)"), std::string::npos) << text;
        }
    }
}

// A clip whose two channels come from two mono files comes back as one clip of both files' channels,
// also when its master clip has content boundaries (written as a subclip composition, which the
// channels then play).
TEST(ExportFiles, ChannelsOfTwoFilesComeBackAsOneClip)
{
    const fs::path module = fs::path(TESS_SOURCE_DIR) / "Resources/module.so";
    // Covers each pairing of content boundaries and file form. The first entry names std::pair so
    // that the bare braces after it have a known type.
    for (const auto& [marked, legacy] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::string(marked ? "marked, " : "") + (legacy ? "legacy" : "current"));
        ProjectBuilder b;
        ProjectBuilder::MasterClip m;
        m.name = "Interview";
        m.channelFiles = {"/media/interview_L.wav", "/media/interview_R.wav"};
        if (marked) {
            m.startBoundary = 3 * kFrame2997;
            m.endBoundary = 500 * kFrame2997;
        }
        const std::string id = b.AddMasterClip(m);
        ProjectBuilder::Sequence s;
        // Both channel indices are 0 because each file is mono; channelSources picks the file, 0
        // for the left one and 1 for the right.
        ProjectBuilder::Item clip{id, 0, 10 * kFrame2997, 0, 10 * kFrame2997, false, {0, 0}};
        clip.channelSources = {0, 1};
        s.audio.push_back({{clip}, "Dialog"});
        b.AddSequence(s);
        TempDir dir;
        ASSERT_TRUE(Export(WriteProject(dir, b.Xml()), dir / "out.aaf", legacy));
        const fs::path again = dir / "again.xml";
        ASSERT_EQ(TessAAFImport::RunImport(U16(dir / "out.aaf"), U16(again), U16(module), nullptr), 0);

        std::unique_ptr<XmlUtils::Document> doc;
        ASSERT_TRUE(XmlUtils::ParseFile(U16(again), doc));
        TessAAFExport::ExportProject project(*doc, nullptr);
        std::vector<std::string> channels;
        // Counted over all audio tracks, so two mono clips in place of one clip with two channels
        // would give 2 and fail, even if the channel list looked right.
        size_t clips = 0;
        for (const auto& [key, e] : project.ObjectsInKeyOrder(u"Sequence")) {
            TessAAFExport::SequenceRecord sequence(e, project);
            TessAAFExport::TrackGroupRecord audio(sequence.GetAudioTrackGroup(), project);
            for (const auto* t : audio.GetTracks()) {
                TessAAFExport::AudioTrackRecord track(t, project);
                for (const auto* i : track.GetTrackItems()) {
                    TessAAFExport::AudioClipTrackItemRecord item(i, project);
                    const auto* sub = item.GetSubClip();
                    const auto* audioClip = sub ? sub->GetAudioClip() : nullptr;
                    ASSERT_NE(audioClip, nullptr);
                    ++clips;
                    for (const auto& c : audioClip->GetSecondaryContents()) {
                        // A channel's source need not be a media source. The cast gives null for
                        // another kind, so a channel that still leads to the subclip composition
                        // stops the test here.
                        const auto* media = dynamic_cast<const TessAAFExport::MediaSource*>(c->GetSource());
                        ASSERT_NE(media, nullptr);
                        // Only the file name is compared, so the result does not depend on the
                        // folder the import writes into the path.
                        const fs::path path(kvocore::utility::UTF16ToUTF8(media->GetMedia().GetMediaPath()));
                        channels.push_back(path.filename().string() + ":" + std::to_string(c->GetChannelIndex()));
                    }
                }
            }
        }
        EXPECT_EQ(clips, 1u);
        // The order counts too: left before right, each with channel 0 of its own file.
        EXPECT_EQ(channels, (std::vector<std::string>{"interview_L.wav:0", "interview_R.wav:0"}));
    }
}
