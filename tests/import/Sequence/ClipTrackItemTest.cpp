// The common track item level: what it writes with and without a known master clip.
#include <gtest/gtest.h>

#include "Import/Sequence/ClipTrackItem.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "support/XmlReadBack.h"

using namespace TessAAFImport;

namespace {

Text ModulePath() { return kvocore::utility::UTF8ToUTF16(std::string(TESS_SOURCE_DIR) + "/Resources/module.so"); }
Text Attr(const XmlUtils::Element* e, const char16_t* name) { return XmlUtils::ToText(e->getAttribute(name)); }
using XmlReadBack::ChildNames;

// Writes its element during construction, so the clip already has an object ID and an element when
// the item receives it from CreateClip.
struct TestClip : Clip {
    TestClip(ProjectDocument& d, TessAAF::Layer& l, TessAAF::Composition& c) : Clip(d, l, c)
    {
        WriteElement(d, u"TestClip", u"clip", u"1");
    }
};
struct TestChain : ComponentChain {
    explicit TestChain(ProjectDocument& d) : ComponentChain(d, u"TestChain", u"chain", u"1") {}
};
// Supplies the three pieces that the common item level asks a concrete item for: the clip, the
// component chain and the media type.
struct TestItem : ClipTrackItem {
    TestItem(ProjectDocument& d, TessAAF::Layer& l, TessAAF::Composition& c)
        : ClipTrackItem(d, u"TestItem", u"item", u"1", 2, l)
    {
        // Called from this constructor and not from the base one, because a virtual call made
        // while the base is being constructed would not reach the overrides below. The 2 is the
        // track index, which the test reads back as TrackIndex.
        Write(d, 2, l, c);
    }
    Clip* CreateClip(ProjectDocument& d, uint32_t, TessAAF::Layer& l, TessAAF::Composition& c) override
    {
        return new TestClip(d, l, c);
    }
    ComponentChain* CreateComponentChain(ProjectDocument& d, TessAAF::Layer&, TessAAF::Composition&, uint32_t) override
    {
        return new TestChain(d);
    }
    const Text& MediaType() override
    {
        // Static because a reference is returned, which must outlive the call.
        static const Text kType = u"media-type";
        return kType;
    }
};

// Stands in the document as the target of the map entry. It carries an empty ChildClips list for
// the import to add to.
struct MasterClip : ProjectObject {
    explicit MasterClip(ProjectDocument& d) : ProjectObject(d)
    {
        XmlUtils::Element* e = WriteHeader(d, u"MasterClip", u"m", u"1");
        childClips = XmlUtils::AppendVersionedChild(e, u"ChildClips", u"1");
    }
    // Kept so that the test can read the list after the item has been written.
    XmlUtils::Element* childClips;
};

} // namespace

TEST(ClipTrackItem, KnownMasterClipGetsTheWholeItem)
{
    ProjectDocument doc(ModulePath());
    MasterClip master(doc);
    // Value-initialised so that the fields not set here are zero, and the map key compares equal
    // to the copy given to the layer.
    MobID media{};
    media.material.Data1 = 7;
    // Has to be in the map before the item is built, since the item's constructor does the writing
    // and looks for the master clip then. The last field is the name that the sub-clip falls back
    // to.
    doc.GetMasterClipMap()[media] = MasterClipInfo{master.GetObjectID(), u"", u"", u"", u"", u"", u"Master"};

    TessAAF::Composition composition;
    composition.UpdateDerived();
    TessAAF::Layer layer;
    layer.SetMediaMobID(media);
    layer.SetStartTicks(100);
    layer.SetLengthTicks(50);
    TestItem item(doc, layer, composition);
    // Set after the item has been written, which is why HeadTransition stands last in its level
    // and 999 last among the track item's children.
    item.SetHeadTransition(u"999");

    XmlUtils::Element* level = item.GetClipTrackItemLevel();
    EXPECT_EQ(ChildNames(level), (std::vector<std::string>{"IsMuted", "ComponentOwner", "SubClip", "TrackItem", "LinkRefCount",
                                                     "GroupRefCount", "HeadTransition"}));
    XmlUtils::Element* trackItem = XmlUtils::FindChild(level, u"TrackItem");
    EXPECT_EQ(ChildNames(trackItem), (std::vector<std::string>{"End", "Node", "Type", "Start", "MediaType", "TrackIndex",
                                                         "TrackRefCount"}));
    Text start, end, index;
    XmlUtils::GetChildText(trackItem, u"Start", start);
    XmlUtils::GetChildText(trackItem, u"End", end);
    XmlUtils::GetChildText(trackItem, u"TrackIndex", index);
    EXPECT_EQ(start, u"100");
    // Start plus length: 100 + 50.
    EXPECT_EQ(end, u"150");
    EXPECT_EQ(index, u"2");

    std::vector<Text> children;
    XmlUtils::CollectReferences(item.GetTrackItemChildren(), children);
    // Fatal on a mismatch, because the entries are then read by index: the sub-clip, the component
    // chain and the head transition.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1], item.GetComponentChain()->GetObjectID());
    EXPECT_EQ(children[2], u"999");

    // The sub-clip is named after the master clip when the layer has no name, and the master
    // clip lists the new clip.
    XmlUtils::Element* subClip = doc.FindObjectElement(children[0]);
    Text name;
    XmlUtils::GetChildText(subClip, u"Name", name);
    EXPECT_EQ(name, u"Master");
    std::vector<Text> childClips;
    XmlUtils::CollectReferences(master.childClips, childClips);
    // The master clip lists the clip itself and not the sub-clip that refers to it. The whole list
    // is compared, so a second entry for the same clip would fail too.
    EXPECT_EQ(childClips, (std::vector<Text>{item.GetClip()->GetObjectID()}));
}

TEST(ClipTrackItem, UnknownMasterClipKeepsOnlyTheHeader)
{
    ProjectDocument doc(ModulePath());
    TessAAF::Composition composition;
    TessAAF::Layer layer;
    // No media ID and no map entry are given, so nothing can be found for the layer to play.
    layer.SetNestedSequence(true); // a nested sequence that was not imported
    TestItem item(doc, layer, composition);
    // Writing stops before the component owner, the sub-clip and the track item, and no clip is
    // created, so callers must expect GetClip to return null.
    EXPECT_EQ(ChildNames(item.GetClipTrackItemLevel()), (std::vector<std::string>{"IsMuted"}));
    EXPECT_EQ(item.GetClip(), nullptr);
    // The element and its class ID are still there, so the object remains usable as a track item
    // that has no content.
    EXPECT_EQ(Attr(item.GetElement(), u"ClassID"), u"item");
}
