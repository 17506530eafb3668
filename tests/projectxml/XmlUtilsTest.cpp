/*
 * Exercises the XML helpers on small documents kept in a temporary directory, covering reading,
 * building, writing and indexing. The fixture turns literal text into a file, parses it and keeps
 * the resulting document, so tests work on plain element pointers that live as long as the test
 * object. Tests that check output go the other way: they append to a tree, write it with
 * WriteFile, then look at the raw bytes or parse the file again. The expected values spell out the
 * helpers' contracts, above all what happens to the caller's variable when a child is missing,
 * empty or unreadable.
 */
#include "ProjectXml/XmlUtils.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "support/ImportTestSupport.h"

using XmlUtils::Text;

namespace {

class XmlUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { dir = ImportTest::MakeTempDir("xmlutils"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns a pointer the fixture owns, so callers must not delete it. A failed parse only
    // records a test failure and goes on, so the result can be null; a test that wants to stop
    // there has to assert it.
    XmlUtils::Document* Parse(const std::string& xml)
    {
        const auto path = dir / "in.xml";
        // The unnamed stream is destroyed at the semicolon, which flushes and closes the file
        // before ParseFile opens it. A named stream could still hold the text in its buffer.
        std::ofstream(path) << xml;
        std::unique_ptr<XmlUtils::Document> doc;
        EXPECT_TRUE(XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(path.string()), doc));
        documents.push_back(std::move(doc));
        return documents.back().get();
    }
    // Holds owners and not the documents themselves: when the vector grows only the owners move,
    // so pointers from earlier Parse calls stay valid.
    std::vector<std::unique_ptr<XmlUtils::Document>> documents;
    std::filesystem::path dir;
};


// Copies the value into a Text so that EXPECT_EQ compares characters; two raw char16_t pointers
// would be compared by address.
Text Attr(XmlUtils::Element* e, const char16_t* name) { return XmlUtils::ToText(e->getAttribute(name)); }

} // namespace

// On failure ParseFile must return false and leave the caller's document pointer as it was.
TEST_F(XmlUtilsTest, ParseFileFailsCleanlyOnBadInput)
{
    struct Case {
        const char* name;
        const char* content; // null: no file at all
    } cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"malformed", "<Root><A></Root>"},
        {"text", "just some text"},
        {"truncated", "<Root><A>1</A>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".xml");
        // An empty string is not null, so the "empty" case creates a file of zero bytes while
        // "missing" creates none.
        if (c.content)
            std::ofstream(path) << c.content;
        // Starts with a real document, because from a null pointer a reset on failure could not be
        // told from no change.
        auto doc = std::make_unique<XmlUtils::Document>();
        const XmlUtils::Document* before = doc.get();
        EXPECT_FALSE(XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(path.string()), doc));
        EXPECT_EQ(doc.get(), before);
    }
}

// Two outcomes must stay apart: a child whose text does not convert stores 0, while a child that
// is absent or has no text of its own leaves the number alone.
TEST_F(XmlUtilsTest, ChildValuesReadAsTheStreamReadsThem)
{
    XmlUtils::Document* doc = Parse("<Root><N>12abc</N><Bad>abc</Bad><T>true</T><One>1</One>"
                             "<F>2.5</F><Big>9000000000</Big><Empty></Empty><Nested><X>1</X></Nested>"
                             "<N>99</N></Root>");
    ASSERT_NE(doc, nullptr);
    XmlUtils::Element* root = doc->getDocumentElement();

    int32_t i = 7;
    XmlUtils::GetChildInt(root, u"N", i);
    EXPECT_EQ(i, 12); // first child of that name, leading digits
    // The child has text, so it counts as present and the 12 from the read before is overwritten
    // with 0.
    XmlUtils::GetChildInt(root, u"Bad", i);
    EXPECT_EQ(i, 0);
    // Back to a non-zero value, since a leftover 0 would look the same as a 0 written by a failed
    // read.
    i = 7;
    XmlUtils::GetChildInt(root, u"Missing", i);
    EXPECT_EQ(i, 7);
    XmlUtils::GetChildInt(root, u"Empty", i); // no text node: missing
    EXPECT_EQ(i, 7);
    XmlUtils::GetChildInt(root, u"Nested", i); // first child is an element: missing
    EXPECT_EQ(i, 7);
    // 9000000000 is above the int32_t limit of 2147483647. The variable still holds 7 here, so the
    // 0 expected next must have been written by this call.
    XmlUtils::GetChildInt(root, u"Big", i); // does not fit 32 bits: the read fails
    EXPECT_EQ(i, 0);

    int64_t big = 0;
    XmlUtils::GetChildInt64(root, u"Big", big);
    EXPECT_EQ(big, 9000000000LL);

    bool b = false;
    XmlUtils::GetChildBool(root, u"T", b);
    EXPECT_TRUE(b);
    // Only the word counts as true, not the digit. The variable is true on entry, so the false
    // expected next shows that the call stored a value.
    XmlUtils::GetChildBool(root, u"One", b);
    EXPECT_FALSE(b);
    // Starts as true because this getter, unlike GetChildInt, does write on a missing child:
    // absence means false.
    bool isTrue = true;
    XmlUtils::GetChildIsTrue(root, u"Missing", isTrue);
    EXPECT_FALSE(isTrue);
    XmlUtils::GetChildIsTrue(root, u"T", isTrue);
    EXPECT_TRUE(isTrue);

    float f = 0;
    XmlUtils::GetChildFloat(root, u"F", f);
    EXPECT_FLOAT_EQ(f, 2.5f);

    // Text follows the opposite rule to numbers: a missing child empties the target, so an old
    // value cannot linger.
    Text t = u"old";
    XmlUtils::GetChildText(root, u"Missing", t);
    EXPECT_EQ(t, u"");
    XmlUtils::GetChildText(root, u"N", t);
    EXPECT_EQ(t, u"12abc");

    // Attributes behave like numbers here: an absent one, or a null element, keeps what the caller
    // had. That allows a default to be set before the call.
    Text attr = u"kept";
    XmlUtils::GetAttribute(root, u"None", attr);
    EXPECT_EQ(attr, u"kept");
    XmlUtils::GetAttribute(nullptr, u"None", attr);
    EXPECT_EQ(attr, u"kept");
}

