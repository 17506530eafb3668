/*
 * Reads project XML into a tree of nodes, fetches values out of it, and builds and writes such
 * trees. Parsing tries the quick scanner on the bytes first and then gives the same input to the
 * Xerces library, whose events TreeBuilder turns into nodes. Each attempt fills its own new
 * Document, and the caller's pointer changes only on success. The value readers share FindChild
 * and ChildValue, and the writers create elements through CreateElement, which checks their text.
 * AppendReference keeps the lengths of long lists in the owning document's ListCounts, and
 * ReplaceChildText drops such an entry.
 */
#include "ProjectXml/XmlUtils.h"

#include "ProjectXml/XmlQuickScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dlfcn.h>

#include "ProjectXml/XercesPlugin.h"

namespace XmlUtils {
namespace {

// Lists of at least this many elements keep their count in their document.
constexpr uint32_t kCountedListLength = 16;

// An entry holds while the list's last child is the one recorded (lists only grow at their end).
uint32_t ElementCountBeforeAppend(Node* parent)
{
    // The map belongs to the document and is keyed by the list node, so one lookup replaces a walk
    // over the siblings. Counting before each append would cost about n*n/2 steps for a list of n
    // references.
    auto& counts = parent->getOwnerDocument()->ListCounts();
    auto it = counts.find(parent);
    if (it != counts.end() && it->second.last == parent->getLastChild())
        return it->second.count;
    // Reached for short lists, and when something else was appended behind the recorded element.
    return CountChildElements(parent);
}

void RememberAppend(Node* parent, const Node* appended, uint32_t countAfter)
{
    // The append that brings a list to 16 elements makes its first entry. Shorter lists are
    // counted anew each time, which costs little and keeps the map small.
    if (countAfter >= kCountedListLength)
        parent->getOwnerDocument()->ListCounts()[parent] = {appended, countAfter};
}

std::string Utf8Path(TextView path) { return kvocore::utility::UTF16ToUTF8(path); }

void RemoveFile(const std::string& path)
{
    // The error code overload reports failure without throwing, and the result is ignored: for
    // WriteFile a missing file is the normal case.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(path), ec);
}

// The value of the named child: its first child when that is a text node.
const Node* ChildValue(const Node* node, TextView name)
{
    // The first child of that name decides. When it holds no text, a later sibling of the same
    // name is not tried.
    const Element* child = FindChild(node, name);
    if (!child)
        return nullptr;
    const Node* first = child->getFirstChild();
    if (!first || first->getNodeType() != Node::TEXT_NODE)
        return nullptr;
    return first;
}

// Reads one leading value and ignores what follows it: "12abc" gives 12, "abc" gives 0. A number
// too large for T also makes the stream fail and gives 0, not the nearest limit. With boolAlpha
// the words true and false are read, and "1" fails and gives false.
template <typename T>
T StreamRead(std::string_view utf8, bool boolAlpha = false)
{
    std::istringstream in{std::string(utf8)};
    if (boolAlpha)
        in >> std::boolalpha;
    T value{};
    in >> value;
    if (in.fail())
        return T{};
    return value;
}

// Decimal digits of n, held by the caller's buffer.
TextView DecimalText(uint64_t n, char16_t (&digits)[24])
{
    // Filled from the back, so 305 is stored as 5, then 0, then 3. The largest 64-bit number has
    // 20 digits and fits in 24. The do loop runs once for 0 and gives "0". The view points into
    // the caller's buffer and is valid as long as that is.
    char16_t* end = digits + 24;
    char16_t* p = end;
    do {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    return TextView(p, size_t(end - p));
}

// Surrogate halves pass this test, so the caller must have sorted out pairs and lone halves
// before.
bool IsCarriedByXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// The Xerces parser's library, loaded on first use from beside this code's own file (the module,
// or a program linked with the layers: then from the lib folder beside its bin folder), else by
// name; null when it cannot be loaded.
TessXmlParseFn XercesParser()
{
    // The search runs once, also when several threads arrive together. A failed search is
    // remembered too, so a library put in place later is not found until the process restarts.
    static TessXmlParseFn parse = [] {
        std::vector<std::string> places;
        Dl_info self{};
        // Looks up the file that holds this very function, which is the module when the code is
        // loaded as one, and the program when it is linked in.
        if (dladdr(reinterpret_cast<void*>(&XercesParser), &self) && self.dli_fname) {
            const std::filesystem::path dir = std::filesystem::path(self.dli_fname).parent_path();
            places.push_back((dir / kXercesPluginName).string());
            // For a program at /app/bin/tool this is the plugin's name in /app/lib.
            places.push_back((dir.parent_path() / "lib" / kXercesPluginName).string());
        }
        // A bare name leaves the search to the dynamic loader's own paths.
        places.push_back(kXercesPluginName);
        for (const std::string& place : places) {
            // RTLD_NOW makes unresolved symbols fail here, where the next place can still be
            // tried, instead of in the middle of a parse. The library stays open because the
            // returned function is used for the rest of the process.
            if (void* library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL))
                if (void* symbol = dlsym(library, kXercesParseSymbol))
                    return reinterpret_cast<TessXmlParseFn>(symbol);
        }
        return TessXmlParseFn(nullptr);
    }();
    return parse;
}

// Builds the tree from the parser's events; a failure refuses the event, which ends the parse.
class TreeBuilder {
public:
    TreeBuilder(Document& document, bool dropLayout) : mDocument(document), mDropLayout(dropLayout) {}
    TessXmlHandler Handler()
    {
        // The handler carries the builder's address, so the builder must stay where it is until
        // the parse has returned.
        return {this, &StartElement, &EndElement, &Characters};
    }

private:
    static int StartElement(void* self, const char16_t* name, const TessXmlAttribute* attributes, size_t count)
    {
        auto& b = *static_cast<TreeBuilder*>(self);
        try {
            // Text gathered so far stands before the new element and must become a node first, or
            // the order of the children would change.
            b.FlushText(true);
            Element* e = b.mDocument.createElement(name);
            for (size_t i = 0; i < count; ++i)
                e->setAttribute(attributes[i].name, attributes[i].value);
            // With no element open this is the root. Otherwise the top of the stack is the parent.
            if (b.mOpen.empty())
                b.mDocument.setDocumentElement(e);
            else
                b.mOpen.back()->appendChild(e);
            b.mOpen.push_back(e);
            b.mAfterElement = false;
            return 0;
        } catch (...) {
            // The callbacks are called through a plain C interface from another library, so an
            // exception is turned into a result here and does not pass through the parser.
            return 1;
        }
    }
    static int EndElement(void* self)
    {
        auto& b = *static_cast<TreeBuilder*>(self);
        try {
            b.FlushText(false);
            if (!b.mOpen.empty())
                b.mOpen.pop_back();
            // The closed element is now the last content of its parent, so white space that
            // follows it counts as layout.
            b.mAfterElement = true;
            return 0;
        } catch (...) {
            return 1;
        }
    }
    static int Characters(void* self, const char16_t* chars, size_t length)
    {
        auto& b = *static_cast<TreeBuilder*>(self);
        try {
            // A parser may deliver one text in several pieces. They are joined until the next tag,
            // so that one node results and the white space test sees the whole text. Text outside
            // the root is dropped.
            if (!b.mOpen.empty())
                b.mText.append(chars, length);
            return 0;
        } catch (...) {
            return 1;
        }
    }
    // beforeElement: an element follows the text. Layout beside elements is left out on request.
    void FlushText(bool beforeElement)
    {
        if (mText.empty() || mOpen.empty())
            return;
        // With layout dropped, in "<a> <b> </b> </a>" the first space goes because an element
        // follows and the last because one came before. The space inside b stays, since it is the
        // whole content of b.
        if (!(mDropLayout && (beforeElement || mAfterElement) && IsLayoutSpace(mText)))
            mOpen.back()->appendChild(mDocument.createTextNode(mText));
        mText.clear();
    }

