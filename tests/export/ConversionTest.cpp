// The conversion of hand-made projects into the model: compositions, tracks, layers, footage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "Core/ConversionLog.h"
#include "Model/AAFTrackItem.h"
#include "export/ExportTestSupport.h"
#include "export/ProjectBuilder.h"

using namespace ExportTest;
using TessAAFExport::Exporter;

namespace {

// The log is reached through free functions, not through the exporter, so a test that searches it
// calls ClearConversionLog right before Convert; otherwise a message of an earlier conversion
// could satisfy the search.
std::string Log() { return kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()); }

// Returns the first composition with exactly this name, or null, which callers assert against
// before they use it. The pointer is borrowed from the exporter and dies with it.
const TessAAF::Composition* Named(const Exporter& e, const std::u16string& name)
{
    for (const auto& c : e.GetCompositions())
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

// Keeps the track's order and drops items of other types, so counts taken from the result speak of
// layers alone.
std::vector<const TessAAF::Layer*> Layers(const AAF::Track* track)
{
    std::vector<const TessAAF::Layer*> out;
    for (const AAF::TrackItem* item : track->GetItems())
        if (const auto* l = dynamic_cast<const TessAAF::Layer*>(item))
            out.push_back(l);
    return out;
}

// Leaves the fields it does not set to the builder's defaults; callers adjust the returned copy
// before adding it. Clips made without a path share one, so a test about paths passes its own.
ProjectBuilder::MasterClip Shot(const std::string& name, const std::string& path = "/media/shot.mov")
{
    ProjectBuilder::MasterClip m;
    m.name = name;
    m.media.path = path;
    m.media.audioChannelType = 0;
    return m;
}

} // namespace

// Nested sequences are written before the sequences that use them, whatever their ids.
TEST(ExportConversion, CompositionOrderInEveryIdOrder)
{
    // next_permutation reaches all six orders only when it starts from the sorted one; it returns
    // false on wrapping back to it, which ends the loop.
    std::array<int, 3> ranks{0, 1, 2};
    do {
        // Both kinds of reference are tried: with audioOnly no sequence has a video track,
        // otherwise X and Y have just video and Z has both.
        for (bool audioOnly : {false, true}) {
            ProjectBuilder b;
            // Ids by rank: the sequence with rank 0 gets the smallest id.
            std::array<std::string, 3> ids;
            // Reserved before anything is added, so a sequence's id does not depend on when it is
            // written. With ranks 2, 0, 1 X takes the largest id, Y the smallest and Z the middle
            // one.
            std::vector<std::string> reserved = {b.ReserveID(), b.ReserveID(), b.ReserveID()};
            for (int i = 0; i < 3; ++i)
                ids[i] = reserved[ranks[i]];
            const std::string media = b.AddMasterClip(Shot("Media"));
            const std::array<const char*, 3> names = {"X", "Y", "Z"}; // X uses Y uses Z
            for (int i = 2; i >= 0; --i) {
                ProjectBuilder::Sequence s;
                s.name = names[i];
                s.id = ids[i];
                // Z ends the chain and plays the media; the test on i also keeps ids[i + 1] inside
                // the array.
                const std::string used = i < 2 ? b.AddSequenceClip(ids[i + 1], names[i + 1]) : media;
                ProjectBuilder::Track t{{{used, 0, 10 * kFrame2997, 0, 10 * kFrame2997}}};
                if (audioOnly || i == 2)
                    s.audio.push_back(t);
                if (!audioOnly)
                    s.video.push_back(t);
                b.AddSequence(s);
            }
            // The second argument chooses the form: false for the current one, true for the legacy
            // one.
            auto e = Convert(b.Xml(), false);
            std::vector<std::u16string> order;
            for (const auto& c : e->GetCompositions())
                order.push_back(c->GetName());
            SCOPED_TRACE(std::to_string(ranks[0]) + std::to_string(ranks[1]) + std::to_string(ranks[2]) +
                         (audioOnly ? " audio only" : ""));
            // Comparing the whole list also catches a sequence lost or written twice, and a
            // composition made from the unmarked media clip.
            EXPECT_EQ(order, (std::vector<std::u16string>{u"Z", u"Y", u"X"}));
        }
    } while (std::next_permutation(ranks.begin(), ranks.end()));
}

