/*
 * Tests how a timeline layer becomes an audio or video clip in the imported project document. Each
 * case starts from a fresh importer, registers a master clip or sequence record under a mob,
 * builds a layer that plays that mob and constructs the clip from it. The written XML is then read
 * back by following object references, so the links between objects are checked as well as their
 * values. The record has to be in the importer's map before the clip is constructed; without it
 * the clip reports that it was not written.
 */
#include "Import/Sequence/AudioClip.h"
#include "Import/Objects/MediaSourceObject.h"
#include "Import/Sequence/SequenceSourceObject.h"
#include "Import/Objects/AudioStreamObject.h"
#include "Import/Sequence/VideoClip.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "import/Objects/ImportObjectsFixture.h"
#include "import/Objects/ModelBuilders.h"

using namespace ReadBack;

namespace {

// An element of a class the test only needs as a reference target.
struct Placeholder : TessAAFImport::ProjectObject {
    // Writes a header under the given element name, which uses up one object ID, so the order in
    // which placeholders are created decides their IDs. With childClips set, the element also gets
    // a versioned ChildClips container.
    Placeholder(TessAAFImport::ProjectDocument& doc, const char16_t* name, bool childClips = false)
        : ProjectObject(doc)
    {
        XmlUtils::Element* e = WriteHeader(doc, name, u"00000000-0000-0000-0000-0000000000aa", u"1");
        if (childClips)
            XmlUtils::AppendVersionedChild(e, u"ChildClips", u"1");
    }
};

// Counts by element name over the whole document, so an object that was written but that nothing
// refers to is counted too.
size_t CountObjects(const TessAAFImport::ProjectDocument& doc, const std::string& name)
{
    size_t n = 0;
    for (const WrittenObject& o : WrittenObjects(doc))
        n += o.name == name;
    return n;
}

} // namespace

class ClipObjectsTest : public ImportObjectsTest {
protected:
    // A master clip record for the mob, with a media, an audio stream and its media source.
    void AddMasterClip(const MobID& mob)
    {
        // The locals only write elements and hand out IDs. The elements stay in the document after
        // this method returns, and the record keeps nothing but their IDs.
        Placeholder masterClip(*importer, u"MasterClip", true);
        Placeholder media(*importer, u"Media");
        TessAAF::Footage footage;
        footage.SetChannelCount(2);
        TessAAFImport::AudioStreamObject stream(*importer, footage);
        // The source is built from the IDs of the media and the stream, so both must exist before
        // it.
        TessAAFImport::MediaSourceObject source(*importer, TessAAFImport::kAudioMediaSource, media.GetObjectID(), stream.GetObjectID(), 100,
                                                     kvomediatypes::kTime_Invalid, kvomediatypes::kTime_Invalid);
        TessAAFImport::MasterClipInfo info;
        info.masterClipID = masterClip.GetObjectID();
        info.mediaID = media.GetObjectID();
        info.audioStreamID = stream.GetObjectID();
        info.audioMediaSourceID = source.GetObjectID();
        info.name = u"Master";
        importer->GetMasterClipMap()[mob] = info;
    }
};

// The channels of a clip become its secondary contents; an empty channel list writes none and
// no SecondaryIndex.
TEST_F(ClipObjectsTest, AudioClipSecondaryContents)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> channels;
        const char* secondaryIndex;
    };
    // The index expected is the first channel: {3, 4} gives 3. Mono channel 0 gives a written "0",
    // which differs from "<missing>", the text read back when the element is absent.
    const Case cases[] = {
        {"two channels 3 and 4", {3, 4}, "3"},
        {"mono", {0}, "0"},
        {"no channels", {}, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset replaces the importer and its maps, so the master clip has to be registered again
        // after it, under the same mob the layer plays.
        Reset();
        const MobID mob = Build::Mob(1);
        AddMasterClip(mob);
        std::unique_ptr<TessAAF::Layer> layer(Build::Layer(0, 10, mob, 1, c.channels));
        TessAAFImport::AudioClip clip(*importer, *layer, composition, 0);
        ASSERT_TRUE(clip.IsWritten());
        XmlUtils::Element* e = Object(clip.GetObjectID());
        EXPECT_EQ(Attr(e, u"ClassID"), "b8830d03-de02-41ee-84ec-fe566dc70cd9");
        EXPECT_EQ(Attr(e, u"Version"), "6");
        // The names are compared as a list, so their order counts too; SecondaryIndex comes last
        // and only when there are channels.
        std::vector<std::string> layout = {"Clip", "Gain", "MonoAsStereo", "OutputFrameRate", "SecondaryContents"};
        if (!c.channels.empty())
            layout.push_back("SecondaryIndex");
        EXPECT_EQ(ChildNames(e), layout);
        EXPECT_EQ(TextAt(e, "SecondaryIndex"), c.secondaryIndex);
        EXPECT_EQ(TextAt(e, "Clip/MaintainAudioPitch"), "true");
        EXPECT_EQ(TextAt(e, "OutputFrameRate"), "5292000");
        XmlUtils::Element* source = Follow(*importer, e, "Clip/Source");
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(U8(XmlUtils::ToText(source->getNodeName())), "AudioMediaSource");
        XmlUtils::Element* contents = Child(e, "SecondaryContents");
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(Attr(contents, u"Version"), "1");
        std::vector<XmlUtils::Element*> items = FollowList(*importer, e, "SecondaryContents");
        // Stops the case on a mismatch, because the loop below uses the same index for items and
        // channels.
        ASSERT_EQ(items.size(), c.channels.size());
        for (size_t i = 0; i < items.size(); ++i) {
            ASSERT_NE(items[i], nullptr);
            EXPECT_EQ(U8(XmlUtils::ToText(items[i]->getNodeName())), "SecondaryContent");
            EXPECT_EQ(TextAt(items[i], "ChannelIndex"), std::to_string(c.channels[i]));
            // Compares element pointers: every channel must refer to the clip's own source object,
            // not to an equal copy of it.
            EXPECT_EQ(Follow(*importer, items[i], "Content"), source);
        }
        EXPECT_EQ(CountObjects(*importer, "SecondaryContent"), c.channels.size());
        EXPECT_TRUE(StructureFaults(*importer).empty());
    }
}