    Document& mDocument;
    const bool mDropLayout;
    bool mAfterElement = false; // the open element's last content is an element
    // The path from the root to the element being filled, innermost last.
    std::vector<Element*> mOpen;
    Text mText;
};

// Xerces's tree of the file at path, or of the bytes when path is null.
bool Parse(const char* path, std::string_view bytes, std::unique_ptr<Document>& outDocument, bool dropLayout)
{
    try {
        const TessXmlParseFn parse = XercesParser();
        if (!parse)
            return false;
        auto document = std::make_unique<Document>();
        TreeBuilder builder(*document, dropLayout);
        const TessXmlHandler handler = builder.Handler();
        // The parser may already have built part of a tree when it fails. That tree goes with the
        // local document and never reaches the caller.
        if (parse(path, bytes.data(), bytes.size(), &handler) != 0 || !document->getDocumentElement())
            return false;
        outDocument = std::move(document);
        return true;
    } catch (...) {
        return false;
    }
}

class FileSink final : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : mFile(file) {}
    bool Write(const char* data, size_t size) override
    {
        if (std::fwrite(data, 1, size, mFile) == size)
            return true;
        // The first error number is kept, as later writes may fail for a different, secondary
        // reason.
        if (!mError)
            mError = errno;
        return false;
    }
    int Error() const { return mError; }

private:
    std::FILE* mFile;
    int mError = 0;
};

// The file mapped read-only; the scanner hands back the pages it has passed, so that a large
// project is not held twice.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st{};
        // A mapping of length 0 is not possible, and pipes or directories have no usable size. In
        // these cases Bytes() stays empty and ParseFile turns to Xerces.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* at = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                mData = static_cast<const char*>(at);
                mSize = size_t(st.st_size);
                madvise(at, mSize, MADV_SEQUENTIAL);
            }
        }
        // The mapping stays valid after its descriptor is closed.
        close(fd);
    }
    ~MappedFile()
    {
        if (mData)
            munmap(const_cast<char*>(mData), mSize);
    }
    // A copy would unmap the same pages a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view Bytes() const { return {mData, mSize}; }
    // The whole pages from start up to offset; stretches scanned side by side each give their own.
    static void Release(void* self, size_t start, size_t offset)
    {
        // Rounds start up and offset down to page limits. With pages of 4096 bytes, 5000 to 20000
        // releases 8192 to 16384. A page shared by two stretches is thus released by neither while
        // the other may still read it.
        auto* file = static_cast<MappedFile*>(self);
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t from = (start + page - 1) / page * page;
        const size_t upTo = offset / page * page;
        // The pages are unmodified file content, so the system reads them again when they are
        // touched. A second scan over the same mapping after a failed one relies on this.
        if (upTo > from)
            madvise(const_cast<char*>(file->mData) + from, upTo - from, MADV_DONTNEED);
    }