TEST(ExportConversion, NestingCycleIsBrokenWithAWarning)
{
    ProjectBuilder b;
    const std::string a = b.ReserveID(), c = b.ReserveID();
    ProjectBuilder::Sequence sa, sc;
    sa.name = "A";
    sa.id = a;
    sa.video.push_back({{{b.AddSequenceClip(c, "C"), 0, kFrame2997, 0, kFrame2997}}});
    sc.name = "C";
    sc.id = c;
    sc.video.push_back({{{b.AddSequenceClip(a, "A"), 0, kFrame2997, 0, kFrame2997}}});
    b.AddSequence(sa);
    b.AddSequence(sc);
    TessAAF::ClearConversionLog();
    auto e = Convert(b.Xml(), false);
    // Both sequences must survive as compositions: the cycle may not be solved by dropping one of
    // them.
    EXPECT_EQ(e->GetCompositions().size(), 2u);
    EXPECT_NE(Log().find("nests the sequence"), std::string::npos) << Log();
}

// One bad item loses only itself: the later items and tracks are still converted.
TEST(ExportConversion, BadTrackItemsAreSkippedWithAWarning)
{
    ProjectBuilder b;
    const std::string m = b.AddMasterClip(Shot("Good"));
    ProjectBuilder::Sequence s;
    s.name = "Broken";
    // The numbers are start and end in the sequence, then in and out in the media, all in ticks.
    ProjectBuilder::Item good{m, 0, 10 * kFrame2997, 0, 10 * kFrame2997};
    ProjectBuilder::Item noSubClip = good;
    noSubClip.noSubClip = true;
    ProjectBuilder::Item unknownMaster{"999", 10 * kFrame2997, 20 * kFrame2997, 0, 10 * kFrame2997};
    ProjectBuilder::Item later{m, 20 * kFrame2997, 30 * kFrame2997, 0, 10 * kFrame2997};
    // The two bad items stand between good ones: two layers on this track show that conversion
    // went on past both, where stopping at the first would leave one.
    s.video.push_back({{good, noSubClip, unknownMaster, later}});
    s.video.push_back({{later}});
    s.audio.push_back({{noSubClip, later}});
    b.AddSequence(s);
    TessAAF::ClearConversionLog();
    auto e = Convert(b.Xml(), false);
    const TessAAF::Composition* c = Named(*e, u"Broken");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetVideoTracks().size(), 2u);
    EXPECT_EQ(Layers(c->GetVideoTracks()[0]).size(), 2u);
    EXPECT_EQ(Layers(c->GetVideoTracks()[1]).size(), 1u);
    ASSERT_EQ(c->GetAudioTracks().size(), 1u);
    EXPECT_EQ(Layers(c->GetAudioTracks()[0]).size(), 1u);
    EXPECT_NE(Log().find("Cannot export video clip"), std::string::npos);
    EXPECT_NE(Log().find("Cannot export audio clip"), std::string::npos);
}

// Without a display format the drop-frame flag follows the rate.
TEST(ExportConversion, DropFrameFlagByRateAndFormat)
{
    // The four rows at 29.97 show what outranks the rate: with empty properties the flag is set,
    // format 103 clears it, format 102 leaves it set, and without the Properties node it is clear.
    // The other rates have empty properties.
    struct Case {
        int64_t frameTicks;
        const char* properties;
        bool noProperties;
        bool drop;
    } cases[] = {
        {kFrame2997, "", false, true},
        {kFrame2997 / 2, "", false, true}, // 59.94
        {kFrame25, "", false, false},
        {10594584000, "", false, false},   // 23.976
        {kFrame2997, "<MZ.Sequence.VideoTimeDisplayFormat>103</MZ.Sequence.VideoTimeDisplayFormat>", false, false},
        {kFrame2997, "<MZ.Sequence.VideoTimeDisplayFormat>102</MZ.Sequence.VideoTimeDisplayFormat>", false, true},
        {kFrame2997, "", true, false},     // no Node/Properties at all
    };
    for (const Case& k : cases) {
        ProjectBuilder b(k.frameTicks);
        ProjectBuilder::Sequence s;
        s.frameTicks = k.frameTicks;
        s.properties = k.properties;
        s.noProperties = k.noProperties;
        b.AddSequence(s);
        auto e = Convert(b.Xml(), false);
        SCOPED_TRACE(std::to_string(k.frameTicks) + k.properties);
        ASSERT_EQ(e->GetCompositions().size(), 1u);
        EXPECT_EQ(e->GetCompositions()[0]->IsDropFrame(), k.drop);
    }
}

TEST(ExportConversion, SequenceWithoutARateTakesTheProjects)
{
    ProjectBuilder b(kFrame25);
    const std::string m = b.AddMasterClip(Shot("Clip"));
    ProjectBuilder::Sequence s;
    // Zero stands for no rate. The project runs at 25, so the edit rate has to come out as 25/1
    // and the length as the item's 50 frames.
    s.frameTicks = 0;
    s.video.push_back({{{m, 0, 50 * kFrame25, 0, 50 * kFrame25}}});
    b.AddSequence(s);
    auto e = Convert(b.Xml(), false);
    const TessAAF::Composition* c = Named(*e, u"Sequence");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetEditRate(), (Rational{25, 1}));
    EXPECT_EQ(c->GetLength(), 50 * kFrame25);
}

