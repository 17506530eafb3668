// The project tree and its serializer: layout and escaping as the host's XML library writes them,
// attribute order, node links across chunks, deep trees, and failed writes.
#include "ProjectXml/XmlTree.h"

#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectXml/XmlQuickScan.h"
#include "ProjectXml/XmlUtils.h"
#include "support/ImportTestSupport.h"

using XmlUtils::Document;
using XmlUtils::Element;
using XmlUtils::Node;
using XmlUtils::Text;
using XmlUtils::TextView;

namespace {

class StringSink final : public XmlUtils::ByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        out.append(data, size);
        return true;
    }
    std::string out;
};

std::string Serialized(const Document& doc)
{
    StringSink sink;
    EXPECT_TRUE(doc.Serialize(sink));
    return sink.out;
}

std::unique_ptr<Document> Parsed(const std::string& xml)
{
    std::unique_ptr<Document> doc;
    EXPECT_TRUE(XmlUtils::ParseBuffer(xml, doc)) << xml;
    return doc;
}

constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";

} // namespace

// Names are looked up by the caller's characters again and again: an answer holds for its own
// document only, a missing name is found once an element brings it, and a buffer whose
// characters changed is looked up afresh.
TEST(XmlTree, NameLookUpsFollowTheirDocument)
{
    const TextView second = u"Second";
    for (int round = 0; round < 2; ++round) {
        auto doc = Parsed("<Root><First>1</First><Second>2</Second></Root>");
        Element* root = doc->getDocumentElement();
        ASSERT_NE(root->findChildElement(second), nullptr);
        EXPECT_EQ(root->findChildElement(u"Third"), nullptr);
        root->appendChild(doc->createElement(u"Third"));
        EXPECT_NE(root->findChildElement(u"Third"), nullptr);
        auto other = Parsed("<Root><Second>2</Second></Root>");
        EXPECT_EQ(other->getDocumentElement()->findChildElement(second), other->getDocumentElement()->getFirstChild());
        EXPECT_EQ(other->getDocumentElement()->findChildElement(u"First"), nullptr);
    }
    Text buffer = u"First";
    auto doc = Parsed("<Root><First>1</First><Fifth>5</Fifth></Root>");
    const Element* root = doc->getDocumentElement();
    const Element* first = root->findChildElement(buffer);
    ASSERT_NE(first, nullptr);
    buffer[2] = u'f', buffer[3] = u't', buffer[4] = u'h';
    EXPECT_EQ(root->findChildElement(buffer), first->getNextElementSibling());
    buffer = u"Sixth";
    EXPECT_EQ(root->findChildElement(buffer), nullptr);
    buffer = u"Fifth";
    EXPECT_NE(root->findChildElement(buffer), nullptr);
}

// Each input is parsed, changed by the steps ("e:NAME" appends an element to the root, "t:TEXT"
// appends a text to the root's last element) and written; the expected texts are what the
// host's XML library writes for the same documents.
TEST(XmlTree, SerializesInTheLayoutOfTheXmlLibrary)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> steps;
        const char* expected; // after the declaration
    } cases[] = {
        {"template whitespace, appended at the end", "<R>\n  <A/>\n  <B>x</B>\n</R>", {"e:C", "t:hi", "e:D"},
         "\n<R>\n  <A/>\n  <B>x</B>\n  <C>hi</C>\n\n  <D/>\n\n</R>\n"},
        {"no whitespace", "<R><A><B><C/></B><D>x</D></A></R>", {},
         "\n<R>\n\n  <A>\n    <B>\n      <C/>\n    </B>\n    <D>x</D>\n  </A>\n\n</R>\n"},
        {"whitespace texts shift the indent", "<R>\n  <A/>  \n\n  <B/>\n</R>", {},
         "\n<R>\n  <A/>  \n\n  <B/>\n</R>\n"},
        {"whitespace-only values", "<R><A> </A><B>\n</B><C> x </C><D>a\nb</D></R>", {},
         "\n<R>\n\n  <A> </A>\n\n  <B>\n</B>  <C> x </C>\n\n  <D>a\nb</D>\n\n</R>\n"},
        {"end tag after a whitespace text", "<R><A>\n<B/>\n</A>\n</R>", {},
         "\n<R>\n\n  <A>\n    <B/>\n</A>\n\n</R>\n"},
        {"more spaces than levels", "<R><A><B>\n   </B><C/></A></R>", {},
         "\n<R>\n\n  <A>\n    <B>\n   </B><C/>\n  </A>\n\n</R>\n"},
        {"trailing lines inside", "<R><A><B/>\n  \n</A><C/></R>", {},
         "\n<R>\n\n  <A>\n    <B/>\n  \n  </A>\n\n  <C/>\n\n</R>\n"},
        {"text beside elements", "<R><A/>x<B/></R>", {}, "\n<R>\n\n  <A/>x\n\n  <B/>\n\n</R>\n"},
        {"root alone", "<R/>", {}, "\n<R/>\n"},
        {"root text", "<R>x</R>", {}, "\n<R>x</R>\n"},
        {"escapes", "<R a=\"&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13;x\"><A>&amp;&lt;&gt;&quot;&apos;&#9;&#13;]]&gt;</A></R>", {},
         "\n<R a=\"&amp;&lt;>&quot;'&#x9;&#xA;&#xD;x\">\n\n  <A>&amp;&lt;&gt;\"'\t&#xD;]]&gt;</A>\n\n</R>\n"},
        {"attribute order", "<R b=\"1\" a=\"2\" B=\"3\" _=\"4\" ab=\"x\" Ab=\"y\" Version=\"1\" ObjectID=\"41\" ClassID=\"c\"/>", {},
         "\n<R Ab=\"y\" B=\"3\" ClassID=\"c\" ObjectID=\"41\" Version=\"1\" _=\"4\" a=\"2\" ab=\"x\" b=\"1\"/>\n"},
        {"beyond ASCII", "<R n=\"&#xE9;&#x1F3AC;\"><A>&#x85;&#x2028;&#x10000;</A></R>", {},
         "\n<R n=\"\u00E9\U0001F3AC\">\n\n  <A>\u0085\u2028\U00010000</A>\n\n</R>\n"},
        {"numbers and their look-alikes", "<R a=\"0\" b=\"007\" c=\"-1\" d=\"999999999\" e=\"1000000000\" f=\"4294967296\"/>", {},
         "\n<R a=\"0\" b=\"007\" c=\"-1\" d=\"999999999\" e=\"1000000000\" f=\"4294967296\"/>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Parsed(c.input);
        ASSERT_TRUE(doc);
        Element* root = doc->getDocumentElement();
        for (const std::string& step : c.steps) {
            const Text arg = kvocore::utility::UTF8ToUTF16(step.substr(2));
            if (step[0] == 'e')
                root->appendChild(doc->createElement(arg));
            else
                root->getLastElementChild()->appendChild(doc->createTextNode(arg));
        }
        EXPECT_EQ(Serialized(*doc), std::string(kDecl) + c.expected);
    }
}