private:
    const char* mData = nullptr;
    size_t mSize = 0;
};

// Large documents are scanned in stretches of at least this size, side by side.
constexpr size_t kSectionBytes = size_t(2) << 20;
constexpr unsigned kMaxSections = 8;

unsigned SectionsFor(size_t bytes)
{
    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 20 MiB on 4 cores gives min(10, 4, 8) = 4 sections. Below 4 MiB the result is 0 or 1, which
    // QuickParse treats as a single pass.
    return unsigned(std::min<size_t>({bytes / kSectionBytes, cores, kMaxSections}));
}

// The quick scanner's tree, or false to leave the document to Xerces.
bool QuickParse(std::string_view xml, std::unique_ptr<Document>& outDocument, bool dropLayout,
                ConsumedFn consumed = nullptr, void* context = nullptr)
{
    try {
        // Cut where the scanner cannot use the cuts, the document is scanned again in one pass.
        if (const unsigned sections = SectionsFor(xml.size()); sections > 1) {
            // Each attempt gets a new document, so nodes left by a failed scan in sections cannot
            // mix with those of the single pass.
            auto document = std::make_unique<Document>();
            if (QuickScan(xml, *document, consumed, context, sections, dropLayout)) {
                outDocument = std::move(document);
                return true;
            }
        }
        auto document = std::make_unique<Document>();
        if (!QuickScan(xml, *document, consumed, context, 1, dropLayout))
            return false;
        outDocument = std::move(document);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ParseFile(TextView path, std::unique_ptr<Document>& outDocument, Layout layout)
{
    const bool drop = layout == Layout::kDropBesideElements;
    const std::string file = Utf8Path(path);
    {
        // The inner block unmaps the file before Xerces opens it by path. The scanner may call
        // Release while it runs, so the mapping must outlive QuickParse.
        MappedFile mapped(file);
        if (!mapped.Bytes().empty() && QuickParse(mapped.Bytes(), outDocument, drop, &MappedFile::Release, &mapped))
            return true;
    }
    return Parse(file.c_str(), {}, outDocument, drop);
}

bool ParseBuffer(std::string_view xml, std::unique_ptr<Document>& outDocument, Layout layout)
{
    if (QuickParse(xml, outDocument, layout == Layout::kDropBesideElements))
        return true;
    return ParseBufferWithXerces(xml, outDocument, layout);
}

bool ParseBufferWithXerces(std::string_view xml, std::unique_ptr<Document>& outDocument, Layout layout)
{
    return Parse(nullptr, xml, outDocument, layout == Layout::kDropBesideElements);
}

bool WriteFile(const Document* document, TextView path, int* systemError)
{
    int error = 0;
    if (systemError)
        *systemError = 0;
    // Checked before the old file is touched: a document without a root leaves the target as it
    // was.
    if (!document || !document->getDocumentElement())
        return false;
    const std::string target = Utf8Path(path);
    // From here on the earlier file is gone, even if the write fails later.
    RemoveFile(target);
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file) {
        if (systemError)
            *systemError = errno;
        return false;
    }
    bool written = false;
    try {
        FileSink sink(file);
        written = document->Serialize(sink);
        // Stays 0 when the serializer fails without a failed write, or throws, so the caller can
        // tell this from an error of the system.
        error = sink.Error();
    } catch (...) {
        written = false;
    }
    // Small writes sit in the stream's buffer, so a full disk may show only at the flush or the
    // close. Both calls run in every case, but their error counts only when nothing failed
    // earlier.
    if (std::fflush(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        RemoveFile(target);
        if (systemError)
            *systemError = error;
    }
    return written;
}

// Text that does not start with a number gives 0, which cannot be told from a real "0".
int32_t ParseInt(TextView text) { return StreamRead<int32_t>(kvocore::utility::UTF16ToUTF8(text)); }

void GetAttribute(const Node* node, TextView name, Text& out)
{
    if (!node || node->getNodeType() != Node::ELEMENT_NODE)
        return;
    // The type test above makes this downcast valid.
    static_cast<const Element*>(node)->getAttribute(name, out);
}

uint32_t CountChildElements(const Node* node)
{
    if (!node)
        return 0;
    uint32_t n = 0;
    // Walks all children, so the cost grows with the list. Text between elements is not counted.
    for (const Node* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == Node::ELEMENT_NODE)
            ++n;
    return n;
}

Element* FindChild(const Node* node, TextView name)
{
    if (!node)
        return nullptr;
    for (Node* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() == Node::ELEMENT_NODE && TextView(c->getNodeName()) == name)
            return static_cast<Element*>(c);
    }
    return nullptr;
}

void GetChildBool(const Node* node, TextView name, bool& out)
{
    // A missing child keeps out, but a text that is not a bool word sets it to false.
    if (const Node* v = ChildValue(node, name))
        out = StreamRead<bool>(v->getValueUTF8(), true);
}

void GetChildInt(const Node* node, TextView name, int32_t& out)
{
    // Callers put their default into out beforehand. It survives a missing child, but not an
    // unreadable text, which stores 0.
    if (const Node* v = ChildValue(node, name))
        out = StreamRead<int32_t>(v->getValueUTF8());
}

void GetChildInt64(const Node* node, TextView name, int64_t& out)
{
    if (const Node* v = ChildValue(node, name))
        out = StreamRead<int64_t>(v->getValueUTF8());
}

void GetChildFloat(const Node* node, TextView name, float& out)
{
    if (const Node* v = ChildValue(node, name))
        out = StreamRead<float>(v->getValueUTF8());
}

void GetChildText(const Node* node, TextView name, Text& out)
{
    const Node* v = ChildValue(node, name);
    // Unlike the number readers, a missing child overwrites out.
    out = v ? v->getNodeValue() : Text();
}

void GetChildIsTrue(const Node* node, TextView name, bool& out)
{
    const Node* v = ChildValue(node, name);
    // Compares the whole value, so " true" is false here, while GetChildBool skips the space and
    // reads true. A missing child also gives false.
    out = v && v->getValueUTF8() == "true";
}

void GetChildTextToBuffer(const Node* node, TextView name, char16_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    const Node* v = ChildValue(node, name);
    const Text value = v ? v->getNodeValue() : Text();
    // One place is kept for the terminator, which copy does not write: "hello" with capacity 4
    // becomes "hel" and a 0.
    const size_t n = std::min(value.size(), capacity - 1);
    value.copy(buffer, n);
    buffer[n] = 0;
}

Text SanitizeText(TextView text)
{
    // Each code unit is replaced by exactly one, so the length does not change. D83D followed by
    // 0041 becomes FFFD 0041, and a full pair such as D83D DE00 is kept.
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                out.push_back(c);
                // Advances past the low half, which would otherwise be met next and replaced as a
                // lone one.
                out.push_back(text[++i]);
            } else {
                out.push_back(u'\uFFFD');
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(IsCarriedByXml(c) ? c : u'\uFFFD');
        }
    }
    return out;
}

