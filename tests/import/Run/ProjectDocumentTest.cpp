/*
 * Checks the project document that an import starts from: a template loaded from beside the
 * module, to which numbered objects are then added. One group of tests holds the template to what
 * the import relies on, such as low object ids and empty item lists. The others write small
 * objects through ProjectObject and follow their ids from first use, through the header, to the
 * look-up by id. Each document must keep its own counters and index, and a template lacking a
 * needed part must be refused with an exception.
 */
#include "Import/Run/ProjectDocument.h"
#include "Import/Objects/ProjectObject.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/ImportTestSupport.h"
#include "support/TestFiles.h"

using TessAAFImport::ProjectDocument;
using TessAAFImport::ProjectObject;
using TessAAFImport::Text;

namespace {

using testsupport::U16;

// The module path whose template is the project's own.
Text SourceModulePath() { return U16(std::string(TESS_SOURCE_DIR) + "/Resources/libTessaronAAF.so"); }

// Callers take an empty result to mean that the element has no such attribute.
Text Attr(const XmlUtils::Element* e, const char16_t* name) { return XmlUtils::ToText(e->getAttribute(name)); }

std::vector<XmlUtils::Element*> RootChildren(const ProjectDocument& doc)
{
    std::vector<XmlUtils::Element*> out;
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling())
        out.push_back(e);
    return out;
}

// A writer of the scheme's simplest form: header and one value.
struct ValueObject : ProjectObject {
    using ProjectObject::ProjectObject;
    // The header puts the element under the root and gives it its ObjectID, ClassID and Version,
    // which the tests read back. Writing asks for the object's id, so an object nobody has
    // referred to yet is numbered at this point.
    XmlUtils::Element* Write(const char16_t* name)
    {
        XmlUtils::Element* e = WriteHeader(mImporter, name, u"00000000-0000-0000-0000-000000000001", u"1");
        XmlUtils::AppendChild(e, u"Value", u"x");
        return e;
    }
};

} // namespace

TEST(ProjectTemplate, HoldsWhatTheImportNeedsAndNothingElse)
{
    // The raw text is searched as well as the parsed document, because a document type or a
    // comment is not among the child elements walked below.
    const std::string xml = ImportTest::ReadFile(std::string(TESS_SOURCE_DIR) + "/Resources/tessaron_template.xml");
    EXPECT_EQ(xml.find("<!DOCTYPE"), std::string::npos);
    EXPECT_EQ(xml.find("<!--"), std::string::npos);

    ProjectDocument doc(SourceModulePath());
    XmlUtils::Element* root = doc.GetRootElement();
    for (XmlUtils::Element* e : RootChildren(doc)) {
        const Text name = e->getNodeName();
        // Master clips and sequences come from the import, so one in the template would turn up in
        // every imported project.
        EXPECT_NE(name, u"MasterClip");
        EXPECT_NE(name, u"Sequence");
        const Text id = Attr(e, u"ObjectID");
        if (!id.empty()) {
            // New objects are numbered from 41, so a higher id in the template could be given out
            // a second time.
            EXPECT_LE(XmlUtils::ParseInt(id), 40) << kvocore::utility::UTF16ToUTF8(name);
        }
        const Text uid = Attr(e, u"ObjectUID");
        if (!uid.empty()) {
            // One look-up serves both ObjectID and ObjectUID. A UID made only of digits could be
            // taken for an object's number.
            EXPECT_NE(uid.find_first_not_of(u"0123456789"), Text::npos) << "ObjectUID must not be numeric";
        }
    }

    // The root project item and its two empty lists.
    auto& item = doc.GetRootProjectItem();
    EXPECT_EQ(item.item, XmlUtils::FindChild(root, u"RootProjectItem"));
    // The root item needs at least one of the two identifiers; either will do.
    EXPECT_FALSE(Attr(item.item, u"ObjectUID").empty() && Attr(item.item, u"ObjectID").empty());
    EXPECT_EQ(XmlUtils::CountChildElements(item.items), 0u);
    EXPECT_EQ(XmlUtils::CountChildElements(item.children), 0u);

    // Settings: the elements that the settings step rewrites, and nothing it appends.
    bool audioObject = false, videoObject = false;
    for (XmlUtils::Element* e = root->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        if (XmlUtils::HasName(e, u"AudioSettings")) {
            audioObject = true;
            EXPECT_EQ(Attr(e, u"ClassID"), u"6baf5521-b132-4634-840e-13cec5bc86a4");
            EXPECT_EQ(Attr(e, u"Version"), u"6");
            EXPECT_NE(XmlUtils::FindChild(e, u"FrameRate"), nullptr);
        } else if (XmlUtils::HasName(e, u"VideoSettings")) {
            videoObject = true;
            EXPECT_EQ(Attr(e, u"ClassID"), u"58474264-30c4-43a2-bba5-dc0812df8a3a");
            EXPECT_EQ(Attr(e, u"Version"), u"6");
            for (const char16_t* child : {u"FrameRate", u"FrameSize", u"PixelAspectRatio"})
                EXPECT_NE(XmlUtils::FindChild(e, child), nullptr);
        }
    }
    EXPECT_TRUE(audioObject);
    EXPECT_TRUE(videoObject);

    XmlUtils::Element* compile = XmlUtils::FindChild(root, u"VideoCompileSettings");
    XmlUtils::Element* settings = XmlUtils::FindChild(root, u"ProjectSettings");
    ASSERT_NE(compile, nullptr);
    ASSERT_NE(settings, nullptr);
    // These two elements are appended by the settings step, so a copy in the template would leave
    // the project with two.
    EXPECT_EQ(XmlUtils::FindChild(compile, u"VideoFieldType"), nullptr);
    EXPECT_EQ(XmlUtils::FindChild(settings, u"EditingModeID"), nullptr);

    // The export reads the project's video settings through ProjectSettings/VideoSettings.
    Text ref;
    // The reference is followed to its target instead of looking for the element by name, since an
    // ObjectRef that leads nowhere would otherwise go unnoticed.
    XmlUtils::GetAttribute(XmlUtils::FindChild(settings, u"VideoSettings"), u"ObjectRef", ref);
    XmlUtils::Element* target = doc.FindObjectElement(ref);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Text(target->getNodeName()), u"VideoSettings");

    // The second "Project" child carries the sequence counter.
    int projects = 0;
    for (XmlUtils::Element* e : RootChildren(doc)) {
        // The counter moves only for elements named "Project", because the right side of the || is
        // skipped when the name matches nothing else. The body therefore runs once, at the second
        // of them.
        if (Text(e->getNodeName()) != u"Project" || ++projects != 2)
            continue;
        Text next;
        XmlUtils::GetChildText(e, u"NextSequenceID", next);
        EXPECT_EQ(next, u"1");
    }
    // Without this check a template with a single "Project" would pass, as the loop would never
    // reach the comparison.
    EXPECT_GE(projects, 2);
}