// Every character with a reference, at every place of texts and values around the serializer's
// 16-byte steps, in names of every length around its short-copy limit and in a text larger than
// its buffer, against escaping written out character by character.
TEST(XmlTree, EscapesAtEveryPlaceAndLongPiecesComeOutWhole)
{
    auto escaped = [](const std::string& text, bool attribute) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '\r': out += "&#xD;"; break;
            case '>': out += attribute ? ">" : "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\t': out += attribute ? "&#x9;" : "\t"; break;
            case '\n': out += attribute ? "&#xA;" : "\n"; break;
            default: out += c;
            }
        }
        return out;
    };
    const std::string specials = "&<>\"\r\t\n";
    Document doc;
    Element* root = doc.createElement(u"R");
    ASSERT_TRUE(doc.setDocumentElement(root));
    std::string expected = std::string(kDecl) + "\n<R>";
    for (size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 40u}) {
        for (size_t at = 0; at < length; ++at) {
            for (char special : specials) {
                std::string text(length, 'x');
                text[at] = special;
                text[length - 1 - at] = special; // a second one, or the same place
                Element* e = doc.createElement(u"E");
                e->setAttribute(u"a", kvocore::utility::UTF8ToUTF16(text));
                // A text that is not only whitespace, so that the layout does not depend on it.
                e->appendChild(doc.createTextNode(kvocore::utility::UTF8ToUTF16("y" + text)));
                root->appendChild(e);
                expected += "\n\n  <E a=\"" + escaped(text, true) + "\">" + escaped("y" + text, false) + "</E>";
            }
        }
    }
    for (size_t length : {28u, 29u, 30u, 31u, 32u, 33u, 200u}) {
        const std::string name = "N" + std::string(length - 1, 'n');
        Element* e = doc.createElement(kvocore::utility::UTF8ToUTF16(name));
        e->setAttribute(kvocore::utility::UTF8ToUTF16(name), u"1");
        e->appendChild(doc.createElement(kvocore::utility::UTF8ToUTF16(name)));
        root->appendChild(e);
        expected += "\n\n  <" + name + " " + name + "=\"1\">\n    <" + name + "/>\n  </" + name + ">";
    }
    std::string large(600000, 'z');
    for (size_t i = 0; i < large.size(); i += 70001)
        large[i] = '&';
    Element* big = doc.createElement(u"Big");
    big->appendChild(doc.createTextNode(kvocore::utility::UTF8ToUTF16(large)));
    root->appendChild(big);
    expected += "\n\n  <Big>" + escaped(large, false) + "</Big>\n\n</R>\n";
    for (unsigned threads : {1u, 4u}) {
        StringSink sink;
        ASSERT_TRUE(doc.Serialize(sink, threads));
        EXPECT_TRUE(sink.out == expected) << threads << " threads";
    }
}