// The frame size of a stream is kept; 720 x 576 only for a 25 fps stream without one. A still
// or a stream without a rate does not decide the export's rate.
TEST(ExportConversion, FrameSizesAndTheExportRate)
{
    // The project runs at 29.97 and gets no sequence, so only the media can move the export's
    // rate: the moving 25 fps streams pull it to 25, the still and the stream with zero ticks
    // leave it at 30000/1001.
    struct Case {
        const char* what;
        int64_t frameTicks;
        const char* rect;
        bool still;
        uint32_t width, height;
        double exportRate;
    } cases[] = {
        {"HD at 25", kFrame25, "0,0,1920,1080", false, 1920, 1080, 25.0},
        {"no size at 25", kFrame25, "", false, 720, 576, 25.0},
        {"still", kFrame25, "0,0,1280,720", true, 1280, 720, 29.97002997002997},
        {"no rate", 0, "0,0,640,480", false, 640, 480, 29.97002997002997},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ProjectBuilder b(kFrame2997);
        ProjectBuilder::MasterClip m = Shot("Video");
        m.media.audioChannelType = -1;
        m.media.frameTicks = k.frameTicks;
        m.media.frameRect = k.rect;
        m.media.still = k.still;
        b.AddMasterClip(m);
        auto e = Convert(b.Xml(), false);
        ASSERT_EQ(e->GetMediaSources().size(), 1u);
        EXPECT_EQ(e->GetMediaSources()[0]->GetWidth(), k.width);
        EXPECT_EQ(e->GetMediaSources()[0]->GetHeight(), k.height);
        EXPECT_NEAR(e->GetFrameRate(), k.exportRate, 1e-9);
    }
}

// A master clip with marks becomes a subclip composition; with only an in point it runs to the
// end of its media.
TEST(ExportConversion, MarkedClipWithOnlyAnInPoint)
{
    ProjectBuilder b;
    ProjectBuilder::MasterClip m = Shot("Marked");
    m.media.duration = 100 * kFrame2997;
    // No end mark is set. Of the 100 frames of media the layer gets 100 - 40 = 60, and it also
    // starts at 40 on its track, so its end falls on the end of the media.
    m.startBoundary = 40 * kFrame2997;
    b.AddMasterClip(m);
    auto e = Convert(b.Xml(), false);
    // The project has no sequence, so this composition can only come from the marked clip.
    ASSERT_EQ(e->GetCompositions().size(), 1u);
    const auto& c = *e->GetCompositions()[0];
    ASSERT_TRUE(c.IsSubclip());
    ASSERT_FALSE(c.GetVideoTracks().empty());
    const auto layers = Layers(c.GetVideoTracks()[0]);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->GetStart(), 40 * kFrame2997);
    EXPECT_EQ(layers[0]->GetLength(), 60 * kFrame2997);
    EXPECT_EQ(layers[0]->GetStart() + layers[0]->GetLength(), 100 * kFrame2997);
}

// Master clips that cannot be converted are left out with a warning naming them.
TEST(ExportConversion, MasterClipsLeftOut)
{
    ProjectBuilder b;
    b.AddRaw("<MasterClip ObjectID=\"900\"><Name>Empty</Name><Clips/></MasterClip>");
    // This one can be followed from clip to source to media, but the media names a file and no
    // stream. The ids have to stay clear of those the builder gives to the clips below.
    b.AddRaw("<MasterClip ObjectID=\"901\"><Name>Streamless</Name><Clips><Clip ObjectRef=\"902\"/></Clips></MasterClip>"
             "<AudioClip ObjectID=\"902\"><Clip><Source ObjectRef=\"903\"/></Clip></AudioClip>"
             "<AudioMediaSource ObjectID=\"903\"><MediaSource><Media ObjectRef=\"904\"/></MediaSource></AudioMediaSource>"
             "<Media ObjectID=\"904\"><FilePath>/a.wav</FilePath></Media>");
    // Audio without picture, set to mono as stereo, is refused with a message of its own.
    ProjectBuilder::MasterClip mono = Shot("Mono");
    mono.media.video = false;
    mono.monoAsStereo = true;
    b.AddMasterClip(mono);
    b.AddMasterClip(Shot("Fine"));
    TessAAF::ClearConversionLog();
    auto e = Convert(b.Xml(), false);
    ASSERT_EQ(e->GetMediaSources().size(), 1u);
    EXPECT_EQ(e->GetMediaSources()[0]->GetName(), u"Fine");
    const std::string log = Log();
    EXPECT_NE(log.find("master clip \"Empty\" because it has no media source"), std::string::npos) << log;
    EXPECT_NE(log.find("master clip \"Streamless\" because it has no media source"), std::string::npos) << log;
    EXPECT_NE(log.find("mono audio clip \"Mono\""), std::string::npos) << log;
}

