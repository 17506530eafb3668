// The common clip level of every clip element.
#include <gtest/gtest.h>

#include "Import/Sequence/Clip.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TimeConversion.h"
#include "support/ImportTestSupport.h"
#include "support/XmlReadBack.h"

using namespace TessAAFImport;

namespace {

using ImportTest::ModulePath;
using ImportTest::Value;
Text Attr(const XmlUtils::Element* e, const char16_t* name) { return XmlUtils::ToText(e->getAttribute(name)); }
using XmlReadBack::ChildNames;

// Gives the clip a media object to point to. The header is written at construction, so its object
// ID can be compared with the clip's media ID.
struct Media : ProjectObject {
    explicit Media(ProjectDocument& d) : ProjectObject(d) { WriteHeader(d, u"Media", u"m", u"1"); }
};

// The inherited constructors let the tests build a clip from footage, from a layer or from a
// composition. Write opens up the base class's element writing, and its kind stays empty unless a
// test wants the sequence form.
struct TestClip : Clip {
    using Clip::Clip;
    XmlUtils::Element* Write(XmlUtils::TextView kind = {}) { return WriteElement(mImporter, u"TestClip", u"clip-class", u"6", kind); }
};

// The rate and the length of 100 frames are fixed, so the cases differ only in their marks and in
// the pulldown flag.
TessAAF::Footage MakeFootage(int64_t markIn, int64_t markOut, bool pulldown)
{
    TessAAF::Footage f;
    f.SetFrameRate(Rational{30000, 1001});
    f.SetMediaLength(100);
    f.SetMarkIn(kvomediatypes::TickTime(markIn));
    f.SetMarkOut(kvomediatypes::TickTime(markOut));
    f.SetHasPulldown(pulldown);
    return f;
}

} // namespace