TEST(XmlTree, BuiltTreesEscapeAndOrderAsParsedOnes)
{
    Document doc;
    Element* root = doc.createElement(u"Root");
    ASSERT_TRUE(doc.setDocumentElement(root));
    EXPECT_FALSE(doc.setDocumentElement(doc.createElement(u"Second")));

    Element* e = doc.createElement(u"Obj");
    root->appendChild(e);
    e->setAttribute(u"Version", u"1");
    e->setAttribute(u"ObjectID", u"41");
    e->setAttribute(u"ClassID", u"x\"<&>\r\n\t");
    e->setAttribute(u"Version", u"2"); // replaced in its place
    EXPECT_EQ(e->getAttribute(u"Version"), u"2");
    EXPECT_TRUE(e->hasAttribute(u"ObjectID"));
    EXPECT_FALSE(e->hasAttribute(u"Missing"));
    Text lone = u"a";
    lone.push_back(0xD800);
    e->appendChild(doc.createTextNode(lone + u"&<>\r\"'"));
    root->appendChild(doc.createElement(u"Empty"));
    Element* emptyText = doc.createElement(u"EmptyText");
    emptyText->appendChild(doc.createTextNode(u""));
    root->appendChild(emptyText);

    const std::string xml = Serialized(doc);
    EXPECT_EQ(xml, std::string(kDecl) +
                       "\n<Root>\n\n  <Obj ClassID=\"x&quot;&lt;&amp;>&#xD;&#xA;&#x9;\" ObjectID=\"41\" Version=\"2\">"
                       "a\uFFFD&amp;&lt;&gt;&#xD;\"'</Obj>\n\n  <Empty/>\n\n  <EmptyText></EmptyText>\n\n</Root>\n");

    // An independent parser reads back what was written.
    auto back = Parsed(xml);
    ASSERT_TRUE(back);
    Element* obj = back->getDocumentElement()->getFirstElementChild();
    EXPECT_EQ(obj->getAttribute(u"ClassID"), u"x\"<&>\r\n\t");
    EXPECT_EQ(obj->getFirstChild()->getNodeValue(), u"a\uFFFD&<>\r\"'");
    EXPECT_TRUE(e->removeAttribute(u"ClassID"));
    EXPECT_FALSE(e->removeAttribute(u"ClassID"));
    EXPECT_EQ(e->getAttribute(u"ClassID"), u"");
}

TEST(XmlTree, LinksHoldAcrossManyNodesAndRefuseMisuse)
{
    Document doc;
    Element* root = doc.createElement(u"Root");
    doc.setDocumentElement(root);
    // Enough nodes to fill several chunks.
    constexpr int kCount = 250000;
    std::vector<Element*> made;
    for (int i = 0; i < kCount; ++i) {
        Element* e = doc.createElement(i % 2 ? u"Odd" : u"Even");
        e->setAttribute(u"Index", kvocore::utility::AsciiToUTF16(std::to_string(i)));
        root->appendChild(e);
        made.push_back(e);
    }
    int i = 0;
    for (Element* e = root->getFirstElementChild(); e; e = e->getNextElementSibling(), ++i) {
        ASSERT_EQ(e, made[i]);
        ASSERT_EQ(e->getOwnerDocument(), &doc);
        ASSERT_EQ(XmlUtils::TextView(e->getNodeName()), i % 2 ? u"Odd" : u"Even");
    }
    EXPECT_EQ(i, kCount);
    EXPECT_EQ(made.back()->getAttribute(u"Index"), u"249999");
    EXPECT_EQ(root->getLastChild(), made.back());

    // A node is appended once; nodes of another document and text children are refused.
    EXPECT_EQ(root->appendChild(made[5]), nullptr);
    Document other;
    EXPECT_EQ(root->appendChild(other.createElement(u"Foreign")), nullptr);
    Node* text = doc.createTextNode(u"t");
    EXPECT_EQ(text->appendChild(doc.createElement(u"Child")), nullptr);
    EXPECT_EQ(text->getFirstChild(), nullptr);

    // Replacing and removing keep the first and last links right.
    Element* fresh = doc.createElement(u"Fresh");
    EXPECT_EQ(root->replaceChild(fresh, made.back()), made.back());
    EXPECT_EQ(root->getLastChild(), fresh);
    EXPECT_EQ(root->replaceChild(doc.createElement(u"X"), made.back()), nullptr); // no longer a child
    EXPECT_EQ(root->removeChild(made[0]), made[0]);
    EXPECT_EQ(root->getFirstChild(), made[1]);
    EXPECT_EQ(root->removeChild(fresh), fresh);
    EXPECT_EQ(root->getLastChild(), made[kCount - 2]);
    EXPECT_EQ(root->appendChild(made[0]), made[0]); // detached nodes may be appended again
    EXPECT_EQ(root->getLastChild(), made[0]);
}

// A deep tree is built, written and parsed on a thread with a small stack: none of it recurses.
TEST(XmlTree, DeepTreesNeedNoRecursion)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "stack use and speed of a thread-checking build are not what this measures";
#endif
    struct Run {
        bool written = false;
        bool parsed = false;
        int depthRead = 0;
        std::string tail;
        bool innermost = false;
    } run;
    auto body = [](void* arg) -> void* {
        auto& r = *static_cast<Run*>(arg);
        constexpr int kDepth = 3000;
        auto owned = std::make_unique<Document>(); // the document itself is large for a small stack
        Document& doc = *owned;
        Element* at = doc.createElement(u"L");
        doc.setDocumentElement(at);
        for (int i = 1; i < kDepth; ++i) {
            Element* child = doc.createElement(u"L");
            at->appendChild(child);
            at = child;
        }
        at->appendChild(doc.createTextNode(u"deep"));
        StringSink sink;
        r.written = doc.Serialize(sink);
        r.tail = sink.out.substr(sink.out.size() - 22);
        r.innermost = sink.out.find(std::string(2 * (kDepth - 1), ' ') + "<L>deep</L>\n") != std::string::npos;
        std::unique_ptr<Document> back;
        r.parsed = XmlUtils::ParseBuffer(sink.out, back);
        for (Element* e = r.parsed ? back->getDocumentElement() : nullptr; e; e = e->getFirstElementChild())
            ++r.depthRead;
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(run.written);
    EXPECT_TRUE(run.innermost);
    EXPECT_EQ(run.tail, "    </L>\n  </L>\n\n</L>\n");
    EXPECT_TRUE(run.parsed);
    EXPECT_EQ(run.depthRead, 3000);
}