Element* CreateElement(Document* document, TextView name)
{
    return document ? document->createElement(name) : nullptr;
}

Element* CreateElement(Document* document, TextView name, TextView text)
{
    Element* e = CreateElement(document, name);
    if (!e)
        return nullptr;
    // Lone surrogates are caught here too: a high one must be followed by a low one.
    bool clean = true;
    // Tests without copying, since most text needs no change. It must accept exactly what
    // SanitizeText leaves alone. The ++i in the pair test steps over the low half.
    for (size_t i = 0; i < text.size() && clean; ++i) {
        const char16_t c = text[i];
        if (c < 0x20)
            clean = c == 0x09 || c == 0x0A || c == 0x0D;
        else if (c >= 0xD800 && c <= 0xDBFF)
            clean = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF && (++i, true);
        else
            clean = !(c >= 0xDC00 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
    }
    // An empty text still makes a text node here. AppendChild avoids that by choosing the overload
    // without text.
    e->appendChild(clean ? document->createTextNode(text) : document->createTextNode(SanitizeText(text)));
    return e;
}

Element* CreateElement(Node* node, TextView name)
{
    return node ? CreateElement(node->getOwnerDocument(), name) : nullptr;
}

Element* CreateElement(Node* node, TextView name, TextView text)
{
    return node ? CreateElement(node->getOwnerDocument(), name, text) : nullptr;
}

Element* AppendChild(Node* parent, TextView name)
{
    if (!parent)
        return nullptr;
    Element* e = CreateElement(parent, name);
    parent->appendChild(e);
    return e;
}

Element* AppendChild(Node* parent, TextView name, TextView text)
{
    if (!parent)
        return nullptr;
    Element* e = text.empty() ? CreateElement(parent, name) : CreateElement(parent, name, text);
    parent->appendChild(e);
    return e;
}

Element* AppendChildText(Node* parent, TextView name, TextView text)
{
    if (!parent)
        return nullptr;
    Element* e = CreateElement(parent, name, text);
    parent->appendChild(e);
    return e;
}

Element* AppendVersionedChild(Node* parent, TextView name, TextView version)
{
    Element* e = AppendChild(parent, name);
    if (e)
        e->setAttribute(u"Version", version);
    return e;
}

Element* AppendVersionedChild(Node* parent, TextView name, TextView text, TextView version)
{
    Element* e = AppendChild(parent, name, text);
    if (e)
        e->setAttribute(u"Version", version);
    return e;
}

Element* AppendReference(Node* parent, TextView name, TextView id)
{
    if (!parent)
        return nullptr;
    // Must be read before the append, so that the first entry gets 0.
    const uint32_t index = ElementCountBeforeAppend(parent);
    Element* e = CreateElement(parent, name);
    parent->appendChild(e);
    // The new element is now the last child, which is what the next call compares with.
    RememberAppend(parent, e, index + 1);
    char16_t digits[24];
    e->setAttribute(u"Index", DecimalText(index, digits));
    e->setAttribute(u"ObjectRef", id);
    return e;
}

Element* AppendObjectRef(Node* parent, TextView name, TextView id)
{
    Element* e = AppendChild(parent, name);
    if (e)
        e->setAttribute(u"ObjectRef", id);
    return e;
}

void SetIndexAttribute(Node* parent, Element* child)
{
    if (!parent || !child)
        return;
    // Expects the child to be appended already: as the last of 3 elements it gets "2". The test
    // for 0 keeps the unsigned subtraction from wrapping.
    const uint32_t count = CountChildElements(parent);
    char16_t digits[24];
    child->setAttribute(u"Index", DecimalText(count ? count - 1 : 0, digits));
}

Element* ReplaceChildText(Node* parent, TextView name, TextView text)
{
    Element* old = FindChild(parent, name);
    if (!old)
        return nullptr;
    Element* fresh = CreateElement(parent, name, text);
    parent->replaceChild(fresh, old);
    // The replaced element may be the one recorded as last. Without the entry, the next
    // AppendReference counts again.
    parent->getOwnerDocument()->ListCounts().erase(parent);
    return fresh;
}

void CollectReferences(const Node* node, std::vector<Text>& out)
{
    if (!node)
        return;
    for (const Node* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != Node::ELEMENT_NODE)
            continue;
        const auto* e = static_cast<const Element*>(c);
        // A new text per child and one push for each keep the results in step with the element
        // children, also where both attributes are missing. Entries already in out stay.
        Text ref;
        if (!e->getAttribute(u"ObjectRef", ref))
            e->getAttribute(u"ObjectURef", ref);
        out.push_back(std::move(ref));
    }
}