TEST(ImportClip, FootageMarksBecomeInAndOutPoints)
{
    // 100 frames of 8475667200 ticks, which is 847566720000. A mark out at exactly this value
    // trims nothing.
    const int64_t fullLength = UnitsToTicks(100, Rational{30000, 1001});
    struct Case {
        const char* name;
        int64_t markIn, markOut;
        bool pulldown;
        // An in point at zero and an out point at the full length are expected as kInvalidTicks,
        // the same as marks that were never set. With pulldown the frame length is scaled along
        // with the marks: 8475667200 x 1.25 = 10594584000, which is one frame at 24000/1001.
        int64_t in, out, frameRate;
    } cases[] = {
        {"marks inside", 8475667200, 84756672000, false, 8475667200, 84756672000, 8475667200},
        {"mark in at zero, out at the end", 0, fullLength, false, kInvalidTicks, kInvalidTicks, 8475667200},
        {"unset marks", kInvalidTicks, kInvalidTicks, false, kInvalidTicks, kInvalidTicks, 8475667200},
        {"pulldown scales by 1.25", 8475667200, 84756672000, true, 10594584000, 105945840000, 10594584000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectDocument doc(ModulePath());
        Media media(doc);
        const auto footage = MakeFootage(c.markIn, c.markOut, c.pulldown);
        // The stream ID is passed in as text and must come back unchanged, whatever the marks are.
        TestClip clip(doc, footage, media, u"77");
        EXPECT_EQ(clip.GetInPoint(), c.in);
        EXPECT_EQ(clip.GetOutPoint(), c.out);
        EXPECT_EQ(clip.GetFrameRate(), c.frameRate);
        EXPECT_EQ(clip.GetMediaID(), media.GetObjectID());
        EXPECT_EQ(clip.GetStreamID(), u"77");
    }
}

TEST(ImportClip, WritesTheClipLevelInOrder)
{
    ProjectDocument doc(ModulePath());
    TessAAF::Composition composition;
    // Set before UpdateDerived, so that the derived values can follow the new rate. 25/1 is what
    // makes the expected FrameRate 10160640000.
    composition.SetEditRate(Rational{25, 1});
    composition.UpdateDerived();
    TessAAF::Layer layer;
    layer.SetSourceInTicks(1000);
    layer.SetSourceLengthTicks(500);
    TestClip clip(doc, layer, composition);
    // Has to come before Write, since the ID goes into two places of the element: the Source
    // reference and the first entry of the node's children.
    clip.SetMediaSourceID(u"900");
    XmlUtils::Element* e = clip.Write();

    XmlUtils::Element* level = XmlUtils::FindChild(e, u"Clip");
    ASSERT_EQ(level, clip.GetClipLevel());
    EXPECT_EQ(Attr(level, u"Version"), u"5");
    // The comparison covers the order of the children as well as their presence, so moving a write
    // inside the clip level fails here.
    EXPECT_EQ(ChildNames(level), (std::vector<std::string>{"Node", "InUse", "ClipID", "Source", "InPoint", "OutPoint",
                                                     "FrameRate", "PlayBackwards", "PlaybackSpeed", "MarkerOwner"}));
    EXPECT_EQ(Value(level, u"InPoint"), u"1000");
    // The source in point plus the source length: 1000 + 500.
    EXPECT_EQ(Value(level, u"OutPoint"), u"1500");
    EXPECT_EQ(Value(level, u"FrameRate"), u"10160640000");
    EXPECT_EQ(Value(level, u"PlayBackwards"), u"false");
    EXPECT_EQ(Value(level, u"PlaybackSpeed"), u"1.000000");
    // Only the length is checked: 36 characters is a GUID in text form with its hyphens.
    EXPECT_EQ(Value(level, u"ClipID").size(), 36u);
    EXPECT_EQ(Attr(XmlUtils::FindChild(level, u"Source"), u"ObjectRef"), u"900");

    std::vector<Text> children;
    XmlUtils::CollectReferences(XmlUtils::FindChild(XmlUtils::FindChild(level, u"Node"), u"Children"), children);
    // The source is listed ahead of the markers. The markers' ID appears a second time under
    // MarkerOwner, and both must name the same object.
    EXPECT_EQ(children, (std::vector<Text>{u"900", clip.GetMarkers().GetObjectID()}));
    EXPECT_EQ(Attr(XmlUtils::FindChild(XmlUtils::FindChild(level, u"MarkerOwner"), u"Markers"), u"ObjectRef"),
              clip.GetMarkers().GetObjectID());
}

TEST(ImportClip, SequenceKindRefersToTheSequenceSource)
{
    ProjectDocument doc(ModulePath());
    TessAAF::Composition composition;
    composition.UpdateDerived();
    TestClip clip(doc, composition);
    // Both IDs are set to different values, so the Source reference shows which one the kind
    // selected: 600 for Sequence, where the plain kind would give 900's counterpart, 500.
    clip.SetMediaSourceID(u"500");
    clip.SetSequenceSourceID(u"600");
    clip.SetPlaybackSpeed(1.0 / 0.0); // a zero ratio upstream: normal speed is written
    XmlUtils::Element* level = XmlUtils::FindChild(clip.Write(u"Sequence"), u"Clip");
    EXPECT_EQ(Attr(XmlUtils::FindChild(level, u"Source"), u"ObjectRef"), u"600");
    EXPECT_EQ(Value(level, u"InPoint"), u"-101606400000000000");
    // No edit rate was set on this composition, and the frame length is that of 30000/1001:
    // 254016000000 x 1001 / 30000.
    EXPECT_EQ(Value(level, u"FrameRate"), u"8475667200");
    EXPECT_EQ(Value(level, u"PlaybackSpeed"), u"1.000000");

    // Without a source the Source reference is written empty and no Child entry is made.
    TestClip bare(doc, composition);
    XmlUtils::Element* bareLevel = XmlUtils::FindChild(bare.Write(), u"Clip");
    EXPECT_EQ(Attr(XmlUtils::FindChild(bareLevel, u"Source"), u"ObjectRef"), u"");
    // The one entry left is the markers', which a clip has whether or not it has a source.
    EXPECT_EQ(XmlUtils::CountChildElements(XmlUtils::FindChild(XmlUtils::FindChild(bareLevel, u"Node"), u"Children")), 1u);
}
