#include "ProjectXml/XmlQuickScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ProjectXml/XmlTree.h"

namespace XmlUtils {
namespace {

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }
constexpr bool IsNameStartChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
constexpr bool IsNameCharacter(unsigned char c)
{
    return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Bit 0: starts a name; bit 1: continues one.
struct NameTable {
    unsigned char bits[256] = {};
    constexpr NameTable()
    {
        for (unsigned c = 0; c < 256; ++c)
            bits[c] = (IsNameStartChar((unsigned char)c) ? 1 : 0) | (IsNameCharacter((unsigned char)c) ? 2 : 0);
    }
};
constexpr NameTable kNameTable;
bool IsNameStart(unsigned char c) { return kNameTable.bits[c] & 1; }
bool IsNameChar(unsigned char c) { return kNameTable.bits[c] & 2; }

// Bytes that text (bit 0) or an attribute value (bit 1) takes as they stand: printable ASCII
// other than markup, references, "]" in text (the start of "]]>") and quotes in values.
constexpr unsigned char kPlainInText = 1;
constexpr unsigned char kPlainInValue = 2;
struct PlainTable {
    unsigned char bits[256] = {};
    constexpr PlainTable()
    {
        for (unsigned c = 0x20; c < 0x7F; ++c) {
            if (c == '<' || c == '&')
                continue;
            bits[c] = (c == ']' ? 0 : kPlainInText) | (c == '"' || c == '\'' ? 0 : kPlainInValue);
        }
    }
};
constexpr PlainTable kPlainTable;
bool IsPlain(unsigned char c, unsigned char where) { return kPlainTable.bits[c] & where; }

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The tree built in one pass.
class WholeDocument {
public:
    explicit WholeDocument(Document& document) : mDocument(document) {}
    uint32_t InternName(std::string_view name, std::string_view& stored)
    {
        const uint32_t id = mDocument.InternNameUTF8(name);
        stored = mDocument.NameUTF8(id);
        return id;
    }
    Element* NewElement(uint32_t nameId) { return mDocument.createElementWithName(nameId); }
    Element* AppendElement(Element* parent, uint32_t nameId) { return mDocument.appendNewElement(parent, nameId); }
    void AppendText(Element* parent, std::string_view utf8) { mDocument.appendNewTextUTF8(parent, utf8); }
    bool AddAttribute(Element* e, uint32_t nameId, std::string_view value) { return e->addAttributeUTF8(nameId, value); }
    bool HasRoot() const { return mDocument.getDocumentElement(); }
    bool SetRoot(Element* root) { return mDocument.setDocumentElement(root); }
    void CloseRoot(uint32_t) {}

private:
    Document& mDocument;
};

// Scans the bytes from begin up to stop into the sink. The whole document is one stretch; a
// document cut into stretches before start tags at the document element's level has a first
// stretch that opens the document element, later ones whose top level is the document
// element's content (a null parent for the sink) and a last one that closes it.
template <typename Sink>
class Scanner {
public:
    Scanner(std::string_view xml, size_t begin, size_t stop, Sink& sink, ConsumedFn consumed, void* context,
            bool dropLayout)
        : mP(xml.data() + begin), mBegin(xml.data()), mStart(begin), mStop(xml.data() + stop),
          mEnd(xml.data() + xml.size()), mFirst(begin == 0), mLast(stop == xml.size()), mSink(sink),
          mConsumed(consumed), mContext(context), mNextReport(begin + kReportStep), mDropLayout(dropLayout)
    {
        if (!mFirst)
            mOpen.push_back(nullptr);
    }

    bool Run()
    {
        if (mFirst) {
            if (Starts("<?xml") && mP + 5 < mEnd && IsSpace(Byte(5))) {
                if (!Declaration())
                    return false;
            }
            SkipSpace();
            if (mP == mEnd || *mP != '<')
                return false;
        }
        while (mP < mStop) {
            if (*mP != '<') {
                if (!Text())
                    return false;
                continue;
            }
            if (mP + 1 >= mEnd)
                return false;
            const char next = mP[1];
            if (next == '/') {
                if (!EndTag())
                    return false;
                if (mOpen.empty()) {
                    SkipSpace();
                    return mP == mEnd;
                }
            } else if (next == '!' || next == '?') {
                return false;
            } else if (!StartTag()) {
                return false;
            } else if (mOpen.empty()) {
                // An empty document element.
                SkipSpace();
                return mP == mEnd;
            }
            if (mConsumed && size_t(mP - mBegin) >= mNextReport) {
                mConsumed(mContext, mStart, size_t(mP - mBegin));
                mNextReport = size_t(mP - mBegin) + kReportStep;
            }
        }
        // A stretch before the last ends at the document element's level, before a start tag.
        if (mLast || mP != mStop || mOpen.size() != 1)
            return false;
        FlushText(true);
        return true;
    }

private:
    static constexpr size_t kReportStep = 8u << 20;

    unsigned char Byte(size_t at) const { return static_cast<unsigned char>(mP[at]); }
    bool Starts(std::string_view s) const { return size_t(mEnd - mP) >= s.size() && std::string_view(mP, s.size()) == s; }
    bool SkipSpace()
    {
        const char* start = mP;
        while (mP < mEnd && IsSpace(static_cast<unsigned char>(*mP)))
            ++mP;
        return mP != start;
    }

    bool Name(std::string_view& out)
    {
        if (mP == mEnd || !IsNameStart(static_cast<unsigned char>(*mP)))
            return false;
        const char* start = mP;
        while (mP < mEnd && IsNameChar(static_cast<unsigned char>(*mP)))
            ++mP;
        out = std::string_view(start, size_t(mP - start));
        return mP < mEnd;
    }

    // The name at mP as an id of the document; the few names of a project are found in a small
    // table of the scanner's own before the document's.
    bool NameId(uint32_t& id)
    {
        if (mP == mEnd || !IsNameStart(static_cast<unsigned char>(*mP)))
            return false;
        const char* start = mP;
        while (mP < mEnd && IsNameChar(static_cast<unsigned char>(*mP)))
            ++mP;
        if (mP == mEnd)
            return false;
        const std::string_view name(start, size_t(mP - start));
        // The length and the first and last eight bytes tell the few names apart.
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, start, std::min<size_t>(name.size(), 8));
        if (name.size() > 8)
            std::memcpy(&tail, mP - 8, 8);
        const uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ name.size();
        const auto hash = uint32_t(mixed >> 32) ^ uint32_t(mixed);
        KnownName& known = mKnown[hash & (kKnownNames - 1)];
        if (known.name != name)
            known.id = mSink.InternName(name, known.name);
        id = known.id;
        return true;
    }

    // version="1.0", then optionally encoding="UTF-8" and standalone="yes"|"no".
    bool Declaration()
    {
        mP += 5;
        std::string_view name;
        std::string value;
        int field = 0;
        while (true) {
            const bool space = SkipSpace();
            if (Starts("?>")) {
                mP += 2;
                return field > 0;
            }
            if (!space || !Name(name))
                return false;
            SkipSpace();
            if (mP == mEnd || *mP != '=')
                return false;
            ++mP;
            SkipSpace();
            if (mP == mEnd || (*mP != '"' && *mP != '\''))
                return false;
            const char quote = *mP++;
            value.clear();
            while (mP < mEnd && *mP != quote)
                value.push_back(*mP++);
            if (mP == mEnd)
                return false;
            ++mP;
            if (field == 0 && name == "version" && value == "1.0")
                field = 1;
            else if (field == 1 && name == "encoding" && (value == "UTF-8" || value == "utf-8"))
                field = 2;
            else if (field >= 1 && field <= 2 && name == "standalone" && (value == "yes" || value == "no"))
                field = 3;
            else
                return false;
        }
    }

    // One character of text or of an attribute value at mP, appended as UTF-8 to out.
    bool Character(std::string& out)
    {
        const unsigned char c = Byte(0);
        if (c == '&')
            return Reference(out);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                return false;
            out.push_back(char(c));
            ++mP;
            return true;
        }
        size_t length = 0;
        char32_t code = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size_t(mEnd - mP) < length)
            return false;
        for (size_t i = 1; i < length; ++i) {
            const unsigned char b = Byte(i);
            if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
                return false;
            code = (code << 6) | (b & 0x3F);
        }
        // C1 controls differ between XML versions: Xerces decides.
        if (!IsXmlChar(code) || code <= 0x9F)
            return false;
        out.append(mP, length);
        mP += length;
        return true;
    }

    // &amp; &lt; &gt; &quot; &apos; and character references.
    bool Reference(std::string& out)
    {
        ++mP;
        const char* start = mP;
        while (mP < mEnd && *mP != ';' && mP - start < 12)
            ++mP;
        if (mP == mEnd || *mP != ';')
            return false;
        const std::string_view ref(start, size_t(mP - start));
        ++mP;
        if (ref == "amp")
            out.push_back('&');
        else if (ref == "lt")
            out.push_back('<');
        else if (ref == "gt")
            out.push_back('>');
        else if (ref == "quot")
            out.push_back('"');
        else if (ref == "apos")
            out.push_back('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8)
                return false;
            char32_t code = 0;
            for (char d : digits) {
                unsigned v;
                if (d >= '0' && d <= '9')
                    v = unsigned(d - '0');
                else if (hex && d >= 'a' && d <= 'f')
                    v = unsigned(d - 'a' + 10);
                else if (hex && d >= 'A' && d <= 'F')
                    v = unsigned(d - 'A' + 10);
                else
                    return false;
                code = code * (hex ? 16 : 10) + v;
            }
            if (!IsXmlChar(code))
                return false;
            AppendUTF8(code, out);
        } else {
            return false;
        }
        return true;
    }

    static void AppendUTF8(char32_t c, std::string& out)
    {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    // Characters up to the next markup (quote 0: text, up to '<') or up to the closing quote of an
    // attribute value, appended to out as UTF-8. A value turns tab and newline into spaces and
    // may not hold '<'; text may not hold "]]>". False at the end of the input or on a character
    // the full parser has to judge.
    template <bool kValue>
    bool Characters(std::string& out, char quote)
    {
        while (true) {
            const char* run = mP;
            while (mP < mEnd && IsPlain(static_cast<unsigned char>(*mP), kValue ? kPlainInValue : kPlainInText))
                ++mP;
            out.append(run, size_t(mP - run));
            if (mP == mEnd)
                return false;
            const char c = *mP;
            if (c == '<')
                return !kValue;
            if (kValue && c == quote) {
                ++mP;
                return true;
            }
            if (kValue && (c == '"' || c == '\'' || c == '\t' || c == '\n')) {
                out.push_back(c == '\t' || c == '\n' ? ' ' : c);
                ++mP;
            } else if (!kValue && c == ']') {
                if (Starts("]]>"))
                    return false;
                out.push_back(*mP++);
            } else if (!Character(out)) {
                return false;
            }
        }
    }

    bool Text()
    {
        if (mOpen.empty())
            return false;
        return Characters<false>(mText, 0);
    }

    // beforeElement: an element follows the text.
    void FlushText(bool beforeElement)
    {
        if (mText.empty())
            return;
        if (!(mDropLayout && (beforeElement || mAfterElement) && IsLayoutSpace(mText)))
            mSink.AppendText(mOpen.back(), mText);
        mText.clear();
    }

    bool StartTag()
    {
        ++mP;
        uint32_t nameId;
        if (!NameId(nameId))
            return false;
        FlushText(true);
        if (mOpen.empty() && mSink.HasRoot())
            return false;
        Element* e = mOpen.empty() ? mSink.NewElement(nameId) : mSink.AppendElement(mOpen.back(), nameId);
        while (true) {
            const bool space = SkipSpace();
            if (mP == mEnd)
                return false;
            if (*mP == '>' || *mP == '/')
                break;
            uint32_t attrId;
            if (!space || !NameId(attrId))
                return false;
            SkipSpace();
            if (mP == mEnd || *mP != '=')
                return false;
            ++mP;
            SkipSpace();
            if (mP == mEnd || (*mP != '"' && *mP != '\''))
                return false;
            const char quote = *mP++;
            mValue.clear();
            if (!Characters<true>(mValue, quote))
                return false;
            if (!mSink.AddAttribute(e, attrId, mValue))
                return false;
        }
        if (mOpen.empty() && !mSink.SetRoot(e))
            return false;
        if (*mP == '/') {
            if (mP + 1 >= mEnd || mP[1] != '>')
                return false;
            mP += 2;
            mAfterElement = true;
            return true;
        }
        ++mP;
        mOpen.push_back(e);
        mAfterElement = false;
        return true;
    }

    bool EndTag()
    {
        mP += 2;
        uint32_t nameId;
        if (!NameId(nameId))
            return false;
        SkipSpace();
        if (mP == mEnd || *mP != '>')
            return false;
        ++mP;
        if (mOpen.empty())
            return false;
        if (const Element* open = mOpen.back()) {
            if (nameId != open->getNameId())
                return false;
        } else if (mLast) {
            // The document element, opened in the first stretch: its name is checked there.
            mSink.CloseRoot(nameId);
        } else {
            return false;
        }
        FlushText(false);
        mOpen.pop_back();
        mAfterElement = true;
        return true;
    }

    const char* mP;
    const char* mBegin;
    size_t mStart;
    const char* mStop;
    const char* mEnd;
    bool mFirst;
    bool mLast;
    Sink& mSink;
    ConsumedFn mConsumed;
    void* mContext;
    size_t mNextReport;
    const bool mDropLayout;
    bool mAfterElement = false; // the open element's last content is an element
    std::vector<Element*> mOpen;
    std::string mText;
    std::string mValue;
    struct KnownName {
        std::string_view name; // the document's copy
        uint32_t id = 0;
    };
    static constexpr size_t kKnownNames = 512;
    KnownName mKnown[kKnownNames];
};