// A large document is written in pieces by helper threads: the bytes are those of a single pass,
// with the layout state (line feeds of whitespace texts, lines spanned) carried across pieces,
// and a sink that fails part way ends the write with false.
TEST(XmlTree, PiecesWrittenByHelpersGiveTheSameBytes)
{
    Document doc;
    Element* root = doc.createElement(u"Root");
    doc.setDocumentElement(root);
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 6000; ++i) {
        switch (next() % 8) {
        case 0: root->appendChild(doc.createTextNode(u"\n    ")); break;
        case 1: root->appendChild(doc.createTextNode(u"  ")); break;
        case 2: root->appendChild(doc.createTextNode(u"a & <b>\r")); break;
        case 3: {
            Element* e = doc.createElement(u"Only");
            e->appendChild(doc.createTextNode(u"\n"));
            root->appendChild(e);
            break;
        }
        case 4: {
            Element* e = doc.createElement(u"Item");
            e->setAttribute(u"ObjectID", Text(u"1") + Text(1, char16_t(u'0' + i % 10)));
            e->setAttribute(u"Name", u"q\"t\"");
            root->appendChild(e);
            break;
        }
        default: {
            Element* e = doc.createElement(u"Clip");
            Element* inner = doc.createElement(u"Inner");
            inner->appendChild(doc.createTextNode(u"text"));
            e->appendChild(inner);
            if (next() % 2)
                e->appendChild(doc.createTextNode(u"\n  "));
            e->appendChild(doc.createElement(u"Empty"));
            root->appendChild(e);
            break;
        }
        }
    }
    StringSink single;
    ASSERT_TRUE(doc.Serialize(single, 1));
    EXPECT_TRUE(Parsed(single.out));
    for (unsigned threads : {2u, 3u, 8u}) {
        StringSink pieces;
        ASSERT_TRUE(doc.Serialize(pieces, threads));
        EXPECT_TRUE(pieces.out == single.out) << threads << " threads";
    }

    class FailingSink final : public XmlUtils::ByteSink {
    public:
        bool Write(const char*, size_t size) override { return (written += size) < 40000; }
        size_t written = 0;
    } failing;
    EXPECT_FALSE(doc.Serialize(failing, 4));
}

// A write that fails part way (the file size limit is reached) reports false and leaves no file.
TEST(XmlTree, FailedWriteRemovesThePartialFile)
{
    const auto dir = ImportTest::MakeTempDir("xmltree");
    const auto path = dir / "big.xml";
    Document doc;
    Element* root = doc.createElement(u"Root");
    doc.setDocumentElement(root);
    for (int i = 0; i < 100000; ++i)
        XmlUtils::AppendChildText(root, u"Value", u"some text to fill the file");

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = XmlUtils::WriteFile(&doc, kvocore::utility::UTF8ToUTF16(path.string()));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(XmlUtils::WriteFile(&doc, kvocore::utility::UTF8ToUTF16(path.string())));
    EXPECT_GT(std::filesystem::file_size(path), 64u * 1024u);
    std::filesystem::remove_all(dir);
}