// Legacy MXF duplicates share the first master mob and are not media sources of their own; in
// the current form both are. Every footage is owned once (the sanitizer build sees the rest).
TEST(ExportConversion, MXFDuplicatesByForm)
{
    ProjectBuilder b;
    b.AddMasterClip(Shot("First", "/media/same.mxf"));
    b.AddMasterClip(Shot("Second", "/media/same.mxf"));
    for (bool legacy : {false, true}) {
        auto e = Convert(b.Xml(), legacy);
        SCOPED_TRACE(legacy);
        ASSERT_EQ(e->GetMediaSources().size(), legacy ? 1u : 2u);
        // In the legacy form the second clip turns into a subclip composition that points at the
        // first clip's master mob; in the current form it is a media source and no composition
        // arises.
        ASSERT_EQ(e->GetCompositions().size(), legacy ? 1u : 0u);
        if (legacy) {
            EXPECT_TRUE(e->GetCompositions()[0]->IsSubclip());
            EXPECT_EQ(e->GetCompositions()[0]->GetSubclipSourceMobID(), e->GetMediaSources()[0]->GetMasterMobID());
        }
    }
}

TEST(ExportConversion, AudioLayersAndChannels)
{
    ProjectBuilder b;
    ProjectBuilder::MasterClip m = Shot("Stereo");
    m.media.audioChannelType = 1;
    const std::string id = b.AddMasterClip(m);
    ProjectBuilder::Sequence s;
    // The item lies at the start of the track but plays media frames 5 to 15, so the source start
    // expected below is 5, not 0. After the items come the track's name and channel type.
    s.audio.push_back({{{id, 0, 10 * kFrame2997, 5 * kFrame2997, 15 * kFrame2997, false, {0, 1}}}, "Dialog", 1});
    b.AddSequence(s);
    auto e = Convert(b.Xml(), false);
    const TessAAF::Composition* c = Named(*e, u"Sequence");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetAudioTracks().size(), 1u);
    EXPECT_EQ(static_cast<const TessAAF::Track*>(c->GetAudioTracks()[0])->GetName(), u"Dialog");
    EXPECT_EQ(c->GetAudioTracks()[0]->GetChannelType(), 1u);
    const auto layers = Layers(c->GetAudioTracks()[0]);
    ASSERT_EQ(layers.size(), 1u);
    // Channels count from 0 in the project and from 1 in the model: 0, 1 becomes 1, 2.
    EXPECT_EQ(layers[0]->GetChannelIDs(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(layers[0]->GetChannelCount(), 2u);
    EXPECT_EQ(layers[0]->GetSourceSlotID(), 1u);
    EXPECT_EQ(layers[0]->GetSourceStart(), 5 * kFrame2997);
    EXPECT_EQ(e->GetMediaSources()[0]->GetChannelCount(), 2u);
}

// A clip of a master clip's second audio file plays the master clip's second channel.
TEST(ExportConversion, ChannelsOfSeparateAudioFiles)
{
    ProjectBuilder b;
    ProjectBuilder::MasterClip m = Shot("Interview");
    m.media.audioChannelType = -1;
    m.channelFiles = {"/media/interview_L.wav", "/media/interview_R.wav"};
    const std::string id = b.AddMasterClip(m);
    ProjectBuilder::Sequence s;
    ProjectBuilder::Item left{id, 0, 10 * kFrame2997, 0, 10 * kFrame2997, false, {0}};
    // A copy that differs only in the file it plays. It too asks for channel 0, but the file
    // before it adds one channel, so 1 + 0, counted from one, is channel 2.
    ProjectBuilder::Item right = left;
    right.audioSource = 1;
    s.audio.push_back({{left}});
    s.audio.push_back({{right}});
    b.AddSequence(s);
    auto e = Convert(b.Xml(), false);
    const TessAAF::Composition* c = Named(*e, u"Sequence");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(e->GetMediaSources().size(), 1u);
    EXPECT_EQ(e->GetMediaSources()[0]->GetChannelCount(), 2u);
    EXPECT_EQ(e->GetMediaSources()[0]->GetChannelPaths(),
              (std::vector<std::u16string>{u"/media/interview_L.wav", u"/media/interview_R.wav"}));
    ASSERT_EQ(c->GetAudioTracks().size(), 2u);
    EXPECT_EQ(Layers(c->GetAudioTracks()[0])[0]->GetChannelIDs(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Layers(c->GetAudioTracks()[1])[0]->GetChannelIDs(), (std::vector<uint32_t>{2}));
}