// The start of a top-level element at or after from in the layout the project writer uses (a
// line of its own indented by two spaces), or npos.
size_t NextTopLevelStart(std::string_view xml, size_t from)
{
    while (true) {
        const size_t at = xml.find("\n  <", from);
        if (at == std::string_view::npos || at + 4 >= xml.size())
            return std::string_view::npos;
        if (IsNameStart(static_cast<unsigned char>(xml[at + 4])))
            return at + 3;
        from = at + 4;
    }
}

bool ScanWhole(std::string_view xml, Document& document, ConsumedFn consumed, void* context, bool dropLayout)
{
    WholeDocument sink(document);
    Scanner<WholeDocument> scanner(xml, 0, xml.size(), sink, consumed, context, dropLayout);
    return scanner.Run() && document.getDocumentElement();
}

// Stretches cut before top-level elements, each scanned on a thread of its own; false when a
// stretch fails, also when the cuts were not at the document element's level after all.
bool ScanInSections(std::string_view xml, Document& document, ConsumedFn consumed, void* context,
                    const std::vector<size_t>& cuts, bool dropLayout)
{
    std::vector<size_t> sizes;
    for (size_t i = 0; i < cuts.size(); ++i)
        sizes.push_back((i + 1 < cuts.size() ? cuts[i + 1] : xml.size()) - cuts[i]);
    auto sections = document.BeginSections(sizes);
    if (sections.empty())
        return false;
    std::vector<char> done(sections.size(), 0);
    const auto scan = [&](size_t i) {
        try {
            const size_t stop = i + 1 < cuts.size() ? cuts[i + 1] : xml.size();
            Scanner<Document::Section> scanner(xml, cuts[i], stop, *sections[i], consumed, context, dropLayout);
            done[i] = scanner.Run() ? 1 : 0;
        } catch (...) {
            done[i] = 0;
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (size_t i = 1; i < sections.size(); ++i)
            helpers.emplace_back(scan, i);
    } catch (...) {
        // Fewer threads than stretches: those without one are not done.
    }
    scan(0);
    for (std::thread& t : helpers)
        t.join();
    if (std::find(done.begin(), done.end(), 0) != done.end())
        return false;
    return document.EndSections(sections);
}

} // namespace

bool IsLayoutSpace(std::string_view text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

bool IsLayoutSpace(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

bool QuickScan(std::string_view xml, Document& document, ConsumedFn consumed, void* context, unsigned sections,
               bool dropLayout)
{
    if (document.getDocumentElement())
        return false;
    try {
        std::vector<size_t> cuts{0};
        for (unsigned k = 1; k < sections; ++k) {
            const size_t at = NextTopLevelStart(xml, std::max(xml.size() / sections * k, cuts.back() + 1));
            if (at == std::string_view::npos)
                break;
            cuts.push_back(at);
        }
        if (cuts.size() > 1)
            return ScanInSections(xml, document, consumed, context, cuts, dropLayout);
        return ScanWhole(xml, document, consumed, context, dropLayout);
    } catch (...) {
        return false;
    }
}

} // namespace XmlUtils