// The quick scanner and Xerces agree on every document: the same tree where both accept, and
// the quick scanner leaves whatever it does not fully check (and every error) to Xerces.
TEST(XmlTree, QuickScannerAndXercesBuildTheSameTrees)
{
    struct Case {
        const char* name;
        std::string xml;
        bool quick; // the quick scanner takes it
    } cases[] = {
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R a=\"1\"/>\n", true},
        {"standalone", "<?xml version='1.0' standalone='no' ?><R/>", true},
        {"no declaration", "  \n<R><A x=\"b\" a=\"c\">t</A></R>", true},
        {"texts and entities", "<R>\n  <A>x &amp; y &lt;&gt; &quot;&apos; &#65;&#x42;&#x1F600;</A>\n  <B></B>\n</R>", true},
        {"attribute whitespace", "<R a=\"1\t2\n3\" b='&#9;&#10;&quot;' c=\"&lt;x&gt;\"/>", true},
        {"utf-8", "<R n=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xA9t\xC3\xA9 \xE2\x82\xAC ]] ]></R>", true},
        {"name characters", "<R:x a-b.c_d=\"\" _e:f=\"v\"><A1/></R:x>", true},
        {"nested and spaced", "<R ><A\n a = \"1\" ></A ><A/><A b=\"2\"/>tail</R >\n", true},
        {"bom", "\xEF\xBB\xBF<R>x</R>", false},
        {"doctype entity", "<!DOCTYPE R [<!ENTITY e \"v\">]><R>&e;</R>", false},
        {"comment", "<R><!-- c --><A/></R>", false},
        {"cdata", "<R><![CDATA[<x>]]></R>", false},
        {"processing instruction", "<R><?p x?></R>", false},
        {"carriage returns", "<R a=\"1\r\n2\">x\r\ny\r</R>", false},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>\xE9</R>", false},
        {"version 1.1", "<?xml version=\"1.1\"?><R/>", false},
        {"non-ascii name", "<R><\xC3\xA9/></R>", false},
        {"unknown entity", "<R>&nbsp;</R>", false},
        {"duplicate attribute", "<R a=\"1\" a=\"2\"/>", false},
        {"attributes run together", "<R a=\"1\"b=\"2\"/>", false},
        {"less-than in value", "<R a=\"<\"/>", false},
        {"bare ampersand", "<R>a & b</R>", false},
        {"cdata end in text", "<R>a ]]> b</R>", false},
        {"control character", std::string("<R>a\x01</R>"), false},
        {"nul", std::string("<R>a\0</R>", 8), false},
        {"char ref to nul", "<R>&#0;</R>", false},
        {"char ref to surrogate", "<R>&#xD800;</R>", false},
        {"noncharacter", "<R>\xEF\xBF\xBE</R>", false},
        {"c1 control", "<R>\xC2\x85</R>", false},
        {"overlong utf-8", "<R>\xC0\xAF</R>", false},
        {"encoded surrogate", "<R>\xED\xA0\x80</R>", false},
        {"truncated utf-8", "<R>\xE2\x82", false},
        {"mismatched end", "<R><A></B></R>", false},
        {"truncated", "<R><A>1</A>", false},
        {"two roots", "<R/><S/>", false},
        {"text after root", "<R/>x", false},
        {"text before root", "x<R/>", false},
        {"declaration late", " <?xml version=\"1.0\"?><R/>", false},
        {"empty", "", false},
        {"not xml", "just some text", false},
        {"utf-16", std::string("\xFF\xFE<\0R\0/\0>\0", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document quick;
        EXPECT_EQ(XmlUtils::QuickScan(c.xml, quick), c.quick);
        std::unique_ptr<Document> parsed, full;
        const bool parsedOk = XmlUtils::ParseBuffer(c.xml, parsed);
        ASSERT_EQ(parsedOk, XmlUtils::ParseBufferWithXerces(c.xml, full));
        if (c.quick) {
            EXPECT_TRUE(parsedOk);
        }
        if (parsedOk) {
            EXPECT_EQ(Serialized(*parsed), Serialized(*full));
            if (c.quick) {
                EXPECT_EQ(Serialized(quick), Serialized(*full));
            }
        }
    }
}

// Names and values that the scanner interns from UTF-8 are the ones the writers' calls find:
// one id per name, values read back as UTF-16, attributes kept in name order; many more
// names than the scanner's own table holds.
TEST(XmlTree, QuickScannedTreeTakesTheWritersCalls)
{
    std::string xml = "<R><A n=\"\xC3\xA9" "1\" v=\"12\" z=\"007\"/>";
    for (int i = 0; i < 3000; ++i)
        xml += "<N" + std::to_string(i) + " k" + std::to_string(i % 700) + "=\"" + std::to_string(i) + "\"/>";
    xml += "</R>";
    Document quick;
    ASSERT_TRUE(XmlUtils::QuickScan(xml, quick));
    std::unique_ptr<Document> full;
    ASSERT_TRUE(XmlUtils::ParseBufferWithXerces(xml, full));
    EXPECT_EQ(Serialized(quick), Serialized(*full));

    Element* root = quick.getDocumentElement();
    Element* a = root->findChildElement(u"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(quick.createElement(u"A")->getNameId(), a->getNameId());
    EXPECT_EQ(a->getAttribute(u"n"), u"\u00e91");
    EXPECT_EQ(a->getAttribute(u"v"), u"12");
    EXPECT_EQ(a->getAttribute(u"z"), u"007");
    a->setAttribute(u"v", u"13");
    a->setAttribute(u"m", u"x");
    EXPECT_FALSE(a->addAttributeUTF8(quick.InternNameUTF8("n"), "again"));
    EXPECT_TRUE(a->addAttributeUTF8(quick.InternNameUTF8("o"), "y"));
    Element* last = root->findChildElement(u"N2999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getAttribute(u"k199"), u"2999");
    const std::string text = Serialized(quick);
    EXPECT_NE(text.find("<A m=\"x\" n=\"\xC3\xA9" "1\" o=\"y\" v=\"13\" z=\"007\"/>"), std::string::npos) << text.substr(0, 200);
}

TEST(XmlTree, QuickScannerTakesTheTemplate)
{
    std::ifstream in(std::string(TESS_SOURCE_DIR) + "/Resources/tessaron_template.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(xml.empty());
    Document quick;
    ASSERT_TRUE(XmlUtils::QuickScan(xml, quick));
    std::unique_ptr<Document> full;
    ASSERT_TRUE(XmlUtils::ParseBufferWithXerces(xml, full));
    EXPECT_EQ(Serialized(quick), Serialized(*full));
}

namespace {

// A document in the project writer's layout: top-level objects on lines indented by two spaces,
// with attributes (numbers, texts, references), nested children, texts with references and
// UTF-8, and empty elements.
std::string WriterLayout(int objects)
{
    std::string xml = std::string(kDecl) + "\n<R Version=\"1\">\n";
    for (int i = 0; i < objects; ++i) {
        const std::string n = std::to_string(i);
        xml += "  <O" + std::to_string(i % 7) + " ObjectID=\"" + n + "\" ClassID=\"c-" + std::to_string(i % 5) +
               "\" Version=\"0" + std::to_string(i % 3) + "\">\n";
        xml += "    <Name>clip " + n + " &amp; \xC3\xA9t\xC3\xA9 &#x1F600;</Name>\n";
        xml += "    <Ref ObjectRef=\"" + std::to_string(i * 3 + 1) + "\"/>\n";
        xml += "    <List Version=\"1\">\n      <Item Index=\"0\" ObjectURef=\"u-" + n + "\"/>\n    </List>\n";
        xml += "    <Empty></Empty>\n  </O" + std::to_string(i % 7) + ">\n";
    }
    return xml + "</R>\n";
}

} // namespace

// Cut into stretches scanned side by side, a document builds the tree of one pass: the same
// bytes written, the same look-ups, and the writers' calls afterwards land as they do there.
TEST(XmlTree, StretchesScannedSideBySideBuildTheWholeTree)
{
    const std::string xml = WriterLayout(400);
    Document whole;
    ASSERT_TRUE(XmlUtils::QuickScan(xml, whole));
    const auto change = [](Document& doc) {
        Element* root = doc.getDocumentElement();
        Element* added = XmlUtils::AppendChildText(root, u"Added", u"after the scan");
        added->setAttribute(u"ObjectID", u"x9");
        Element* first = root->getFirstElementChild();
        first->setAttribute(u"Extra", u"v");
        XmlUtils::AppendChild(first, u"Name", u"second name");
    };
    change(whole);
    const std::string expected = Serialized(whole);
    for (unsigned sections : {2u, 3u, 8u, 15u}) {
        SCOPED_TRACE(sections);
        Document doc;
        ASSERT_TRUE(XmlUtils::QuickScan(xml, doc, nullptr, nullptr, sections));
        Element* root = doc.getDocumentElement();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildElementCount(), 400u);
        EXPECT_EQ(root->getLastElementChild()->getAttribute(u"ObjectID"), u"399");
        EXPECT_EQ(root->getLastElementChild()->getAttribute(u"Version"), u"00");
        const Element* list = root->getLastElementChild()->findChildElement(u"List");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getFirstElementChild()->getAttribute(u"ObjectURef"), u"u-399");
        EXPECT_EQ(doc.GetStats().nodes, whole.GetStats().nodes - 4); // the changes added 4 nodes
        change(doc);
        EXPECT_EQ(Serialized(doc), expected);
    }
}

namespace {

// The tree as text: an element as its name with its content in brackets, a text in quotes.
std::string Outline(const Node* node)
{
    if (node->getNodeType() == Node::TEXT_NODE)
        return "'" + std::string(node->getValueUTF8()) + "'";
    std::string out = kvocore::utility::UTF16ToUTF8(node->getNodeName()) + "(";
    for (const Node* c = node->getFirstChild(); c; c = c->getNextSibling())
        out += (c == node->getFirstChild() ? "" : " ") + Outline(c);
    return out + ")";
}

} // namespace

// Parsed for reading, the layout beside elements is left out, by the quick scanner (in one pass
// and in stretches) and by Xerces alike; a text that is an element's whole content stays.
TEST(XmlTree, LayoutBesideElementsIsLeftOutForReading)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* outline;
    } cases[] = {
        {"pretty-printed", "<R>\n  <A>x</A>\n  <B> </B>\n  <C>\n    <D/>\n  </C>\n</R>\n", "R(A('x') B(' ') C(D()))"},
        {"mixed content", "<R> a <B/>\t<C/> b\n</R>", "R(' a ' B() C() ' b\n')"},
        {"space only", "<R>\n  </R>", "R('\n  ')"},
        {"character references", "<R><A>&#32;</A>&#10;&#9;<B/></R>", "R(A(' ') B())"},
        {"empty elements", "<R><A></A>  <B/>  </R>", "R(A() B())"},
        {"carriage returns (Xerces only)", "<R>\r\n  <A>1</A>\r\n</R>", "R(A('1'))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Document> read, full, kept;
        ASSERT_TRUE(XmlUtils::ParseBuffer(c.xml, read, XmlUtils::Layout::kDropBesideElements));
        ASSERT_TRUE(XmlUtils::ParseBufferWithXerces(c.xml, full, XmlUtils::Layout::kDropBesideElements));
        EXPECT_EQ(Outline(read->getDocumentElement()), c.outline);
        EXPECT_EQ(Outline(full->getDocumentElement()), c.outline);
        ASSERT_TRUE(XmlUtils::ParseBuffer(c.xml, kept));
        EXPECT_EQ(Serialized(*kept), Serialized(*Parsed(c.xml)));
    }
    const std::string xml = WriterLayout(200);
    Document whole;
    ASSERT_TRUE(XmlUtils::QuickScan(xml, whole, nullptr, nullptr, 1, true));
    std::unique_ptr<Document> full;
    ASSERT_TRUE(XmlUtils::ParseBufferWithXerces(xml, full, XmlUtils::Layout::kDropBesideElements));
    EXPECT_EQ(Outline(whole.getDocumentElement()), Outline(full->getDocumentElement()));
    EXPECT_EQ(Outline(whole.getDocumentElement()).find("'\n"), std::string::npos);
    Document cut;
    ASSERT_TRUE(XmlUtils::QuickScan(xml, cut, nullptr, nullptr, 4, true));
    EXPECT_EQ(Outline(cut.getDocumentElement()), Outline(whole.getDocumentElement()));
}

// Each stretch must hold whole elements at the document element's level, and the last one must
// close it: anything else fails the cut scan, and a whole scan (then Xerces) decides.
TEST(XmlTree, StretchesThatAreNotWholeElementsFailTheCutScan)
{
    const std::string body = "<R>\n  <A a=\"1\">x</A>\n  <B/>\n  <C>y</C>\n  <D/>\n";
    struct Case {
        const char* name;
        std::string xml;
        bool cut;   // the cut scan takes it
        bool whole; // one pass takes it
    } cases[] = {
        {"writer layout", body + "</R>\n", true, true},
        {"text at the top level", "<R>\n  <A/>\n  top text\n  <B/>\n  <C/>\n</R>", true, true},
        {"cut deeper in the tree", "<R>\n <A>\n  <B/>\n  <C/>\n </A>\n <D/>\n</R>", false, true},
        {"other root end", body + "</S>\n", false, false},
        {"root not closed", body, false, false},
        {"closed early", "<R/>\n  <A/>\n  <B/>\n  <C/>\n", false, false},
        {"second root", "<R>\n  <A/>\n</R>\n  <S/>\n  <T/>\n", false, false},
        {"text after the root", body + "</R>\nx", false, false},
        {"comment in a later stretch", body + "  <!-- c -->\n</R>", false, false},
        {"repeated attribute late", "<R>\n  <A/>\n  <B/>\n  <C a=\"1\" a=\"2\"/>\n</R>", false, false},
        {"end tag closes too much", "<R>\n  <A/>\n  <B/>\n</R>\n</R>\n  <C/>\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document cut, whole;
        EXPECT_EQ(XmlUtils::QuickScan(c.xml, cut, nullptr, nullptr, 4), c.cut);
        EXPECT_EQ(XmlUtils::QuickScan(c.xml, whole), c.whole);
        std::unique_ptr<Document> full;
        const bool xerces = XmlUtils::ParseBufferWithXerces(c.xml, full);
        if (c.cut) {
            ASSERT_TRUE(xerces);
            EXPECT_EQ(Serialized(cut), Serialized(*full));
        }
    }
}

// Large files are scanned in stretches on their own; a file whose cuts fall deeper in the tree
// is scanned again in one pass. Either way the tree is that of one pass.
TEST(XmlTree, LargeFilesParseInStretches)
{
    const auto dir = ImportTest::MakeTempDir("xmltree");
    const std::string deep = WriterLayout(21000);
    // One level less of indentation: lines at the second level now start with two spaces.
    std::string shifted;
    for (size_t i = 0; i < deep.size(); ++i) {
        shifted += deep[i];
        if (deep[i] == '\n' && deep.compare(i + 1, 2, "  ") == 0)
            i += 2;
    }
    Document cut;
    EXPECT_FALSE(XmlUtils::QuickScan(shifted, cut, nullptr, nullptr, 4));
    for (const std::string& xml : {deep, shifted}) {
        ASSERT_GT(xml.size(), size_t(4) << 20);
        Document whole;
        ASSERT_TRUE(XmlUtils::QuickScan(xml, whole));
        const auto path = dir / "large.xml";
        std::ofstream(path, std::ios::binary) << xml;
        std::unique_ptr<Document> fromFile;
        ASSERT_TRUE(XmlUtils::ParseFile(kvocore::utility::UTF8ToUTF16(path.string()), fromFile));
        EXPECT_EQ(Serialized(*fromFile), Serialized(whole));
    }
    std::filesystem::remove_all(dir);
}

namespace {

// Objects first..last of a test project into parent: each with an ObjectID, a ClassID of a few
// texts, an Index that only looks like an id, a reference to the object before, names made on the
// fly, texts, and now and then a text too large for the shared text chunks. ids gives each
// object's ObjectID text.
template <typename Ids> void AppendObjects(Document& doc, Element* parent, int first, int last, const Ids& ids)
{
    const Text big(300000, u'x');
    for (int i = first; i < last; ++i) {
        Element* e = doc.createElement(i % 3 ? Text(u"Clip") : u"Kind" + Text(1, char16_t(u'A' + i % 7)));
        e->setAttribute(u"ObjectID", ids(i));
        e->setAttribute(u"ClassID", u"class-" + Text(1, char16_t(u'0' + i % 5)));
        e->setAttribute(u"Index", i % 2 ? u"900000001" : u"3");
        parent->appendChild(e);
        if (i > 0) {
            Element* ref = doc.createElement(u"Previous");
            ref->setAttribute(u"ObjectRef", ids(i - 1));
            e->appendChild(ref);
        }
        Element* name = doc.createElement(u"Name");
        name->appendChild(doc.createTextNode(i % 4000 == 17 ? big : u"item " + Text(1, char16_t(u'a' + i % 26))));
        e->appendChild(name);
        e->appendChild(doc.createElement(i % 2 ? u"VideoSettings" : u"Empty"));
    }
}

Text Decimal(int n)
{
    const std::string s = std::to_string(n);
    return Text(s.begin(), s.end());
}

} // namespace

// Objects built apart in documents of their own and adopted in order, with their provisional
// ObjectIDs renumbered, give the tree and the bytes of objects built in place; the document goes
// on growing after each adoption. One part spans several node chunks, one is empty, and three are
// adopted at once on two threads.
TEST(XmlTree, AdoptedPartsGiveTheTreeBuiltInPlace)
{
    const auto real = [](int i) { return Decimal(41 + i); };
    // Pieces [cuts[k], cuts[k + 1]): 0, 4 and 6 built in place, 1 to 3 adopted together, 5 alone.
    const int cuts[] = {0, 10, 30000, 30000, 32000, 32500, 33000, 33100};
    Document whole;
    Element* wholeRoot = whole.createElement(u"Project");
    whole.setDocumentElement(wholeRoot);
    whole.NoteElementsNamed(whole.InternNameUTF8("VideoSettings"));
    AppendObjects(whole, wholeRoot, 0, cuts[7], real);

    Document doc;
    Element* root = doc.createElement(u"Project");
    doc.setDocumentElement(root);
    doc.NoteElementsNamed(doc.InternNameUTF8("VideoSettings"));
    const std::vector<XmlUtils::TextView> numbered = {u"ObjectID", u"ObjectRef"};
    std::vector<std::unique_ptr<Document>> parts;
    std::vector<Element*> holders;
    auto adopt = [&](int firstPiece, int lastPiece, unsigned threads) {
        std::vector<Document::Adoptee> adoptees;
        int base = cuts[firstPiece];
        for (int piece = firstPiece; piece <= lastPiece; ++piece) {
            const int from = cuts[piece], to = cuts[piece + 1];
            auto& part = parts.emplace_back(std::make_unique<Document>());
            part->SetLargePages(false);
            Element* holder = part->createElement(u"Part");
            part->setDocumentElement(holder);
            part->NoteElementsNamed(part->InternNameUTF8("VideoSettings"));
            AppendObjects(*part, holder, from, to,
                          [&](int i) { return i < from ? real(i) : Decimal(900000000 + i - from); });
            holders.push_back(holder);
            adoptees.push_back({part.get(), holder, [base, count = to - from](uint32_t n) {
                                    return n >= 900000000u && n < 900000000u + uint32_t(count)
                                               ? uint32_t(41 + base) + (n - 900000000u)
                                               : n;
                                }});
            base = to;
        }
        doc.Adopt(adoptees, root, numbered, threads);
    };
    AppendObjects(doc, root, cuts[0], cuts[1], real);
    adopt(1, 3, 2);
    AppendObjects(doc, root, cuts[4], cuts[5], real);
    adopt(5, 5, 0);
    AppendObjects(doc, root, cuts[6], cuts[7], real);
    for (Element* holder : holders)
        EXPECT_EQ(holder->getFirstChild(), nullptr);

    EXPECT_EQ(doc.GetStats().nodes, whole.GetStats().nodes + holders.size());
    EXPECT_EQ(doc.NotedElements().size(), whole.NotedElements().size());
    Element* last = root->getLastElementChild();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getAttribute(u"ObjectID"), real(cuts[7] - 1));
    Element* adopted = static_cast<Element*>(root->getFirstChild());
    for (int i = 0; i < 21; ++i)
        adopted = adopted->getNextElementSibling();
    EXPECT_EQ(adopted->getAttribute(u"ObjectID"), u"62");
    EXPECT_EQ(adopted->findChildElement(u"Previous")->getAttribute(u"ObjectRef"), u"61");
    EXPECT_EQ(adopted->getAttribute(u"Index"), u"900000001");
    EXPECT_EQ(adopted->getOwnerDocument(), &doc);
    EXPECT_TRUE(Serialized(doc) == Serialized(whole));

    // Adopting from the wrong documents, or one twice, changes nothing.
    Document other;
    Element* stray = other.createElement(u"Part");
    const auto same = [](uint32_t n) { return n; };
    EXPECT_THROW(doc.Adopt({{&other, root, same}}, root, numbered), std::invalid_argument);
    EXPECT_THROW(doc.Adopt({{&other, stray, same}}, stray, numbered), std::invalid_argument);
    EXPECT_THROW(doc.Adopt({{&other, stray, same}, {&other, stray, same}}, root, numbered), std::invalid_argument);
    EXPECT_TRUE(Serialized(doc) == Serialized(whole));
}