// The capacity counts the terminating zero. With 4, "abcdefgh" is cut to "abc" plus the zero in
// buf[3], and buf[4] must be untouched; with 8, seven letters fit.
TEST_F(XmlUtilsTest, TextToBufferNeverWritesBeyondItsCapacity)
{
    XmlUtils::Document* doc = Parse("<Root><Name>abcdefgh</Name></Root>");
    XmlUtils::Element* root = doc->getDocumentElement();
    char16_t buf[8];
    // The filler makes a write past the given capacity visible.
    std::fill(std::begin(buf), std::end(buf), u'#');
    XmlUtils::GetChildTextToBuffer(root, u"Name", buf, 4);
    EXPECT_EQ(Text(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');
    XmlUtils::GetChildTextToBuffer(root, u"Name", buf, 8);
    EXPECT_EQ(Text(buf), u"abcdefg");
    XmlUtils::GetChildTextToBuffer(root, u"Missing", buf, 8);
    EXPECT_EQ(Text(buf), u"");
    // The call before left a zero here, so the mark is set again to show that a capacity of 0
    // writes nothing, not even the terminator.
    buf[0] = u'#';
    XmlUtils::GetChildTextToBuffer(root, u"Name", buf, 0);
    EXPECT_EQ(buf[0], u'#');
}

// Index is the count of sibling elements in front, whatever their names: Value takes place 0, so
// Item gets 1 and Other gets 2.
TEST_F(XmlUtilsTest, ReferencesAreNumberedByTheElementsBeforeThem)
{
    XmlUtils::Document* doc = Parse("<Root/>");
    XmlUtils::Element* root = doc->getDocumentElement();
    XmlUtils::Element* list = XmlUtils::AppendVersionedChild(root, u"Items", u"1");
    EXPECT_EQ(Attr(list, u"Version"), u"1");
    XmlUtils::AppendChild(list, u"Value", u"5");
    XmlUtils::Element* a = XmlUtils::AppendReference(list, u"Item", u"41");
    XmlUtils::Element* b = XmlUtils::AppendReference(list, u"Other", u"42");
    EXPECT_EQ(Attr(a, u"Index"), u"1");
    EXPECT_EQ(Attr(b, u"Index"), u"2");
    EXPECT_EQ(Attr(b, u"ObjectRef"), u"42");

    XmlUtils::Element* m = XmlUtils::AppendVersionedChild(list, u"Marker", u"1");
    // The marker is already in the list at this point and must not count itself: Value, Item and
    // Other precede it, giving 3 and not 4.
    XmlUtils::SetIndexAttribute(list, m);
    EXPECT_EQ(Attr(m, u"Index"), u"3");
    EXPECT_EQ(XmlUtils::CountChildElements(list), 4u);
    EXPECT_EQ(XmlUtils::CountChildElements(nullptr), 0u);
    EXPECT_EQ(XmlUtils::AppendChild(nullptr, u"X"), nullptr);
}

// Each child yields one entry in document order. The third has neither attribute and still adds an
// empty text, so positions in refs keep matching positions in the list.
TEST_F(XmlUtilsTest, CollectReferencesTakesObjectRefThenObjectURef)
{
    XmlUtils::Document* doc = Parse("<Root><L><E ObjectURef='u-1'/><E ObjectRef='7'/><E/><E ObjectURef='u-2'/></L></Root>");
    std::vector<Text> refs;
    XmlUtils::CollectReferences(XmlUtils::FindChild(doc->getDocumentElement(), u"L"), refs);
    EXPECT_EQ(refs, (std::vector<Text>{u"u-1", u"7", u"", u"u-2"}));
}

// AppendChild with an empty value gives the same short tag as with no value; AppendChildText is
// the call that yields an open and close pair.
TEST_F(XmlUtilsTest, EmptyTextAndNoTextSerialiseDifferently)
{
    XmlUtils::Document* doc = Parse("<Root/>");
    XmlUtils::Element* root = doc->getDocumentElement();
    XmlUtils::AppendChild(root, u"NoText");
    XmlUtils::AppendChild(root, u"AlsoNoText", u"");
    XmlUtils::AppendChildText(root, u"EmptyText", u"");
    const auto out = dir / "out.xml";
    ASSERT_TRUE(XmlUtils::WriteFile(doc, kvocore::utility::UTF8ToUTF16(out.string())));
    const std::string xml = ImportTest::ReadFile(out);
    EXPECT_NE(xml.find("<NoText/>"), std::string::npos);
    EXPECT_NE(xml.find("<AlsoNoText/>"), std::string::npos);
    EXPECT_NE(xml.find("<EmptyText></EmptyText>"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so nothing may precede
    // the XML declaration.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("UTF-8"), std::string::npos);
}

// One replacement character stands for each bad UTF-16 unit, so the text keeps its length in
// units. The check goes through a written file and a second parse.
TEST_F(XmlUtilsTest, TextXmlCannotCarryBecomesReplacementCharacter)
{
    XmlUtils::Document* doc = Parse("<Root/>");
    XmlUtils::Element* root = doc->getDocumentElement();
    Text bad = u"a";
    bad.push_back(0x01);
    bad.push_back(0xD800); // lone high surrogate
    // The letter also keeps the two surrogates apart; side by side, 0xD800 and 0xDC00 would form a
    // valid pair.
    bad += u"b";
    bad.push_back(0xDC00); // lone low surrogate
    bad.push_back(0xFFFE);
    // These must survive: tab and newline are legal in XML although other control characters are
    // not, and the last character is a proper surrogate pair.
    bad += u"\t\n\u00E9\U0001F3AC";
    XmlUtils::AppendChild(root, u"Name", bad);
    const auto out = dir / "names.xml";
    ASSERT_TRUE(XmlUtils::WriteFile(doc, kvocore::utility::UTF8ToUTF16(out.string())));

    std::unique_ptr<XmlUtils::Document> back;
    ASSERT_TRUE(XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(out.string()), back));
    Text read;
    XmlUtils::GetChildText(back->getDocumentElement(), u"Name", read);
    EXPECT_EQ(read, Text(u"a\uFFFD\uFFFDb\uFFFD\uFFFD\t\n\u00E9\U0001F3AC"));
}

TEST_F(XmlUtilsTest, WriteFileReplacesAnExistingFileAndFailsOnABadPath)
{
    XmlUtils::Document* doc = Parse("<Root><A>1</A></Root>");
    const auto out = dir / "replace.xml";
    // Much longer than the new document, so a write that did not truncate the file would leave a
    // tail of x behind.
    std::ofstream(out) << std::string(100000, 'x');
    ASSERT_TRUE(XmlUtils::WriteFile(doc, kvocore::utility::UTF8ToUTF16(out.string())));
    EXPECT_EQ(ImportTest::ReadFile(out).find("xxxx"), std::string::npos);

    // The parent directories do not exist, and WriteFile must fail without leaving a file there.
    const auto bad = dir / "no" / "such" / "dir" / "out.xml";
    EXPECT_FALSE(XmlUtils::WriteFile(doc, kvocore::utility::UTF8ToUTF16(bad.string())));
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_FALSE(XmlUtils::WriteFile(nullptr, kvocore::utility::UTF8ToUTF16(out.string())));
}

TEST_F(XmlUtilsTest, ReplaceChildTextKeepsThePlace)
{
    XmlUtils::Document* doc = Parse("<Root><A>1</A><B>2</B><C>3</C></Root>");
    XmlUtils::Element* root = doc->getDocumentElement();
    ASSERT_NE(XmlUtils::ReplaceChildText(root, u"B", u"20"), nullptr);
    EXPECT_EQ(XmlUtils::ReplaceChildText(root, u"Missing", u"x"), nullptr);
    std::vector<Text> names;
    // The walk checks two things: B is still between A and C, and the failed replacement did not
    // add a child named Missing.
    for (XmlUtils::Element* e = root->getFirstElementChild(); e; e = e->getNextElementSibling())
        names.push_back(e->getNodeName());
    EXPECT_EQ(names, (std::vector<Text>{u"A", u"B", u"C"}));
    Text b;
    XmlUtils::GetChildText(root, u"B", b);
    EXPECT_EQ(b, u"20");
}

// Numbering must stay right when references are mixed with other children and a replacement. The
// first forty entries get 1 to 40, Tail and Other fill 41 and 42, and the last five get 43 to 47.
TEST_F(XmlUtilsTest, LongListsKeepCountingRightAcrossReplacements)
{
    XmlUtils::Document* doc = Parse("<Root/>");
    XmlUtils::Element* list = XmlUtils::AppendChild(doc->getDocumentElement(), u"List");
    XmlUtils::AppendChild(list, u"Value", u"0");
    for (int i = 0; i < 40; ++i)
        XmlUtils::AppendReference(list, u"Entry", u"1");
    XmlUtils::AppendChild(list, u"Tail", u"0");
    XmlUtils::ReplaceChildText(list, u"Tail", u"1"); // the last child changes in place
    XmlUtils::AppendChild(list, u"Other");           // a child that is no entry
    for (int i = 0; i < 5; ++i)
        XmlUtils::AppendReference(list, u"Entry", u"1");
    int position = 0;
    // The position advances for every element, with or without an Index, because plain children
    // take up numbers too. It ends at 1 + 40 + 1 + 1 + 5 = 48.
    for (XmlUtils::Element* e = list->getFirstElementChild(); e; e = e->getNextElementSibling(), ++position)
        if (e->hasAttribute(u"Index")) {
            EXPECT_EQ(Attr(e, u"Index"), kvocore::utility::AsciiToUTF16(std::to_string(position)));
        }
    EXPECT_EQ(position, 48);
}

TEST_F(XmlUtilsTest, ObjectIndexFindsEveryKindOfIdAndKeepsTheFirstEntry)
{
    XmlUtils::Document* doc = Parse("<Root/>");
    XmlUtils::Element* root = doc->getDocumentElement();
    XmlUtils::ObjectIndex index;
    EXPECT_TRUE(index.empty());
    // Dense numbers, numbers that are texts of their own, sparse numbers and other texts.
    const std::vector<Text> ids = {u"41", u"42", u"0", u"007", u"7", u"-1", u"999999999", u"4294967296",
                                   u"6e5c1d47-8f0b-4a8e-9a51-3c2f7b9d0e11", u"12a", u""};
    // Runs parallel to ids: elements[i] is what Find must return for ids[i].
    std::vector<XmlUtils::Element*> elements;
    for (const Text& id : ids) {
        elements.push_back(XmlUtils::AppendChild(root, u"Obj"));
        EXPECT_TRUE(index.Insert(id, elements.back()));
    }
    // Starts at 43 because 41 and 42 are already in, and a repeated key would make Insert return
    // false. Up to 4999 that adds 4957 keys.
    for (int n = 43; n < 5000; ++n) // the table grows past its first size
        EXPECT_TRUE(index.Insert(kvocore::utility::AsciiToUTF16(std::to_string(n)), root));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kvocore::utility::UTF16ToUTF8(ids[i]));
        EXPECT_EQ(index.Find(ids[i]), elements[i]);
        // Offers a different element under a known key, so the Find that follows would expose an
        // overwrite. As "007" and "7" are both in ids, this also shows they are separate keys.
        EXPECT_FALSE(index.Insert(ids[i], root)); // an entry already there is kept
        EXPECT_EQ(index.Find(ids[i]), elements[i]);
    }
    EXPECT_EQ(index.Find(u"4999"), root);
    // 40 and 5000 lie just outside the unbroken run 41 to 4999, where an error at either end of
    // the range would show.
    for (const char16_t* absent : {u"40", u"5000", u"08", u"1000000", u"x"})
        EXPECT_EQ(index.Find(absent), nullptr);
    EXPECT_EQ(index.size(), ids.size() + 4957);
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.Find(u"41"), nullptr);
}
