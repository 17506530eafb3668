// The small shared writers of the object scheme and the structure checker on what they write.
#include <filesystem>

#include <gtest/gtest.h>

#include "Import/Chains/ComponentChain.h"
#include "Import/Objects/MarkersObject.h"
#include "Import/Objects/MediaSourceObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Sequence/SequenceSourceObject.h"
#include "Import/Objects/SubClipObject.h"
#include "support/ImportTestSupport.h"
#include "support/XmlReadBack.h"
#include "support/ProjectChecker.h"
#include "support/TestFiles.h"

using namespace TessAAFImport;

namespace {

using testsupport::U16;
std::filesystem::path TemplatePath() { return std::filesystem::path(TESS_SOURCE_DIR) / "Resources/tessaron_template.xml"; }
using ImportTest::ModulePath;
// Returns UTF-16 text to compare with u"" literals and object ids, where the shared Attr of the
// same name is used for byte strings.
Text Attr(const XmlUtils::Element* e, const char16_t* name) { return XmlUtils::ToText(e->getAttribute(name)); }

using XmlReadBack::ChildNames;

// Gives each test a temporary directory and removes it afterwards. Check writes the document to a
// file there and runs the project checker on that file, not on the tree in memory. An empty result
// means that no problems were found.
class SchemeObjects : public ::testing::Test {
protected:
    void SetUp() override { dir = ImportTest::MakeTempDir("scheme"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> Check(ProjectDocument& doc, ImportTest::ProjectSummary* summary = nullptr)
    {
        const auto out = dir / "project.xml";
        // A failed write marks the test as failed but does not stop it, so the checker still runs.
        EXPECT_TRUE(XmlUtils::WriteFile(doc.GetDocument(), U16(out.string())));
        return ImportTest::CheckProject(out, {TemplatePath(), true}, summary);
    }
    std::filesystem::path dir;
};

// A stand-in component for chain tests.
struct Component : ProjectObject {
    // Writes just the header, which gives the chain an existing object to refer to.
    explicit Component(ProjectDocument& d) : ProjectObject(d) { WriteHeader(d, u"Component", u"c", u"1"); }
};

// A chain that can start with or without a stored NextComponentID, the case that decides whether
// adding a component raises the number.
struct TestChain : ComponentChain {
    TestChain(ProjectDocument& d, bool withNextID) : ComponentChain(d, u"TestChain", u"chain-class", u"1")
    {
        if (withNextID)
            WriteNextComponentID(3);
    }
};

} // namespace

TEST_F(SchemeObjects, MarkersListTheirMarkersByIndex)
{
    ProjectDocument doc(ModulePath());
    MarkersObject markers(doc);
    MarkerObject first(doc, 100, u"one", u"");
    // The empty name is deliberate: this marker is the one examined below, so it shows that an
    // empty Name still gets a text node.
    MarkerObject second(doc, 200, u"", u"comment");
    markers.AddMarker(first);
    markers.AddMarker(second);

    XmlUtils::Element* e = doc.FindObjectElement(markers.GetObjectID());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Attr(e, u"ClassID"), u"bee50706-b524-416c-9f03-b596ce5f6866");
    XmlUtils::Element* list = XmlUtils::FindChild(e, u"Markers");
    ASSERT_EQ(XmlUtils::CountChildElements(list), 2u);
    // The last entry belongs to the second marker: Index counts from 0, First repeats the marker's
    // time and Second refers to the marker object.
    XmlUtils::Element* entry = list->getLastElementChild();
    EXPECT_EQ(Attr(entry, u"Index"), u"1");
    Text t;
    XmlUtils::GetChildText(entry, u"First", t);
    EXPECT_EQ(t, u"200");
    EXPECT_EQ(Attr(XmlUtils::FindChild(entry, u"Second"), u"ObjectRef"), second.GetObjectID());

