// The export's project reader and its records, on small hand-written projects.
#include <gtest/gtest.h>

#include <cmath>

#include "Export/EffectRecords.h"
#include "Export/ExportProject.h"
#include "Export/ProjectRecords.h"
#include "Export/SequenceRecords.h"
#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "export/ExportTestSupport.h"

using namespace TessAAFExport;
using ExportTest::Parse;
using ExportTest::Project;

namespace {

// Progress is read back as a count of 0.01 steps, so a bar at 0.40 gives 40. Rounding instead of
// truncating matters because a float sum of 0.01 steps can land just under the whole number.
int ProgressSteps(const ProgressReporter& r) { return int(std::lround(r.GetProgress() / 0.01f)); }

} // namespace

// Building an ExportProject is what moves the bar: nothing else is called between construction and
// the reading. Below 40 child nodes no step is reported, from 40 on there are 40 steps, and 80
// nodes still give 40, so the share that indexing takes of the bar does not grow with the project.
TEST(ExportProjectIndex, ProgressStepsByRootChildNodes)
{
    // Every child node counts, whitespace texts too: n elements with a text between them.
    struct Case {
        int elements;
        bool spaced;
        int steps;
    } cases[] = {{39, false, 0}, {40, false, 40}, {80, false, 40}, {20, true, 40}, {19, true, 0}};
    for (const Case& c : cases) {
        std::string body;
        // Ids run from 1, so no element replaces another in the index. The blank before an element
        // becomes a text node of its own, which doubles the node count without adding an object.
        for (int i = 0; i < c.elements; ++i)
            body += (c.spaced ? " <A ObjectID=\"" : "<A ObjectID=\"") + std::to_string(i + 1) + "\"/>";
        // 19 spaced elements are 38 nodes, 20 are 40.
        auto doc = Parse(Project(body));
        // The reporter is given the flag's address, so the flag is declared first and outlives it.
        std::atomic<int32_t> cancel{0};
        ProgressReporter reporter(KSL::ImmutableString(), &cancel);
        ExportProject project(*doc, &reporter);
        SCOPED_TRACE(c.elements);
        EXPECT_EQ(ProgressSteps(reporter), c.steps);
    }
}

// Lookup works on the id's text, whichever of ObjectID and ObjectUID carries it. When two elements
// share an id, the later one in the document wins, and an unknown id gives null.
TEST(ExportProjectIndex, IdsAndReferences)
{
    auto doc = Parse(Project(R"(<Project ObjectRef="1"/>
        <A ObjectID="7"><V>first</V></A>
        <A ObjectID="7"><V>second</V></A>
        <B ObjectUID="6e5c1d47-8f0b"><V>uid</V></B>
        <C ObjectID="041"/><D ObjectID="999999999"/>
        <R ObjectID="8"><L><E ObjectURef="6e5c1d47-8f0b"/><E ObjectRef="7"/><E ObjectRef=""/><E ObjectRef="12"/></L></R>)"));
    ExportProject project(*doc, nullptr);
    EXPECT_EQ(ChildText(project.FindObject(u"7"), u"V"), u"second");
    EXPECT_EQ(ChildText(project.FindObject(u"6e5c1d47-8f0b"), u"V"), u"uid");
    // Ids are not read as numbers: "041" is found only with its leading zero, and "41" is a
    // different, unknown id.
    EXPECT_TRUE(HasName(project.FindObject(u"041"), u"C"));
    EXPECT_EQ(project.FindObject(u"41"), nullptr);
    EXPECT_TRUE(HasName(project.FindObject(u"999999999"), u"D"));
    EXPECT_EQ(project.FindObject(u"12"), nullptr);
    EXPECT_TRUE(HasName(project.FindObject(u""), u"Project")); // elements without ids: the last one
    std::vector<const Element*> list;
    // The four references cover a UID, a number, an empty text and an id that no element has. The
    // empty one resolves like FindObject with an empty id and so reaches the Project element.
    ReadReferenceList(project, project.FindObject(u"8"), u"L", list);
    // A reference that can't be resolved keeps its place as null instead of being dropped, so
    // positions in the list match those in the XML. Code that walks such a list has to check each
    // entry for null.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(HasName(list[0], u"B"));
    EXPECT_TRUE(HasName(list[1], u"A"));
    EXPECT_TRUE(HasName(list[2], u"Project"));
    EXPECT_EQ(list[3], nullptr);
}

// Ids compare character by character, not by value: "10" and "100" come before "9", and a UID such
// as "a" sorts among the numbers by the same rule. The Sequence with id 2 stays out because the
// call asks for one element name.
TEST(ExportProjectIndex, KeyOrderIsTextOrder)
{
    auto doc = Parse(Project(R"(<MasterClip ObjectID="9"/><MasterClip ObjectID="10"/><Sequence ObjectID="2"/>
        <MasterClip ObjectID="100"/><MasterClip ObjectUID="a"/>)"));
    ExportProject project(*doc, nullptr);
    std::vector<Text> ids;
    for (const auto& [id, e] : project.ObjectsInKeyOrder(u"MasterClip"))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<Text>{u"10", u"100", u"9", u"a"}));
}

