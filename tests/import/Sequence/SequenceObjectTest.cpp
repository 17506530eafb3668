// The Sequence of a composition and the master clip that stands for it.
#include <filesystem>

#include <gtest/gtest.h>

#include "Import/Objects/ClipProjectItemObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Sequence/SequenceObject.h"
#include "Model/TimeConversion.h"
#include "Model/AAFMarker.h"
#include "Model/TessAAFComposition.h"
#include "support/ImportTestSupport.h"
#include "support/ProjectChecker.h"
#include "support/TestFiles.h"

using namespace TessAAFImport;

namespace {

using testsupport::U16;
using ImportTest::ModulePath;
using ImportTest::Objects;
using ImportTest::Value;

// Display format and zero point sit under Node/Properties and not directly under the sequence,
// unlike ID and Name.
XmlUtils::Element* Properties(XmlUtils::Element* sequence) { return XmlUtils::FindChild(XmlUtils::FindChild(sequence, u"Node"), u"Properties"); }

} // namespace

// All cases share one document, so the sequence numbers run on from case to case. Each composition
// becomes a project item, and the resulting XML is then read back.
TEST(SequenceObject, NumbersSequencesAndKeepsTheTemplateCounter)
{
    const auto dir = ImportTest::MakeTempDir("sequence");
    ProjectDocument doc(ModulePath());
    struct Case {
        const char* name;
        Rational rate;
        bool drop;
        // Expected just for the non-drop cases with a 1001 denominator; the drop-frame case and
        // the whole-number rate leave the element out.
        const char16_t* display; // null: none written
    } cases[] = {
        {"29.97 non-drop", {30000, 1001}, false, u"103"},
        {"29.97 drop", {30000, 1001}, true, nullptr},
        {"59.94 non-drop", {60000, 1001}, false, u"107"},
        {"25", {25, 1}, false, nullptr},
    };
    // Raised before use, so it equals the ID expected for the current case and also makes the mob
    // id unique.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        TessAAF::Composition composition;
        composition.SetName(U16(c.name));
        composition.SetEditRate(c.rate);
        composition.SetDropFrame(c.drop);
        composition.SetLength(UnitsToTicks(250, c.rate));
        // The same for all cases, whatever their edit rate, which is why one zero point fits them
        // all.
        composition.SetTimecodeFPS(30);
        composition.SetTimecodeStart(108000); // one hour at 30 frames per second
        MobID mob{};
        mob.material.Data1 = static_cast<uint32_t>(n);
        composition.SetMobID(mob);
        // One marker in the whole document, so the look-ups after the loop can simply take the
        // first Marker object and expect a count of 1.
        if (n == 1)
            composition.AddMarker(std::make_unique<AAF::Marker>(u"Marker", UnitsToTicks(10, c.rate), u"note"));
        composition.UpdateDerived();
        ClipProjectItemObject item(doc, composition);
        doc.AddItem(item.GetObjectID());

        // Sequences of earlier cases are still in the document; the newest one is last.
        XmlUtils::Element* sequence = Objects(doc, u"Sequence").back();
        EXPECT_EQ(Value(sequence, u"ID"), kvocore::utility::AsciiToUTF16(std::to_string(n)));
        EXPECT_EQ(Value(sequence, u"Name"), U16(c.name));
        // Starts empty and the call's result is not checked, so a missing element compares equal
        // to the empty text expected for null.
        Text display;
        XmlUtils::GetChildText(Properties(sequence), u"MZ.Sequence.VideoTimeDisplayFormat", display);
        EXPECT_EQ(display, c.display ? Text(c.display) : Text());
        // 108000 frames / 30 = 3600 seconds, times 254016000000 ticks per second. Using the edit
        // rate 30000/1001 instead would give 3603.6 seconds.
        EXPECT_EQ(Value(Properties(sequence), u"MZ.ZeroPoint"), u"914457600000000");

        Text next;
        XmlUtils::GetChildText(FindProjectElement(doc.GetRootElement()), u"NextSequenceID", next);
        // The counter holds the next free number: after the first case the sequence has ID 1 and
        // the counter reads 2.
        EXPECT_EQ(next, kvocore::utility::AsciiToUTF16(std::to_string(n + 1)));

        // The sequence map knows everything a nested clip needs.
        const SequenceInfo* info = doc.FindSequence(mob);
        // Stops the test on null, because the loop below dereferences the pointer.
        ASSERT_NE(info, nullptr);
        // Each id has to lead to an element that really exists in the document, not merely be
        // filled in.
        for (const Text* id : {&info->masterClipID, &info->sequenceID, &info->audioTrackGroupID, &info->videoTrackGroupID,
                               &info->audioSequenceSourceID, &info->videoSequenceSourceID})
            EXPECT_NE(doc.FindObjectElement(*id), nullptr);
        EXPECT_EQ(info->name, U16(c.name));
    }

    // Markers: one object per sequence, referred to from Children and MarkerOwner.
    XmlUtils::Element* first = Objects(doc, u"Sequence").front();
    Text markers;
    XmlUtils::GetAttribute(XmlUtils::FindChild(XmlUtils::FindChild(first, u"MarkerOwner"), u"Markers"), u"ObjectRef", markers);
    std::vector<Text> children;
    XmlUtils::CollectReferences(XmlUtils::FindChild(XmlUtils::FindChild(first, u"Node"), u"Children"), children);
    // The marker reference is expected last among the children, so adding another child after it
    // would break this check.
    EXPECT_EQ(children.back(), markers);
    EXPECT_EQ(XmlUtils::CountChildElements(XmlUtils::FindChild(doc.FindObjectElement(markers), u"Markers")), 1u);
    Text time;
    XmlUtils::GetChildText(Objects(doc, u"Marker").front(), u"Time", time);
    // 10 * 1001 / 30000 seconds * 254016000000 ticks = 84756672000, with no rounding.
    EXPECT_EQ(time, u"84756672000"); // 10 frames at 30000/1001

    const auto out = dir / "project.xml";
    ASSERT_TRUE(XmlUtils::WriteFile(doc.GetDocument(), U16(out.string())));
    // Checks the written file against the project template; each problem found is reported as a
    // failure of its own.
    const auto problems =
        ImportTest::CheckProject(out, {std::filesystem::path(TESS_SOURCE_DIR) / "Resources/tessaron_template.xml", true});
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    // Still reached when problems were reported, since ADD_FAILURE does not end the test.
    std::filesystem::remove_all(dir);
}