// A layer that plays a nested sequence the importer does not know writes nothing, and the
// sequence map stays as it was; a known one plays its sequence source.
TEST_F(ClipObjectsTest, NestedClipsFollowTheSequenceRecord)
{
    const MobID nested = Build::Mob(9);
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known sequence" : "unknown sequence");
        Reset();
        if (known) {
            // Creation order matters here: the sequence takes ID 41, the audio group 42 and the
            // video group 43, and the ObjectRef checks below rely on the last two.
            Placeholder sequence(*importer, u"Sequence");
            Placeholder audioGroup(*importer, u"AudioTrackGroup");
            Placeholder videoGroup(*importer, u"VideoTrackGroup");
            TessAAFImport::SequenceInfo info;
            // One placeholder serves as both the master clip and the sequence.
            info.masterClipID = sequence.GetObjectID();
            info.sequenceID = sequence.GetObjectID();
            info.audioTrackGroupID = audioGroup.GetObjectID();
            info.videoTrackGroupID = videoGroup.GetObjectID();
            // Comes back below as the OriginalDuration of the audio source.
            info.endTicks = 5000;
            importer->GetSequenceMap()[nested] = info;
        }
        std::unique_ptr<TessAAF::Layer> layer(Build::Layer(0, 10, Build::Mob(1), 1, {0, 1}));
        layer->SetNestedSequence(true);
        // Replaces the mob given to the builder with the key of the sequence map. No master clip
        // is registered for either mob, so the sequence record is the only thing the clips can be
        // resolved from.
        layer->SetSourceMobID(nested);
        TessAAFImport::AudioClip audio(*importer, *layer, composition, 0);
        TessAAFImport::VideoClip video(*importer, *layer, composition);
        EXPECT_EQ(audio.IsWritten(), known);
        EXPECT_EQ(video.IsWritten(), known);
        // A size of 0 after the unknown run shows that the lookup added no blank record, as
        // operator[] on a map would.
        EXPECT_EQ(importer->GetSequenceMap().size(), known ? 1u : 0u);
        EXPECT_EQ(CountObjects(*importer, "AudioClip"), known ? 1u : 0u);
        // The layer has two channels but yields a single source, which both secondary contents
        // share.
        EXPECT_EQ(CountObjects(*importer, "AudioSequenceSource"), known ? 1u : 0u);
        EXPECT_EQ(CountObjects(*importer, "VideoClip"), known ? 1u : 0u);
        if (!known)
            continue;
        XmlUtils::Element* a = Object(audio.GetObjectID());
        XmlUtils::Element* source = Follow(*importer, a, "Clip/Source");
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(U8(XmlUtils::ToText(source->getNodeName())), "AudioSequenceSource");
        EXPECT_EQ(TextAt(source, "OriginalDuration"), "5000");
        EXPECT_EQ(Attr(Child(source, "AudioTrackGroup"), u"ObjectRef"), "42");
        for (XmlUtils::Element* item : FollowList(*importer, a, "SecondaryContents"))
            EXPECT_EQ(Follow(*importer, item, "Content"), source);
        XmlUtils::Element* v = Object(video.GetObjectID());
        XmlUtils::Element* videoSource = Follow(*importer, v, "Clip/Source");
        ASSERT_NE(videoSource, nullptr);
        EXPECT_EQ(U8(XmlUtils::ToText(videoSource->getNodeName())), "VideoSequenceSource");
        EXPECT_EQ(Attr(Child(videoSource, "VideoTrackGroup"), u"ObjectRef"), "43");
        EXPECT_EQ(TextAt(v, "FrameHold"), "0");
        EXPECT_TRUE(StructureFaults(*importer).empty());
    }
}

// Mob 3 has no record in the fresh importer, and the layer is not marked as nested, so neither
// clip has media to play. Constructing them must still succeed and leave IsWritten false.
TEST_F(ClipObjectsTest, MediaLayerWithoutMasterClipWritesNothing)
{
    std::unique_ptr<TessAAF::Layer> layer(Build::Layer(0, 10, Build::Mob(3)));
    TessAAFImport::AudioClip audio(*importer, *layer, composition, 0);
    TessAAFImport::VideoClip video(*importer, *layer, composition);
    EXPECT_FALSE(audio.IsWritten());
    EXPECT_FALSE(video.IsWritten());
    // Only the clips' own (empty) markers objects stand in the document.
    EXPECT_EQ(CountObjects(*importer, "Markers"), WrittenObjects(*importer).size());
}