// GetSource builds a record on the first request and hands out the same object afterwards. Callers
// may therefore compare sources by pointer, as the clip test below does for a clip and its
// secondary content.
TEST(ExportProjectIndex, SourceCacheKeepsOneRecordPerId)
{
    auto doc = Parse(Project(R"(<VideoMediaSource ObjectID="5"><MediaSource><Media ObjectRef="6"/></MediaSource></VideoMediaSource>
        <Media ObjectID="6"><FilePath>/m/a.mov</FilePath></Media>)"));
    ExportProject project(*doc, nullptr);
    Source* a = project.GetSource(u"5");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(project.GetSource(u"5"), a);
    // The unknown id is asked for twice on purpose: the first miss must not leave anything behind
    // that the second call would return as a source.
    EXPECT_EQ(project.GetSource(u"77"), nullptr);
    EXPECT_EQ(project.GetSource(u"77"), nullptr);
    // GetSource returns the base type, and the element's name decides the record behind it. A
    // VideoMediaSource becomes a MediaSource of kind "VideoStream", with its Media reference
    // already followed to the file path.
    auto* media = dynamic_cast<MediaSource*>(a);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetStreamKind(), u"VideoStream");
    EXPECT_EQ(media->GetMedia().GetMediaPath(), u"/m/a.mov");
}

// The wipe lookups need nothing from the document, so an empty project will do. The two functions
// answer from separate numberings, and a code without a wipe number gives 0, as 3 does here.
TEST(ExportProjectIndex, WipeTables)
{
    auto doc = Parse(Project(""));
    ExportProject project(*doc, nullptr);
    EXPECT_EQ(project.GetWipeNumber(64), 42);
    EXPECT_EQ(project.GetWipeNumber(2), 1);
    EXPECT_EQ(project.GetBarnDoorsWipeNumber(10), 22);
    EXPECT_EQ(project.GetWipeNumber(3), 0);
}

