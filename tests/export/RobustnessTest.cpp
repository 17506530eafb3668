// Whole exports of broken input (projects that cannot be read or hold broken objects, missing and
// damaged media) and of failures while the file is written: each gives its warning or failure
// code, never a crash or a half-written file reported as success, and what is sound is still
// exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <unistd.h>

#include "AAFStore/AAFTypes.h"
#include "Core/ConversionLog.h"
#include "Export/ExportRun.h"
#include "Export/TessAAFExporter.h"
#include "Model/TessAAFTransition.h"
#include "Writer/AAFExporterMedia.h"
#include "export/ExportedFileChecks.h"
#include "export/ProjectBuilder.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using namespace ExportTest;

namespace {

kvocore::UTF16String U16(const fs::path& p) { return kvocore::utility::UTF8ToUTF16(p.string()); }
// The log grows across exports until ClearConversionLog is called, so the tests clear it before
// each run whose messages they check.
std::string Log() { return kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()); }

using testsupport::TempDir;

// Binary mode keeps the damaged media byte for byte. The temporary stream is closed at the end of
// the statement, so the file is complete before an export opens it, and a file already there is
// replaced.
void Save(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Each entry of the description ends with a newline, so a searched part must lie within one entry
// to be found.
std::string Described(const fs::path& aaf)
{
    std::string s;
    for (const auto& l : DescribeAAF(aaf.string()))
        s += l + "\n";
    return s;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// This only fills in a description: no media file is created, and the clip gets its id when
// AddMasterClip takes it.
ProjectBuilder::MasterClip Shot(const std::string& name, const std::string& path)
{
    ProjectBuilder::MasterClip m;
    m.name = name;
    m.media.path = path;
    m.media.audioChannelType = 1;
    return m;
}

// With the video switched off, the sound is what remains of the media, which is what the embedding
// cases are about.
ProjectBuilder::MasterClip AudioOnly(const std::string& name, const std::string& path)
{
    ProjectBuilder::MasterClip m = Shot(name, path);
    m.media.video = false;
    return m;
}

// Every case's project: what the case adds, a master clip "Later", and a sequence "Main" whose V1
// plays the case's items and then "Later" from 10 to 20 frames, and whose V2 plays "Later" there
// too. The exported file then shows the clip of "Later" twice.
struct Project {
    ProjectBuilder b{kFrame25};
    // These items go before "Later" on V1, so they should end by frame 10, where "Later" starts.
    std::vector<ProjectBuilder::Item> first;
    ProjectBuilder::Sequence main;
    // This adds "Later" and "Main" to the builder, so call it once per Project and after the case
    // has added its own objects. A second call would add both again.
    std::string Xml()
    {
        ProjectBuilder::MasterClip later = Shot("Later", "/media/later.mov");
        later.media.frameTicks = kFrame25;
        const std::string id = b.AddMasterClip(later);
        // The values are the master clip, the start and end on the timeline, and the in and out
        // points in the media. Timeline frames 10 to 20 play media frames 0 to 10.
        const ProjectBuilder::Item item{id, 10 * kFrame25, 20 * kFrame25, 0, 10 * kFrame25};
        main.name = "Main";
        main.frameTicks = kFrame25;
        std::vector<ProjectBuilder::Item> v1 = first;
        v1.push_back(item);
        // This replaces any video tracks a case has set on main, so cases put their items in
        // first. V2 holds only "Later", which shows whether a broken item on V1 harms another
        // track.
        main.video = {{v1}, {{item}}};
        b.AddSequence(main);
        return b.Xml();
    }
};
// The first number is the in point in the media and the second the length, both in frames. The
// place on the timeline is not part of it, so the same text matches on V1 and V2.
const char kLaterClip[] = "clip(0,10,'Later',1)";

// Replaces the first text at or after the first `after` in xml.
std::string Replace(std::string xml, const std::string& after, const std::string& from, const std::string& to)
{
    // If `after` is not found, the inner search gives npos, the outer one then finds nothing, and
    // the text comes back unchanged. An empty `after` matches at 0, so the whole text is searched.
    const size_t at = xml.find(from, xml.find(after));
    if (at != std::string::npos)
        xml.replace(at, from.size(), to);
    return xml;
}

// The settings are made anew for each call, so embedding is the one setting that differs from the
// defaults and nothing carries over between cases.
bool Export(const fs::path& project, const fs::path& aaf, bool embed = false)
{
    ExportSettings settings;
    settings.SetEmbedAudio(embed);
    return TessAAFExport::ExportAAFToFile(U16(project), U16(aaf), &settings, nullptr);
}

} // namespace

// Broken projects, missing and damaged media: no crash, the readers' defaults, a message where
// something is left out, and the later items and tracks still exported. Unreadable projects fail
// without a file.
TEST(ExportRobustness, BrokenInput)
{
    const fs::path fixtures = TESS_MXF_FIXTURES;
    struct Case {
        const char* what;
        // It gets the case's own directory, so it can put damaged media there before it returns
        // the project text that names them.
        std::function<std::string(const TempDir&)> project;
        bool embed;
        // This is the expected result of the export and also whether the output file must exist
        // afterwards.
        bool ok;
        // A null pointer here or in `written` skips that check. It does not ask for an empty log.
        const char* logged;  // a part of the log, or none
        const char* written; // a part of the file, besides the later clips
    };
    const Case cases[] = {
        // The project file itself.
        {"not XML", [](const TempDir&) { return std::string("this is not a project"); }, false, false, nullptr,
         nullptr},
        {"truncated", [](const TempDir&) { return Project().Xml().substr(0, 900); }, false, false, nullptr, nullptr},
        {"empty", [](const TempDir&) { return std::string(); }, false, false, nullptr, nullptr},
        {"another root",
         [](const TempDir&) { return std::string("<Other><MasterClip ObjectID=\"1\"/></Other>"); }, true, true,
         nullptr, nullptr},
        // Broken objects.
        {"a track item without SubClip",
         [](const TempDir&) {
             Project p;
             const std::string m = p.b.AddMasterClip(Shot("Skipped", "/media/skipped.mov"));
             // The item is sound in every other way and its master clip exists, so the missing
             // SubClip is the one thing that can cause the message.
             ProjectBuilder::Item item{m, 0, 10 * kFrame25, 0, 10 * kFrame25};
             item.noSubClip = true;
             p.first.push_back(item);
             return p.Xml();
         },
         false, true, "Cannot export video clip", nullptr},
        {"a reference to an id that is not in the project",
         [](const TempDir&) {
             Project p;
             p.first.push_back({"999", 0, 10 * kFrame25, 0, 10 * kFrame25});
             return p.Xml();
         },
         false, true, "Cannot export video clip", nullptr},
        {"an empty reference",
         [](const TempDir&) {
             Project p;
             const std::string m = p.b.AddMasterClip(Shot("Emptied", "/media/emptied.mov"));
             p.first.push_back({m, 0, 10 * kFrame25, 0, 10 * kFrame25});
             // The old id moves into an attribute called Was, so <SubClip ObjectRef="7" becomes
             // <SubClip ObjectRef="" Was="7" and the XML stays well formed.
             return Replace(p.Xml(), "<VideoClipTrackItem", "<SubClip ObjectRef=\"", "<SubClip ObjectRef=\"\" Was=\"");
         },
         false, true, "Cannot export video clip", nullptr},
        {"ObjectURef references",
         [](const TempDir&) {
             Project p;
             const std::string m = p.b.AddMasterClip(Shot("ByUID", "/media/uid.mov"));
             p.first.push_back({m, 0, 10 * kFrame25, 0, 10 * kFrame25});
             std::string xml = p.Xml();
             // The first item's SubClip, found by its UID.
             const size_t ref = xml.find("<SubClip ObjectRef=\"", xml.find("<VideoClipTrackItem"));
             // 20 is the length of <SubClip ObjectRef=" so idStart is the first character of the
             // id, and idEnd is its closing quote.
             const size_t idStart = ref + 20, idEnd = xml.find('"', idStart);
             const std::string id = xml.substr(idStart, idEnd - idStart);
             // The replaced range stops before the closing quote, which then closes the new value:
             // id 7 gives ObjectURef="6e5c1d47-7".
             xml.replace(ref, idEnd - ref, "<SubClip ObjectURef=\"6e5c1d47-" + id);
             // The object itself must get the same UID, or the reference would lead nowhere. The
             // closing quote is part of the searched text, so id 7 does not match an object with
             // id 70.
             return Replace(xml, "", "<SubClip ObjectID=\"" + id + "\"", "<SubClip ObjectUID=\"6e5c1d47-" + id + "\"");
         },
         false, true, nullptr, "clip(0,10,'ByUID',1)"},
        {"duplicate ids: the later object counts",
         [](const TempDir&) {
             Project p;
             const std::string m = p.b.AddMasterClip(Shot("First", "/media/first.mov"));
             p.first.push_back({m, 0, 10 * kFrame25, 0, 10 * kFrame25});
             std::string xml = p.Xml();
             const size_t at = xml.find("<MasterClip ObjectID=\"" + m + "\">");
             // 13 is the length of </MasterClip> so the copy takes in the closing tag and the twin
             // can be inserted directly behind the original.
             const size_t end = xml.find("</MasterClip>", at) + 13;
             std::string twin = xml.substr(at, end - at);
             // The search is case-sensitive, so the lower-case "first.mov" in the media path is
             // not what it finds. The twin keeps its id, and the name alone tells which of the two
             // objects was used.
             twin.replace(twin.find("First"), 5, "Twin");
             return xml.insert(end, twin);
         },
         false, true, nullptr, "clip(0,10,'Twin',1)"},
        {"keyframe text without a trailing \";\" and with a short piece",
         [](const TempDir&) {
             Project p;
             const std::string m = p.b.AddMasterClip(Shot("Faded", "/media/faded.mov"));
             p.first.push_back({m, 0, 10 * kFrame25, 0, 10 * kFrame25});
             // The first keyframe piece has two fields instead of four, and the last one has no
             // ";" after it. At 10160640000 ticks a frame, 50803200000 is frame 5, inside the
             // ten-frame clip. The ids 960 to 962 are set by hand and must not meet ids that the
             // builder gives out.
             p.b.AddRaw("<VideoComponentChain ObjectID=\"960\"><ComponentChain><Components>"
                        "<Component Index=\"0\" ObjectRef=\"961\"/></Components></ComponentChain></VideoComponentChain>"
                        "<VideoFilterComponent ObjectID=\"961\"><Component><Params><Param Index=\"0\" ObjectRef=\"962\"/>"
                        "</Params><DisplayName>Opacity</DisplayName></Component><MatchName>ZJ.QRVX Opacity</MatchName>"
                        "</VideoFilterComponent>"
                        "<VideoComponentParam ObjectID=\"962\"><Name>Opacity</Name><IsTimeVarying>true</IsTimeVarying>"
                        "<Keyframes>0,50;50803200000,25,0,0</Keyframes>"
                        "<StartKeyframe>-91445760000000000,100.0,0,0</StartKeyframe></VideoComponentParam>");
             return Replace(p.Xml(), "<VideoClipTrackItem", "<ClipTrackItem>",
                            "<ClipTrackItem><ComponentOwner><Components ObjectRef=\"960\"/></ComponentOwner>");
         },
         false, true, nullptr, "scope[segment clip(0,10,'Later',1)"}, // the clip in its opacity effect
        {"a master clip without clips",
         [](const TempDir&) {
             Project p;
             p.b.AddRaw("<MasterClip ObjectID=\"900\"><Name>Empty</Name></MasterClip>");
             return p.Xml();
         },
         false, true, "Cannot export master clip \"Empty\" because it has no media source", nullptr},
        {"a sequence without track groups or properties",
         [](const TempDir&) {
             Project p;
             p.b.AddRaw("<Sequence ObjectID=\"901\"><Name>Bare</Name></Sequence>");
             return p.Xml();
         },
         false, true, nullptr, "composition 'Bare'"},
        {"Node/Properties without the display format: drop frame by the rate",
         [](const TempDir&) {
             Project p;
             // The frame rate is left at the builder's default, unlike the kFrame25 of "Main", so
             // the drop-frame timecode of base 30 can come only from this sequence.
             ProjectBuilder::Sequence s;
             s.name = "At 29.97";
             p.b.AddSequence(s);
             return p.Xml();
         },
         false, true, nullptr, "tc(0,30,drop,"},
        // Media.
        {"missing media, embedded",
         [](const TempDir& dir) {
             Project p;
             // Nothing is saved under this name in the new directory, so embedding has no file to
             // read, yet the master clip must still be written.
             p.b.AddMasterClip(AudioOnly("Missing", (dir / "missing.wav").string()));
             return p.Xml();
         },
         true, true, "Cannot embed audio source", "master 'Missing'"},
        {"a damaged WAVE file, embedded",
         [](const TempDir& dir) {
             // The length 16 is given because the text holds zero bytes, at which a plain C string
             // would end. The header is right, but the "junk" chunk takes its size from the
             // following 0x7f bytes, 0x7f7f7f7f, far more than the 100 bytes there are, and there
             // is no format chunk.
             Save(dir / "damaged.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16) + std::string(100, '\x7f'));
             Project p;
             p.b.AddMasterClip(AudioOnly("Damaged", (dir / "damaged.wav").string()));
             return p.Xml();
         },
         true, true, "its audio codec is not supported", "master 'Damaged'"},
        {"a damaged MXF file",
         [](const TempDir& dir) {
             // The extension says MXF, but one byte value repeated 4096 times has no MXF
             // structure. The master clip is still expected in the file.
             Save(dir / "damaged.mxf", std::string(4096, '\x06'));
             Project p;
             p.b.AddMasterClip(Shot("DamagedMXF", (dir / "damaged.mxf").string()));
             return p.Xml();
         },
         false, true, nullptr, "master 'DamagedMXF'"},
        {"a truncated MXF file",
         [&](const TempDir& dir) {
             std::ifstream in(fixtures / "op1a_dv625_stereo.mxf", std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             // The start of a real file stays intact, so it can be recognised as MXF, while
             // whatever stands in its second half is cut off.
             Save(dir / "truncated.mxf", bytes.substr(0, bytes.size() / 2));
             Project p;
             p.b.AddMasterClip(Shot("TruncatedMXF", (dir / "truncated.mxf").string()));
             return p.Xml();
         },
         false, true, nullptr, "master 'TruncatedMXF'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a directory of its own, so an out.aaf found later can only come from this
        // case's export.
        TempDir dir;
        const fs::path project = dir / "project.xml";
        Save(project, c.project(dir));
        const fs::path out = dir / "out.aaf";
        // Without this, a message from an earlier case could satisfy the check of the log below.
        TessAAF::ClearConversionLog();
        EXPECT_EQ(Export(project, out, c.embed), c.ok) << Log();
        // No working file may be left beside the output, whether the export succeeded or failed.
        EXPECT_FALSE(fs::exists(dir / "out.aaf.writing"));
        if (c.logged) {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
        // This is an ASSERT because the checks below read the file. A mismatch ends the whole
        // test, so the cases after it do not run.
        ASSERT_EQ(fs::exists(out), c.ok);
        if (!c.ok)
            continue;
        const auto problems = ExportedFileProblems(out.string());
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        const std::string text = Described(out);
        // This project has no "Later" to look for. The case is recognised by its text, so a change
        // to its name in the table must be made here too.
        if (std::string(c.what) != "another root") {
            // One hit is for V1 and one for V2: a broken item must take neither its right-hand
            // neighbour nor the other track with it.
            EXPECT_EQ(Count(text, kLaterClip), 2u) << text;
        }
        if (c.written) {
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
        }
    }
    TessAAF::ClearConversionLog();
    // This stands outside the table because the loop saves a project file for every case, and here
    // there must be none.
    EXPECT_FALSE(Export(fs::path("/nonexistent/project.xml"), fs::temp_directory_path() / "never.aaf"));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "never.aaf"));
}

namespace {

// Look-ups that fail, as the AAF layer would, for the media files whose path holds "unwritable".
class FailingMedia : public AAF::ExportMediaQueries {
public:
    bool IsMXFFile(const kvocore::UTF16String& path) override
    {
        // The test is on the path and is case-sensitive: it hits "/media/unwritable.mov", but not
        // the sequence "Unwritable", whose clip uses "/media/shot.mov". The cast fixes the thrown
        // type as int32_t, which matters because handlers are chosen by type.
        if (path.find(u"unwritable") != kvocore::UTF16String::npos)
            throw int32_t(aafstore::AAFRESULT_WRITE_FAILED);
        return ExportMediaQueries::IsMXFFile(path);
    }
};

// A converter whose model holds what the AAF layer refuses: two transitions in a row in the first
// video track of the sequence "Unwritable"; and which fails while it converts the audio tracks of
// the sequence "Halfway".
class FailingConverter : public TessAAFExport::Exporter {
public:
    FailingConverter(const kvocore::UTF16String& out, const ExportSettings* settings)
        : Exporter(out, settings, nullptr)
    {
        // The base gets the address of a member of this class. Members are destroyed before the
        // base class, so the base must not use these queries in its destructor.
        SetMediaQueries(&mMedia);
    }
    bool ConvertVideoTracks(const TessAAFExport::SequenceRecord& sequence, TessAAF::Composition& composition,
                            TessAAFExport::ExportProject& project, int32_t target, int64_t offset,
                            double speed) override
    {
        // The real conversion runs first, so that the composition has a track to which the
        // transitions can be added.
        const bool ok = Exporter::ConvertVideoTracks(sequence, composition, project, target, offset, speed);
        // The check for empty tracks protects the access to element 0 below.
        if (composition.GetSequenceName() == u"Unwritable" && !composition.GetVideoTracks().empty()) {
            // One transition between two clips would be valid. AAF wants a segment on each side of
            // a transition, so two next to each other are refused when the track is written.
            for (int i = 0; i < 2; ++i) {
                auto transition = std::make_unique<TessAAF::Transition>();
                transition->SetStart(0);
                // The qualified name calls the SetLength of TrackItem itself, not one that
                // Transition may have. The cut point of 2 lies within this length of 5.
                transition->TrackItem::SetLength(5);
                transition->SetCutPoint(2);
                transition->SetID(MakeAUID(0x0C3BEA40, 0xFC0511D2, 0x8A290050, 0x040EF7D2));
                transition->SetName(u"Dissolve");
                composition.GetVideoTracks()[0]->AddItem(std::move(transition));
            }
        }
        // The result of the real conversion is passed on unchanged, so the trouble first shows
        // when the sequence is written.
        return ok;
    }
    bool ConvertAudioTracks(const TessAAFExport::SequenceRecord& sequence, TessAAF::Composition& composition,
                            TessAAFExport::ExportProject& project, int32_t target, int64_t offset,
                            double speed) override
    {
        // This throws a standard exception where FailingMedia throws a number, so the two cases
        // cover different kinds of failure. The base is not called, so no audio track of this
        // sequence is converted.
        if (composition.GetSequenceName() == u"Halfway")
            throw std::runtime_error("audio tracks");
        return Exporter::ConvertAudioTracks(sequence, composition, project, target, offset, speed);
    }

private:
    FailingMedia mMedia;
};

} // namespace

// A media source, sequence or composition that fails to convert or to write is named in the log
// and left out (the sequence with what was converted of it), and the file is still complete; a
// file that cannot be saved fails the export, says why and leaves no file.
TEST(ExportRobustness, FailuresWhileWritingAreReported)
{
    struct Case {
        const char* what;
        // It runs before Xml(), so what it adds is in the builder ahead of "Later" and "Main".
        std::function<void(Project&)> add;
        bool ok;
        const char* logged;
        const char* written; // a part of the file
        const char* missing; // a part that the file must not have
    };
    const Case cases[] = {
        {"a media source that cannot be written",
         [](Project& p) {
             // The path triggers the failure in FailingMedia, and the name is what the log must
             // show. "Main" plays this clip first, so its later items are tested as well.
             const std::string m = p.b.AddMasterClip(Shot("Unwritable", "/media/unwritable.mov"));
             p.first.push_back({m, 0, 10 * kFrame25, 0, 10 * kFrame25});
         },
         true, "Cannot write media source \"Unwritable\" to the AAF file. The media source was ignored.",
         nullptr, "master 'Unwritable'"},
        {"a sequence that cannot be written",
         [](Project& p) {
             const std::string m = p.b.AddMasterClip(Shot("Shot", "/media/shot.mov"));
             ProjectBuilder::Sequence s;
             // FailingConverter looks for this name. The clip's own media is sound, so "master
             // 'Shot'" must be in the file although the composition is not.
             s.name = "Unwritable";
             s.frameTicks = kFrame25;
             s.video.push_back({{{m, 10 * kFrame25, 20 * kFrame25, 0, 10 * kFrame25}}});
             p.b.AddSequence(s);
         },
         true, "Cannot write sequence \"Unwritable\" to the AAF file completely.", "master 'Shot'",
         "composition 'Unwritable'"},
        {"a sequence that cannot be converted completely",
         [](Project& p) {
             const std::string m = p.b.AddMasterClip(Shot("Shot", "/media/shot.mov"));
             ProjectBuilder::Sequence s;
             s.name = "Halfway";
             s.frameTicks = kFrame25;
             // Ten frames from media frame 5 give the expected clip(5,10,'Shot',1). The in point
             // of 5 sets it apart from the clips of "Later", which start at 0.
             s.video.push_back({{{m, 0, 10 * kFrame25, 5 * kFrame25, 15 * kFrame25}}});
             s.audio.push_back({{{m, 0, 10 * kFrame25, 5 * kFrame25, 15 * kFrame25}}});
             p.b.AddSequence(s);
         },
         true, "The sequence \"Halfway\" could not be converted completely.", "clip(5,10,'Shot',1)", nullptr},
        {"a file that cannot be saved: a comment longer than a property can hold",
         [](Project& p) {
             // AAF stores text as UTF-16 and a property's size in 16 bits: 40000 characters take
             // 80000 bytes, over the limit of 65535.
             p.b.AddRaw("<Marker ObjectID=\"950\"><Name>Long</Name><Time>0</Time><Comments>" + std::string(40000, 'x') +
                        "</Comments></Marker>");
             // No sequence refers to this list yet. The loop below points "Main" to it once the
             // whole project text exists.
             p.b.AddRaw("<Markers ObjectID=\"951\"><Markers><Marker><First>0</First><Second ObjectRef=\"950\"/>"
                        "</Marker></Markers></Markers>");
         },
         false, "Cannot save the AAF file because an error occurred when writing it: property 0x", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Project p;
        c.add(p);
        std::string xml = p.Xml();
        // The failing case adds no sequence of its own, so the first one in the text is "Main".
        if (!c.ok) // the marker list of "Main" is the long comment's
            xml = Replace(xml, "<Sequence ObjectID", "<Markers ObjectRef=\"", "<Markers ObjectRef=\"951\" Was=\"");
        const fs::path project = dir / "project.xml";
        Save(project, xml);
        const fs::path out = dir / "out.aaf";
        // A file already stands at the output path: a successful export must replace it, and a
        // failed one must leave it as it is.
        Save(out, "old");
        ExportSettings settings;
        TessAAF::ClearConversionLog();
        // RunExport takes the converter as an argument, which lets the failing one in, and it
        // takes ownership of it. The settings are passed by address and so have to outlive the
        // run.
        EXPECT_EQ(TessAAFExport::RunExport(std::make_unique<FailingConverter>(U16(out), &settings), U16(project),
                                           nullptr),
                  c.ok)
            << Log();
        // Every case in this table names a message, so there is no check for null here.
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_FALSE(fs::exists(dir / "out.aaf.writing"));
        if (!c.ok) {
            // Reading one word is enough, since "old" has no spaces. If the file were gone, the
            // text would stay empty and the check would fail.
            std::ifstream in(out);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "old") << "the old file stays";
            continue;
        }
        const auto problems = ExportedFileProblems(out.string());
        EXPECT_TRUE(problems.empty()) << problems.front();
        const std::string text = Described(out);
        // Whatever failed beside it, "Main" must still play "Later" on both of its tracks.
        EXPECT_EQ(Count(text, kLaterClip), 2u) << text;
        if (c.written) {
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
        }
        if (c.missing) {
            EXPECT_EQ(text.find(c.missing), std::string::npos) << text;
        }
    }
    TessAAF::ClearConversionLog();
}