// An id is given when it is first asked for, not when the element is written. The second object is
// asked first and gets 41; the first gets 42 while being written. Since it is written earlier, 42
// stands before 41 in the document.
TEST(ProjectDocument, NumbersObjectsFrom41InTheOrderOfFirstUse)
{
    {
        ProjectDocument doc(SourceModulePath());
        ValueObject first(doc), second(doc);
        const Text secondID = second.GetObjectID(); // referred to before either is written
        first.Write(u"First");
        second.Write(u"Second");
        EXPECT_EQ(secondID, u"41");
        EXPECT_EQ(first.GetObjectID(), u"42");
        const auto children = RootChildren(doc);
        EXPECT_EQ(Attr(children[children.size() - 2], u"ObjectID"), u"42");
        EXPECT_EQ(Attr(children.back(), u"ObjectID"), u"41");
        EXPECT_EQ(Attr(children.back(), u"ClassID"), u"00000000-0000-0000-0000-000000000001");
        EXPECT_EQ(Attr(children.back(), u"Version"), u"1");
        // Only 41 and 42 have been used: asking an object for its id again does not take a new
        // number.
        EXPECT_EQ(doc.NextObjectID(), u"43");
    }
    // A second document starts again at 41.
    ProjectDocument again(SourceModulePath());
    EXPECT_EQ(again.NextObjectID(), u"41");
    // The first call hands out 1, and GetSequenceNumber then repeats that number without moving
    // on.
    EXPECT_EQ(again.NextSequenceNumber(), 1);
    EXPECT_EQ(again.GetSequenceNumber(), 1);
}

TEST(ProjectDocument, FindsObjectsWrittenBeforeAndAfterTheFirstLookUp)
{
    ProjectDocument doc(SourceModulePath());
    // The index is made on demand. The first object is written while there is none, so its header
    // has nothing to enter it in and the later scan must pick it up.
    EXPECT_FALSE(doc.HasObjectIndex());
    ValueObject before(doc);
    XmlUtils::Element* beforeElement = before.Write(u"Before");

    EXPECT_EQ(doc.FindObjectElement(u""), nullptr);
    EXPECT_EQ(doc.FindObjectElement(before.GetObjectID()), beforeElement); // found by the scan
    EXPECT_TRUE(doc.HasObjectIndex());

    ValueObject after(doc);
    // The index exists by now and is not built again, so this element can be found only if writing
    // its header added it.
    XmlUtils::Element* afterElement = after.Write(u"After");
    EXPECT_EQ(doc.FindObjectElement(after.GetObjectID()), afterElement); // entered by its header
    // In the template, object 1 is the second element after the first "Project". The line below
    // looks up the root item by its UID through the same call.
    EXPECT_EQ(doc.FindObjectElement(u"1"), XmlUtils::FindChild(doc.GetRootElement(), u"Project")->getNextElementSibling()->getNextElementSibling());
    EXPECT_EQ(doc.FindObjectElement(u"6e5c1d47-8f0b-4a8e-9a51-3c2f7b9d0e11"), doc.GetRootProjectItem().item);
    EXPECT_EQ(doc.FindObjectElement(u"999"), nullptr);
}