// A record counts only once its ";" is reached. Within it the time is what stands before the first
// "," and the value what stands between the first and the second; later fields are ignored. So
// "100,0.5,7;" gives time 100 and value "0.5", while "100;" keeps its time with an empty value.
TEST(ExportRecords, KeyframeText)
{
    struct Case {
        const char* text;
        std::vector<std::pair<int64_t, Text>> keyframes;
    } cases[] = {
        {"1,a,x;2,b,y;3,c", {{1, u"a"}, {2, u"b"}}},      // text after the last ";" is dropped
        {"100,0.5,7;", {{100, u"0.5"}}},
        {"100,50;", {{100, u"50"}}},                     // no second ",": the value runs to the end
        {"100;", {{100, u""}}},
        {"", {}},
        {"no separator", {}},
        {"x,1,2;", {{0, u"1"}}},                         // no number before the first ","
        {";;", {{0, u""}, {0, u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto records = SplitKeyframes(c.text);
        // The size check must be the fatal kind, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(records.size(), c.keyframes.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].GetTime(), c.keyframes[i].first);
            EXPECT_EQ(records[i].GetValue(), c.keyframes[i].second);
        }
    }
}

// Three media cover the ways a path and a stream can be given: a path value that stands for a
// generated picture, one that doesn't, and a media with nothing but FilePath.
TEST(ExportRecords, MediaAndStreams)
{
    auto doc = Parse(Project(R"(
        <Media ObjectID="1"><ActualMediaFilePath>1129270354</ActualMediaFilePath><FilePath>/x.mov</FilePath>
            <VideoStream ObjectRef="2"/><AudioStream ObjectRef="3"/><Start>42</Start><AlternateTapeName>Alt</AlternateTapeName></Media>
        <VideoStream ObjectID="2"><FrameRect>0,0,1920,1080</FrameRect><RemovePulldown>1</RemovePulldown><IsStill>true</IsStill>
            <Duration>500</Duration><FrameRate>8475667200</FrameRate></VideoStream>
        <AudioStream ObjectID="3"><ChannelType>2</ChannelType></AudioStream>
        <Media ObjectID="4"><ActualMediaFilePath>1129270355</ActualMediaFilePath><AudioStream ObjectRef="5"/></Media>
        <AudioStream ObjectID="5"><ChannelType>7</ChannelType></AudioStream>
        <Media ObjectID="6"><FilePath>/import/writes/this.wav</FilePath><VideoStream ObjectRef="404"/></Media>
        <VideoStream ObjectID="7"><FrameRect>junk</FrameRect></VideoStream>)"));
    ExportProject project(*doc, nullptr);
    MediaRecord generated(project.FindObject(u"1"), project);
    // ActualMediaFilePath takes precedence over FilePath when both are there. This one value is
    // turned into a name, whereas the next number up, in media 4, comes back as plain text.
    EXPECT_EQ(generated.GetMediaPath(), u"Color Matte");
    EXPECT_EQ(generated.GetStart(), 42);
    EXPECT_EQ(generated.GetAlternateTapeName(), u"Alt");
    ASSERT_NE(generated.GetVideoStream(), nullptr);
    EXPECT_EQ(generated.GetVideoStream()->GetWidth(), 1920);
    EXPECT_EQ(generated.GetVideoStream()->GetHeight(), 1080);
    EXPECT_TRUE(generated.GetVideoStream()->GetRemovePulldown());
    EXPECT_TRUE(generated.GetVideoStream()->IsStill());
    // The rate is above what 32 bits hold, so it has to be read and kept as a 64-bit number.
    EXPECT_EQ(generated.GetVideoStream()->GetFrameRate(), 8475667200);
    // The channel count is derived from ChannelType and is not the same number: type 2 means 6
    // channels, and the unknown type 7 of media 4 falls back to 1.
    EXPECT_EQ(generated.GetAudioStream()->GetChannelCount(), 6u);

    MediaRecord other(project.FindObject(u"4"), project);
    EXPECT_EQ(other.GetMediaPath(), u"1129270355");
    EXPECT_EQ(other.GetAudioStream()->GetChannelCount(), 1u);
    // Without a VideoStream element there is no stream at all. That differs from a reference that
    // leads nowhere, which is tested next.
    EXPECT_EQ(other.GetVideoStream(), nullptr);

    // The import writes only FilePath; a stream reference to a missing id gives a default stream.
    MediaRecord imported(project.FindObject(u"6"), project);
    EXPECT_EQ(imported.GetMediaPath(), u"/import/writes/this.wav");
    ASSERT_NE(imported.GetVideoStream(), nullptr);
    EXPECT_EQ(imported.GetVideoStream()->GetDuration(), 0);
    EXPECT_FALSE(imported.GetVideoStream()->HasFrameSize());

    // A rectangle that can't be read leaves the size unset, so callers should ask HasFrameSize
    // before they use width or height.
    VideoStreamRecord junk(project.FindObject(u"7"), project);
    EXPECT_FALSE(junk.HasFrameSize());
}

TEST(ExportRecords, ClipsAndSubClips)
{
    // SubClip 1 leads to audio clip 2 and master clip 5, and the master lists that same clip next
    // to video clip 6. The ids 404 and 99 belong to no element; they show which records tolerate a
    // broken reference and how.
    auto doc = Parse(Project(R"(
        <SubClip ObjectID="1"><Clip ObjectRef="2"/><Name>Sub</Name><MasterClip ObjectRef="5"/></SubClip>
        <AudioClip ObjectID="2"><Clip><InPoint>-5</InPoint><OutPoint>-101606400000000000</OutPoint><Source ObjectRef="3"/>
            <PlaybackSpeed>-0.5</PlaybackSpeed><PlayBackwards>true</PlayBackwards></Clip>
            <MonoAsStereo>true</MonoAsStereo>
            <SecondaryContents><Other/><SecondaryContentItem ObjectRef="10"/><SecondaryContentItem ObjectRef="11"/></SecondaryContents></AudioClip>
        <AudioMediaSource ObjectID="3"><MediaSource><Content><StartBoundary>10</StartBoundary></Content></MediaSource></AudioMediaSource>
        <SecondaryContent ObjectID="10"><Content ObjectRef="3"/><ChannelIndex>0</ChannelIndex></SecondaryContent>
        <SecondaryContent ObjectID="11"><Content ObjectRef="3"/><ChannelIndex>1</ChannelIndex></SecondaryContent>
        <MasterClip ObjectID="5"><Name>Master</Name><Clips><Clip ObjectRef="2"/><Clip ObjectRef="6"/></Clips><LoggingInfo ObjectRef="404"/></MasterClip>
        <VideoClip ObjectID="6"><Clip><Source ObjectRef="7"/></Clip></VideoClip>
        <VideoSequenceSource ObjectID="7"><SequenceSource><Sequence ObjectRef="99"/></SequenceSource><OriginalDuration>77</OriginalDuration></VideoSequenceSource>
        <SubClip ObjectID="20"><Clip ObjectRef="404"/></SubClip>)"));
    ExportProject project(*doc, nullptr);
    SubClipRecord sub(project.FindObject(u"1"), project);
    EXPECT_EQ(sub.GetName(), u"Sub");
    ASSERT_NE(sub.GetAudioClip(), nullptr);
    const AudioClipRecord& clip = *sub.GetAudioClip();
    // The in point is raised from -5 to 0 here. The out point's large negative value is treated as
    // not set, so ask IsOutPointSet before relying on it.
    EXPECT_EQ(clip.GetInPoint().GetTicks(), 0);
    EXPECT_FALSE(clip.IsOutPointSet());
    EXPECT_FLOAT_EQ(clip.GetPlaybackSpeed(), -0.5f);
    EXPECT_TRUE(clip.GetPlayBackwards());
    EXPECT_TRUE(clip.IsMonoAsStereo());
    // The Other element between the items is skipped; only SecondaryContentItem references count,
    // and they keep their order.
    ASSERT_EQ(clip.GetSecondaryContents().size(), 2u);
    EXPECT_EQ(clip.GetSecondaryContents()[1]->GetChannelIndex(), 1);
    // Both refer to source 3, and the cache makes that one object, so equal pointers mean the same
    // source.
    EXPECT_EQ(clip.GetSecondaryContents()[1]->GetSource(), clip.GetSource());
    EXPECT_EQ(clip.GetSource()->GetStartBoundary().GetTicks(), 10);
    // A boundary absent from the XML reads as the invalid time, not as 0, which would be a valid
    // position.
    EXPECT_EQ(clip.GetSource()->GetEndBoundary(), kvomediatypes::kTime_Invalid);

    const MasterClipRecord& master = *sub.GetMasterClip();
    EXPECT_EQ(master.GetName(), u"Master");
    // A missing LoggingInfo gives null, unlike a missing stream, which gives a default record.
    EXPECT_EQ(master.GetLoggingInfo(), nullptr);
    // The ids are collected through the clips: clip 2 plays source 3 and clip 6 plays source 7.
    // Source 7 is a VideoSequenceSource, and one such source is enough for HasSequenceSource.
    EXPECT_EQ(master.GetSourceIDs(), (std::vector<Text>{u"3", u"7"}));
    EXPECT_TRUE(master.HasSequenceSource());
    auto* nested = dynamic_cast<SequenceSource*>(project.GetSource(u"7"));
    ASSERT_NE(nested, nullptr);
    // The nested sequence is kept as an id, not resolved: 99 is returned although no such sequence
    // exists.
    EXPECT_EQ(nested->GetSequenceID(), u"99");
    EXPECT_EQ(nested->GetOriginalDuration(), 77);

    // The clip is null when its reference fails, but the master clip record is still there, with a
    // null element inside. A test for a missing master therefore has to look at GetElement.
    SubClipRecord broken(project.FindObject(u"20"), project);
    EXPECT_EQ(broken.GetClip(), nullptr);
    EXPECT_EQ(broken.GetMasterClip()->GetElement(), nullptr);
    EXPECT_FALSE(broken.GetMasterClip()->HasSequenceSource());
}

TEST(ExportRecords, SequenceProperties)
{
    auto doc = Parse(Project(R"(
        <Sequence ObjectID="1"><Name>Merged</Name><Node><Properties><BE.Sequence.IsMergedClip>true</BE.Sequence.IsMergedClip>
            <MZ.Sequence.VideoTimeDisplayFormat>103</MZ.Sequence.VideoTimeDisplayFormat><MZ.ZeroPoint>914457600000000</MZ.ZeroPoint></Properties></Node>
            <TrackGroups><TrackGroup><Second ObjectRef="3"/></TrackGroup><TrackGroup><Second ObjectRef="404"/></TrackGroup>
            <TrackGroup><Second ObjectRef="4"/></TrackGroup></TrackGroups></Sequence>
        <Sequence ObjectID="2"><Node><Properties/></Node></Sequence>
        <Sequence ObjectID="5"/>
        <VideoTrackGroup ObjectID="3"/><AudioTrackGroup ObjectID="4"/>)"));
    ExportProject project(*doc, nullptr);
    // The log is shared by the whole process and must be emptied before the record is made;
    // otherwise a message left by an earlier conversion could satisfy the check at the end.
    TessAAF::ClearConversionLog();
    SequenceRecord merged(project.FindObject(u"1"), project);
    EXPECT_TRUE(merged.IsMergedClip());
    EXPECT_EQ(merged.GetVideoTimeDisplayFormat(), 103);
    EXPECT_EQ(merged.GetZeroPoint(), 914457600000000);
    // The groups are told apart by the name of the element they refer to. The unresolved second
    // group is passed over, and the search still reaches the audio group in third place.
    EXPECT_TRUE(HasName(merged.GetVideoTrackGroup(), u"VideoTrackGroup"));
    EXPECT_TRUE(HasName(merged.GetAudioTrackGroup(), u"AudioTrackGroup"));
    EXPECT_NE(TessAAF::ConversionLog().find(u"The merged clip \"Merged\" will be exported as a sequence."), Text::npos);

    // Sequence 2 has properties but no display format, while sequence 5 has no Node at all. The
    // value 999 stands for "no format", so neither case may be mistaken for a real one.
    SequenceRecord noFormat(project.FindObject(u"2"), project);
    EXPECT_FALSE(noFormat.HasVideoTimeDisplayFormat());
    SequenceRecord noProperties(project.FindObject(u"5"), project);
    EXPECT_EQ(noProperties.GetVideoTimeDisplayFormat(), 999);
    EXPECT_EQ(noProperties.GetVideoTrackGroup(), nullptr);
}

TEST(ExportRecords, TracksAndItems)
{
    // Track 1 leads to item 3, pan processor 5 and component chain 6, and the chain and the item
    // lead on to component 8 and transition 7. Track 2 has a name of its own but no clip items.
    auto doc = Parse(Project(R"(
        <AudioClipTrack ObjectID="1"><ClipTrack><Track><Index>2</Index></Track><ClipItems><TrackItems><TrackItem ObjectRef="3"/></TrackItems></ClipItems></ClipTrack>
            <AudioTrack><ChannelType>1</ChannelType><Panner ObjectRef="5"/><ComponentOwner><Components ObjectRef="6"/></ComponentOwner></AudioTrack></AudioClipTrack>
        <VideoClipTrack ObjectID="2"><ClipTrack><Track><Node><Properties><MZ.TrackName>Titles</MZ.TrackName></Properties></Node></Track></ClipTrack></VideoClipTrack>
        <AudioClipTrackItem ObjectID="3"><ClipTrackItem><TrackItem><Start>10</Start><End>20</End><TrackIndex>2</TrackIndex></TrackItem>
            <HeadTransition ObjectRef="7"/></ClipTrackItem></AudioClipTrackItem>
        <DefaultPanProcessor ObjectID="5"/>
        <AudioComponentChain ObjectID="6"><ChannelType>1</ChannelType><ComponentChain><Components><Component ObjectRef="8"/></Components></ComponentChain></AudioComponentChain>
        <AudioTransitionTrackItem ObjectID="7"><TransitionTrackItem><MatchName>X</MatchName><HasIncomingClip>true</HasIncomingClip></TransitionTrackItem></AudioTransitionTrackItem>
        <AudioFilterComponent ObjectID="8"/>)"));
    ExportProject project(*doc, nullptr);
    AudioTrackRecord audio(project.FindObject(u"1"), project);
    // Without a track name the record makes one from the track's kind and its Index, which counts
    // from 0: index 2 becomes "Audio 3". Track 2 shows that MZ.TrackName is used when it is
    // present.
    EXPECT_EQ(audio.GetName(), u"Audio 3");
    EXPECT_EQ(audio.GetChannelType(), 1);
    EXPECT_EQ(audio.GetPanProcessor(), nullptr); // not a mono-to-stereo processor
    ASSERT_NE(audio.GetComponentChain(), nullptr);
    EXPECT_EQ(audio.GetComponentChain()->GetComponents().size(), 1u);
    ASSERT_EQ(audio.GetTrackItems().size(), 1u);
    VideoTrackRecord video(project.FindObject(u"2"), project);
    EXPECT_EQ(video.GetName(), u"Titles");
    EXPECT_TRUE(video.GetTrackItems().empty());

    AudioClipTrackItemRecord item(audio.GetTrackItems()[0], project);
    // Item 3 refers to no sub clip, so the pointer is null while the item's own times remain
    // readable.
    EXPECT_EQ(item.GetSubClip(), nullptr);
    EXPECT_EQ(item.GetStart(), 10);
    EXPECT_EQ(item.GetEnd(), 20);
    EXPECT_EQ(item.GetTrackIndex(), 2);
    ASSERT_NE(item.GetHeadTransition(), nullptr);
    EXPECT_EQ(item.GetHeadTransition()->GetMatchName(), u"X");
    // Only HasIncomingClip is given, and a transition needs a clip on both sides to be two-sided.
    EXPECT_FALSE(item.GetHeadTransition()->IsTwoSided());
    EXPECT_EQ(item.GetTailTransition(), nullptr);
}

// The pan value is the processor's first parameter, found below PanProcessor, AudioComponent and
// Component. A processor without that branch has a null parameter, which callers must check.
TEST(ExportRecords, ParamsAndPan)
{
    auto doc = Parse(Project(R"(
        <MonoToStereoPanProcessor ObjectID="1"><PanProcessor><AudioComponent><Component><Params><Param ObjectRef="2"/></Params></Component></AudioComponent></PanProcessor></MonoToStereoPanProcessor>
        <AudioComponentParam ObjectID="2"><Keyframes>0,0.25,0;100,0.75;</Keyframes>
            <StartKeyframe>-91445760000000000,0.5,0,0,0.000000,0.166667,0.000000,0.166667;</StartKeyframe></AudioComponentParam>
        <MonoToStereoPanProcessor ObjectID="3"/>)"));
    ExportProject project(*doc, nullptr);
    PanProcessorRecord pan(project.FindObject(u"1"), project);
    ASSERT_NE(pan.GetParam(), nullptr);
    // The start keyframe uses the same text form as the list, with only the first two of its eight
    // fields read. Its large negative time is kept as written; limiting it to a clip's range is
    // left to the caller.
    EXPECT_EQ(pan.GetParam()->GetStartKeyframe().GetTime(), -91445760000000000);
    EXPECT_EQ(pan.GetParam()->GetStartKeyframe().GetValue(), u"0.5");
    ASSERT_EQ(pan.GetParam()->GetKeyframes().size(), 2u);
    EXPECT_EQ(pan.GetParam()->GetKeyframes()[1].GetValue(), u"0.75");
    PanProcessorRecord empty(project.FindObject(u"3"), project);
    EXPECT_EQ(empty.GetParam(), nullptr);
}

// Number reads never fail outright: blanks in front are skipped, reading stops at the first
// character that doesn't fit, and text without a number gives 0. An integer too large for its type
// also gives 0 instead of the type's limit, so INT64_MAX survives as 64 bits but is 0 as 32, and
// "2.5" is 2 as an integer.
TEST(ExportRecords, ValueReads)
{
    struct Case {
        const char* text;
        int64_t i64;
        int32_t i32;
        double d;
    } cases[] = {
        {"42", 42, 42, 42.0},
        {"-7", -7, -7, -7.0},
        {"  12abc", 12, 12, 12.0},
        {"abc", 0, 0, 0.0},
        {"9223372036854775807", INT64_MAX, 0, 9223372036854775807.0},
        {"99999999999999999999", 0, 0, 1e20},
        {"2.5", 2, 2, 2.5},
        {"", 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt64UTF8(c.text), c.i64);
        EXPECT_EQ(ParseInt32UTF8(c.text), c.i32);
        EXPECT_DOUBLE_EQ(ParseDoubleUTF8(c.text), c.d);
    }
    // The UTF-16 variant follows the same rules for blanks and trailing text.
    EXPECT_DOUBLE_EQ(ParseDouble(u" 3.25x"), 3.25);
}