    XmlUtils::Element* marker = doc.FindObjectElement(second.GetObjectID());
    // The comparison covers order as well as presence, so moving a child in the writer fails here.
    EXPECT_EQ(ChildNames(marker), (std::vector<std::string>{"Name", "Node", "Time", "Comments", "Duration"}));
    // Name and Comments always carry a text node, Duration none.
    EXPECT_NE(XmlUtils::FindChild(marker, u"Name")->getFirstChild(), nullptr);
    EXPECT_EQ(XmlUtils::FindChild(marker, u"Duration")->getFirstChild(), nullptr);
    EXPECT_TRUE(Check(doc).empty());
}

TEST_F(SchemeObjects, SourcesAndSubClipReferToTheirTargets)
{
    ProjectDocument doc(ModulePath());
    // Empty marker objects serve as targets because the writers take only ids. They must exist in
    // the document, or the references would be left dangling when Check runs.
    MarkersObject media(doc), stream(doc), sequence(doc), group(doc), masterClip(doc), clip(doc);
    MediaSourceObject mediaSource(doc, kVideoMediaSource, media.GetObjectID(), stream.GetObjectID(), 1000,
                                  kvomediatypes::TickTime(10), kvomediatypes::TickTime(990));
    SequenceSourceObject sequenceSource(doc, kVideoSequenceSource, 5000, sequence.GetObjectID(),
                                        group.GetObjectID());
    SubClipObject subClip(doc, u"sub", masterClip.GetObjectID(), clip.GetObjectID());

    XmlUtils::Element* ms = doc.FindObjectElement(mediaSource.GetObjectID());
    EXPECT_EQ(ChildNames(ms), (std::vector<std::string>{"MediaSource", "OriginalDuration", "VideoStream"}));
    XmlUtils::Element* content = XmlUtils::FindChild(XmlUtils::FindChild(ms, u"MediaSource"), u"Content");
    EXPECT_EQ(Attr(content, u"Version"), u"6");
    // This compares the names and order of the boundaries, not the times 10 and 990 written in
    // them.
    EXPECT_EQ(ChildNames(content), (std::vector<std::string>{"EndBoundary", "StartBoundary", "Node"}));

    XmlUtils::Element* ss = doc.FindObjectElement(sequenceSource.GetObjectID());
    EXPECT_EQ(ChildNames(ss), (std::vector<std::string>{"VideoTrackGroup", "OriginalDuration", "SequenceSource"}));
    std::vector<Text> refs;
    XmlUtils::CollectReferences(
        XmlUtils::FindChild(XmlUtils::FindChild(XmlUtils::FindChild(ss, u"SequenceSource"), u"Node"), u"Children"), refs);
    // The order matters: the sequence comes first, then the track group.
    EXPECT_EQ(refs, (std::vector<Text>{sequence.GetObjectID(), group.GetObjectID()}));

    XmlUtils::Element* sc = doc.FindObjectElement(subClip.GetObjectID());
    EXPECT_EQ(ChildNames(sc), (std::vector<std::string>{"Clip", "Name", "Node", "MasterClip"}));
    EXPECT_TRUE(Check(doc).empty());
}

TEST_F(SchemeObjects, ChainRaisesNextComponentIDOnlyWhenItCarriesOne)
{
    ProjectDocument doc(ModulePath());
    TestChain plain(doc, false), counted(doc, true);
    Component a(doc), b(doc);
    plain.AddComponent(a.GetObjectID());
    counted.AddComponent(b.GetObjectID());
    // The plain chain still reports 1 after an addition and gets no NextComponentID element.
    EXPECT_EQ(plain.GetNextComponentID(), 1);
    EXPECT_EQ(XmlUtils::FindChild(plain.GetChainLevel(), u"NextComponentID"), nullptr);
    // The counter began at 3 and one added component raised it to 4. The text in the document must
    // follow the value in memory, which the next check confirms.
    EXPECT_EQ(counted.GetNextComponentID(), 4);
    Text next;
    XmlUtils::GetChildText(counted.GetChainLevel(), u"NextComponentID", next);
    EXPECT_EQ(next, u"4");
    EXPECT_EQ(ChildNames(counted.GetChainLevel()), (std::vector<std::string>{"Node", "Components", "NextComponentID"}));
    EXPECT_TRUE(Check(doc).empty());
}

TEST_F(SchemeObjects, CheckerFindsBrokenStructure)
{
    ProjectDocument doc(ModulePath());
    MarkersObject markers(doc);
    // The first object took 41 and this call uses up 42, so the next object gets 43. The numbers
    // depend on the template: new objects in it would shift them and the message expected below.
    doc.NextObjectID(); // an id that no object carries: a gap
    MarkersObject later(doc);
    XmlUtils::Element* e = doc.FindObjectElement(later.GetObjectID());
    // No object has the id 9999, so this reference cannot be resolved.
    XmlUtils::AppendObjectRef(e, u"Dangling", u"9999");
    XmlUtils::Element* list = XmlUtils::AppendVersionedChild(e, u"List", u"1");
    // The entry is the only one in its list, so its correct Index would be 0. Its target does
    // exist, which limits the fault to the Index.
    XmlUtils::AppendReference(list, u"Entry", markers.GetObjectID())->setAttribute(u"Index", u"5");
    const auto problems = Check(doc);
    // Looks for a fragment in each problem, so the rest of the wording may change and further
    // problems do not fail the test.
    auto has = [&](const std::string& what) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("ObjectID 42 missing"));
    EXPECT_TRUE(has("'9999'"));
    EXPECT_TRUE(has("Index 5"));
}