namespace {

// The number of a decimal id without sign or leading zeros, when the table may hold it: numbers
// far beyond the count of entries go to the map, so that sparse ids cost no table space.
bool TableNumber(TextView id, size_t entries, uint32_t& number)
{
    // "007" is refused because it would share the slot of "7" although the texts differ. Nine
    // digits at most keep n below 1000000000, so it cannot overflow.
    if (id.empty() || id.size() > 9 || (id[0] == u'0' && id.size() > 1))
        return false;
    uint32_t n = 0;
    for (char16_t c : id) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + uint32_t(c - u'0');
    }
    // With no entries, "4095" goes to the table and "4096" to the map. With 1000 entries the limit
    // has risen to 8096.
    if (n >= 4 * entries + 4096)
        return false;
    number = n;
    return true;
}

} // namespace

Element* ObjectIndex::Find(TextView id) const
{
    uint32_t n = 0;
    // An empty slot is not the final answer: an id entered while the limit was low sits in the
    // map, even if its number would fit the table by now.
    if (TableNumber(id, mByNumber.size(), n) && n < mByNumber.size() && mByNumber[n])
        return mByNumber[n];
    auto it = mOthers.find(id);
    return it == mOthers.end() ? nullptr : it->second;
}

bool ObjectIndex::Insert(TextView id, Element* element)
{
    // The first element entered for an id wins. The test also keeps an id from being held in both
    // the table and the map.
    if (Find(id))
        return false;
    uint32_t n = 0;
    if (TableNumber(id, mCount, n)) {
        // Grows by at least half, so that ids arriving in order do not cause a resize each: a
        // table of 100 slots asked for number 100 grows to 150.
        if (n >= mByNumber.size())
            mByNumber.resize(std::max<size_t>(size_t(n) + 1, mByNumber.size() * 3 / 2), nullptr);
        // Null marks a free slot, so the element entered must not be null.
        mByNumber[n] = element;
    } else {
        mOthers.emplace(Text(id), element);
    }
    ++mCount;
    return true;
}

void ObjectIndex::clear()
{
    mByNumber.clear();
    // clear alone would keep the table's memory.
    mByNumber.shrink_to_fit();
    mOthers.clear();
    mCount = 0;
}


Text ToText(const char16_t* chars) { return chars ? Text(chars) : Text(); }

bool HasName(const Node* node, TextView name) { return node && TextView(node->getNodeName()) == name; }

} // namespace XmlUtils