TEST(ProjectDocument, EachDocumentKeepsItsOwnObjectIndex)
{
    ProjectDocument first(SourceModulePath());
    ProjectDocument second(SourceModulePath());
    // Both indexes are built before anything is written. If they were shared, the second object
    // would replace the first under the same id, 41.
    ASSERT_NE(first.FindObjectElement(u"1"), nullptr);
    ASSERT_NE(second.FindObjectElement(u"1"), nullptr);
    ValueObject inFirst(first);
    XmlUtils::Element* firstElement = inFirst.Write(u"First");
    ValueObject inSecond(second);
    XmlUtils::Element* secondElement = inSecond.Write(u"Second");
    // Both got the same id; each document finds its own element.
    ASSERT_EQ(inFirst.GetObjectID(), inSecond.GetObjectID());
    EXPECT_EQ(first.FindObjectElement(inFirst.GetObjectID()), firstElement);
    EXPECT_EQ(second.FindObjectElement(inSecond.GetObjectID()), secondElement);
}

TEST(ProjectDocument, RootProjectItemListsEachItemTwice)
{
    ProjectDocument doc(SourceModulePath());
    // The ids are listed as given: no object with either number has been written in this document.
    doc.AddItem(u"41");
    doc.AddItem(u"50");
    auto& item = doc.GetRootProjectItem();
    std::vector<Text> items, children;
    XmlUtils::CollectReferences(item.items, items);
    XmlUtils::CollectReferences(item.children, children);
    EXPECT_EQ(items, (std::vector<Text>{u"41", u"50"}));
    EXPECT_EQ(children, items);
    // Index counts from 0, so the second entry carries 1.
    EXPECT_EQ(Attr(item.items->getLastElementChild(), u"Index"), u"1");
    EXPECT_EQ(Text(item.items->getLastElementChild()->getNodeName()), u"Item");
    EXPECT_EQ(Text(item.children->getLastElementChild()->getNodeName()), u"Child");
}

TEST(ProjectDocument, TemplatePathIsBesideTheModule)
{
    // The file name is replaced and the directory kept. A path without a slash, as in the next
    // line, is taken as the directory itself.
    EXPECT_EQ(ProjectDocument::TemplatePathForModule(u"/opt/lib/libTessaronAAF.so"), u"/opt/lib/tessaron_template.xml");
    EXPECT_EQ(ProjectDocument::TemplatePathForModule(u"modules"), u"modules/tessaron_template.xml");
}

TEST(ProjectDocument, RefusesABrokenTemplate)
{
    const auto dir = ImportTest::MakeTempDir("template");
    struct Case {
        const char* name;
        const char* xml; // null: no template at all
    } cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"malformed", "<Root><RootProjectItem></Root>"},
        {"no root item", "<Root><Project/></Root>"},
        {"no items", "<Root><RootProjectItem><ProjectItemContainer/><ProjectItem><Node><Children/></Node></ProjectItem></RootProjectItem></Root>"},
        {"no children", "<Root><RootProjectItem><ProjectItemContainer><Items/></ProjectItemContainer><ProjectItem><Node/></ProjectItem></RootProjectItem></Root>"},
    };
    // The cases fail at different depths: no file, no XML, unbalanced tags, no root item, then a
    // root item lacking one of its lists. In the last two the other list is present, so each list
    // is shown to be required by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the template of the case before, so a case with null XML has no file wherever it
        // stands in the table. Removing a file that is not there is not an error.
        std::filesystem::remove(dir / "tessaron_template.xml");
        // The stream is a temporary that closes at the end of its statement, so the whole template
        // is on disk before the document reads it.
        if (c.xml)
            std::ofstream(dir / "tessaron_template.xml") << c.xml;
        // No module.so is ever created; only its directory matters for finding the template.
        EXPECT_THROW(ProjectDocument doc(U16((dir / "module.so").string())), std::runtime_error);
    }
    std::filesystem::remove_all(dir);
}
