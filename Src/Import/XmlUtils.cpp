/*
 * Wraps Xerces for reading and writing project files: parsing and saving documents, reading values
 * from child elements, and building new elements. Readers go through FindChild and ChildValue and
 * then convert the text; builders go through CreateElement, which copies strings into reusable
 * buffers and replaces characters XML cannot hold. Numbered references rely on a cache of element
 * counts shared by all documents, so ForgetListCounts has to be called when a document is
 * discarded. The object index and its root are merely stored here for other code to fetch.
 */
#include "Import/XmlUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>

#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace XmlUtils {
namespace {

// Neither pointer is owned: setting a new one does not delete the old, so the caller keeps the
// object alive while it is set.
ObjectIndex* gObjectIndex = nullptr;
DOMElement* gObjectIndexRoot = nullptr;

// Xerces wants 0-terminated strings. Each call site copies into its own reused buffer, so no
// allocation is made per element; the pointer holds until the next call for the same slot.
enum Slot { kNameSlot, kValueSlot, kTextSlot, kSlotCount };
// Two strings used in the same call need different slots, or the second copy overwrites the first.
// The buffers are per thread.
const XMLCh* Terminated(TextView view, Slot slot = kNameSlot)
{
    thread_local Text buffers[kSlotCount];
    Text& b = buffers[slot];
    b.assign(view);
    return b.c_str();
}

// Any error or fatal error ends the parse; warnings are ignored.
class ThrowingErrorHandler final : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { throw e; }
    void fatalError(const SAXParseException& e) override { throw e; }
    void resetErrors() override {}
};

// One instance can serve every parser because it holds no state, and a parser does not take
// ownership of its handler.
ThrowingErrorHandler gThrowingErrorHandler;

// Element counts of long lists, so that appending to a list does not count it again. An entry
// holds while the list's last child is the one recorded (lists only grow at their end).
struct ElementCount {
    const DOMNode* last;
    uint32_t count;
};
// Shorter lists are simply counted again, which keeps the many small parents out of the map.
constexpr uint32_t kCountedListLength = 16;
std::unordered_map<const DOMNode*, ElementCount> gListCounts;

// Uses the remembered count only while the recorded child is still the last one. An element added
// by another route changes the last child, and the list is then counted afresh.
uint32_t ElementCountBeforeAppend(const DOMNode* parent)
{
    auto it = gListCounts.find(parent);
    if (it != gListCounts.end() && it->second.last == parent->getLastChild())
        return it->second.count;
    return CountChildElements(parent);
}

// Once the 16th element is appended, 16 is stored, and the next append takes that as its index
// without walking the list.
void RememberAppend(const DOMNode* parent, const DOMNode* appended, uint32_t countAfter)
{
    if (countAfter >= kCountedListLength)
        gListCounts[parent] = {appended, countAfter};
}

std::string Utf8Path(TextView path) { return kvocore::utility::UTF16ToUTF8(path); }

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    // The error code overload keeps a missing or locked file from throwing; the outcome is
    // ignored.
    std::filesystem::remove(std::filesystem::path(path), ec);
}

// The value of the named child: the text of its first child when that is a text node.
const XMLCh* ChildValue(const DOMNode* node, TextView name)
{
    const DOMElement* child = FindChild(node, name);
    if (!child)
        return nullptr;
    const DOMNode* first = child->getFirstChild();
    // An empty element has no text node and gives null, just like a missing one.
    if (!first || first->getNodeType() != DOMNode::TEXT_NODE)
        return nullptr;
    return first->getNodeValue();
}

// Reads the leading value and ignores what follows, so "12 px" read as an integer gives 12. Text
// that does not parse, or a number out of range, gives zero or false.
template <typename T>
T StreamRead(TextView text, bool boolAlpha = false)
{
    std::istringstream in(kvocore::utility::UTF16ToUTF8(text));
    if (boolAlpha)
        in >> std::boolalpha;
    T value{};
    in >> value;
    if (in.fail())
        return T{};
    return value;
}

Text DecimalText(uint64_t n)
{
    // The largest 64-bit number has 20 digits, so 24 characters hold it with its terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n));
    return kvocore::utility::AsciiToUTF16(buf);
}

// Name comparison without measuring the DOM string first.
bool NameEquals(const XMLCh* a, TextView b)
{
    if (!a)
        return false;
    for (char16_t c : b) {
        if (*a != c)
            return false;
        ++a;
    }
    // Both names must end together; otherwise "Nodes" would match "Node".
    return *a == 0;
}

// XML 1.0 allows just tab, line feed and carriage return below 0x20, and excludes FFFE and FFFF.
bool IsCarriedByXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

// Sets outDocument on success only. The document belongs to the parser, so it must not be used
// after the parser is gone.
bool ParseFile(XercesDOMParser& parser, TextView path, DOMDocument*& outDocument)
{
    try {
        parser.setValidationScheme(XercesDOMParser::Val_Auto);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        // Entity text then arrives as ordinary text nodes, the kind ChildValue reads.
        parser.setCreateEntityReferenceNodes(false);
        parser.setErrorHandler(&gThrowingErrorHandler);
        parser.parse(Utf8Path(path).c_str());
        parser.setErrorHandler(nullptr);
        DOMDocument* document = parser.getDocument();
        if (!document || !document->getDocumentElement())
            return false;
        outDocument = document;
        return true;
    } catch (...) {
        parser.setErrorHandler(nullptr);
        return false;
    }
}

// Removes the target before writing and again when writing fails, so a false result does not leave
// a half-written file behind as if it were complete.
bool WriteFile(DOMDocument* document, TextView path)
{
    if (!document)
        return false;
    const std::string target = Utf8Path(path);
    RemoveFile(target);
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    bool written = false;
    try {
        static const XMLCh kLS[] = u"LS";
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLS);
        if (!impl)
            return false;
        serializer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
        output = static_cast<DOMImplementationLS*>(impl)->createLSOutput();
        serializer->setNewLine(u"\n");
        output->setEncoding(u"UTF-8");
        DOMConfiguration* config = serializer->getDomConfig();
        for (const XMLCh* feature : {XMLUni::fgDOMWRTSplitCdataSections, XMLUni::fgDOMWRTDiscardDefaultContent,
                                     XMLUni::fgDOMWRTFormatPrettyPrint}) {
            // Setting a parameter the serializer does not support would throw and abandon the
            // write, hence the question first.
            if (config->canSetParameter(feature, true))
                config->setParameter(feature, true);
        }
        {
            // The inner scope closes the file before the output is released and before a failed
            // file is removed; Windows may refuse to delete a file that is still open.
            LocalFileFormatTarget fileTarget(target.c_str());
            output->setByteStream(&fileTarget);
            written = serializer->write(document, output);
            fileTarget.flush();
        }
    } catch (...) {
        written = false;
    }
    // Released outside the try block so that a failed write frees them too.
    if (output)
        output->release();
    if (serializer)
        serializer->release();
    if (!written)
        RemoveFile(target);
    return written;
}

// Accepts the words true and false; "1" gives false.
bool ParseBool(TextView text) { return StreamRead<bool>(text, true); }
int32_t ParseInt(TextView text) { return StreamRead<int32_t>(text); }
int64_t ParseInt64(TextView text) { return StreamRead<int64_t>(text); }
float ParseFloat(TextView text) { return StreamRead<float>(text); }

void GetAttribute(const DOMNode* node, TextView name, Text& out)
{
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return;
    const DOMAttr* attr = static_cast<const DOMElement*>(node)->getAttributeNode(Terminated(name));
    if (!attr || !attr->getValue())
        return;
    out = attr->getValue();
}

// A missing attribute leaves the caller's default in place, but one that is present and not a
// number sets 0.
void GetAttributeInt(const DOMNode* node, TextView name, int32_t& out)
{
    Text value;
    bool found = false;
    if (node && node->getNodeType() == DOMNode::ELEMENT_NODE) {
        const DOMAttr* attr = static_cast<const DOMElement*>(node)->getAttributeNode(Terminated(name));
        if (attr && attr->getValue()) {
            value = attr->getValue();
            found = true;
        }
    }
    if (found)
        out = ParseInt(value);
}

uint32_t CountChildElements(const DOMNode* node)
{
    if (!node)
        return 0;
    uint32_t n = 0;
    for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE)
            ++n;
    return n;
}

// Looks at direct children only and returns the first match.
DOMElement* FindChild(const DOMNode* node, TextView name)
{
    if (!node)
        return nullptr;
    for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        if (NameEquals(c->getNodeName(), name))
            return static_cast<DOMElement*>(c);
    }
    return nullptr;
}

DOMElement* FindChildElement(const DOMNode* node, TextView name) { return FindChild(node, name); }

// Like the number getters below, keeps the caller's default when the child is missing or empty,
// while text that does not parse overwrites it with false or zero.
void GetChildBool(const DOMNode* node, TextView name, bool& out)
{
    if (const XMLCh* v = ChildValue(node, name))
        out = ParseBool(v);
}

void GetChildInt(const DOMNode* node, TextView name, int32_t& out)
{
    if (const XMLCh* v = ChildValue(node, name))
        out = ParseInt(v);
}

void GetChildInt64(const DOMNode* node, TextView name, int64_t& out)
{
    if (const XMLCh* v = ChildValue(node, name))
        out = ParseInt64(v);
}

void GetChildFloat(const DOMNode* node, TextView name, float& out)
{
    if (const XMLCh* v = ChildValue(node, name))
        out = ParseFloat(v);
}

// Unlike the getters above, clears the output when there is no value.
void GetChildText(const DOMNode* node, TextView name, Text& out)
{
    const XMLCh* v = ChildValue(node, name);
    out = v ? Text(v) : Text();
}

// Always sets the output and wants the exact text, so " true" with a leading space is false here
// but true for GetChildBool.
void GetChildIsTrue(const DOMNode* node, TextView name, bool& out)
{
    const XMLCh* v = ChildValue(node, name);
    out = v && TextView(v) == u"true";
}

void GetChildTextToBuffer(const DOMNode* node, TextView name, char16_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    const XMLCh* v = ChildValue(node, name);
    const TextView value = v ? TextView(v) : TextView();
    // One place is kept for the terminator: with capacity 4, "abcdef" is stored as "abc".
    const size_t n = std::min(value.size(), capacity - 1);
    value.copy(buffer, n);
    buffer[n] = 0;
}

// Keeps valid surrogate pairs and replaces each lone half or forbidden character with U+FFFD. D800
// followed by 0041 becomes FFFD 0041. The length in code units stays the same.
Text SanitizeText(TextView text)
{
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                out.push_back(c);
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

// The new element belongs to the document but is not yet attached to the tree. A document node has
// no owner document, so it is used directly.
DOMElement* CreateElement(DOMNode* node, TextView name)
{
    if (!node)
        return nullptr;
    DOMDocument* doc = node->getNodeType() == DOMNode::DOCUMENT_NODE ? static_cast<DOMDocument*>(node)
                                                                      : node->getOwnerDocument();
    return doc->createElement(Terminated(name));
}

DOMElement* CreateElement(DOMNode* node, TextView name, TextView text)
{
    DOMElement* e = CreateElement(node, name);
    if (!e)
        return nullptr;
    // A quick test that spares ordinary text the extra copy. Any surrogate fails it, even in a
    // valid pair, and SanitizeText then sorts out which ones stay.
    const bool clean = std::all_of(text.begin(), text.end(), [](char16_t c) {
        return c >= 0x20 ? (c < 0xD800 || (c > 0xDFFF && c < 0xFFFE)) : (c == 0x09 || c == 0x0A || c == 0x0D);
    });
    const XMLCh* chars = clean ? Terminated(text, kTextSlot) : Terminated(SanitizeText(text), kTextSlot);
    e->appendChild(e->getOwnerDocument()->createTextNode(chars));
    return e;
}

DOMElement* AppendChild(DOMNode* parent, TextView name)
{
    if (!parent)
        return nullptr;
    DOMElement* e = CreateElement(parent, name);
    parent->appendChild(e);
    return e;
}

// Empty text gives an element without a text node, whereas AppendChildText adds one even then.
DOMElement* AppendChild(DOMNode* parent, TextView name, TextView text)
{
    if (!parent)
        return nullptr;
    DOMElement* e = text.empty() ? CreateElement(parent, name) : CreateElement(parent, name, text);
    parent->appendChild(e);
    return e;
}

DOMElement* AppendChildText(DOMNode* parent, TextView name, TextView text)
{
    if (!parent)
        return nullptr;
    DOMElement* e = CreateElement(parent, name, text);
    parent->appendChild(e);
    return e;
}

DOMElement* AppendVersionedChild(DOMNode* parent, TextView name, TextView version)
{
    DOMElement* e = AppendChild(parent, name);
    if (e)
        e->setAttribute(u"Version", Terminated(version, kValueSlot));
    return e;
}

DOMElement* AppendVersionedChild(DOMNode* parent, TextView name, TextView text, TextView version)
{
    DOMElement* e = AppendChild(parent, name, text);
    if (e)
        e->setAttribute(u"Version", Terminated(version, kValueSlot));
    return e;
}

DOMElement* AppendReference(DOMNode* parent, TextView name, TextView id)
{
    if (!parent)
        return nullptr;
    // Taken before the append, so the first reference gets Index 0. Element children of any name
    // are counted, so mixed lists share one numbering.
    const uint32_t index = ElementCountBeforeAppend(parent);
    DOMElement* e = CreateElement(parent, name);
    parent->appendChild(e);
    RememberAppend(parent, e, index + 1);
    e->setAttribute(u"Index", DecimalText(index).c_str());
    e->setAttribute(u"ObjectRef", Terminated(id, kValueSlot));
    return e;
}

DOMElement* AppendObjectRef(DOMNode* parent, TextView name, TextView id)
{
    DOMElement* e = AppendChild(parent, name);
    if (e)
        e->setAttribute(u"ObjectRef", Terminated(id, kValueSlot));
    return e;
}

// Expects the child to be already appended as the last element: with three elements in the parent
// it gets Index 2.
void SetIndexAttribute(DOMNode* parent, DOMElement* child)
{
    if (!parent || !child)
        return;
    const uint32_t count = CountChildElements(parent);
    child->setAttribute(u"Index", DecimalText(count ? count - 1 : 0).c_str());
}

// The new element takes the old one's position but not its attributes. Returns null and changes
// nothing when the child does not exist.
DOMElement* ReplaceChildText(DOMNode* parent, TextView name, TextView text)
{
    DOMElement* old = FindChild(parent, name);
    if (!old)
        return nullptr;
    DOMElement* fresh = CreateElement(parent, name, text);
    parent->replaceChild(fresh, old);
    gListCounts.erase(parent); // the released node's address may come back
    // A node may be released only after it has left the tree, so this follows replaceChild.
    // Pointers to the old element are invalid from here on.
    old->release();
    return fresh;
}

// Adds one entry per child element, an empty text when it has no reference, so positions in the
// result match those of the elements. ObjectRef is preferred over ObjectURef.
void CollectReferences(const DOMNode* node, std::vector<Text>& out)
{
    if (!node)
        return;
    for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const auto* e = static_cast<const DOMElement*>(c);
        const DOMAttr* ref = e->getAttributeNode(u"ObjectRef");
        if (!ref)
            ref = e->getAttributeNode(u"ObjectURef");
        out.push_back(ref && ref->getValue() ? Text(ref->getValue()) : Text());
    }
}

// The cache is keyed by node address, which a later document may reuse for a different node.
void ForgetListCounts() { gListCounts.clear(); }

void SetObjectIndex(ObjectIndex* index) { gObjectIndex = index; }
ObjectIndex* GetObjectIndex() { return gObjectIndex; }
void SetObjectIndexRoot(DOMElement* root) { gObjectIndexRoot = root; }
DOMElement* GetObjectIndexRoot() { return gObjectIndexRoot; }

Text ToText(const XMLCh* chars) { return chars ? Text(chars) : Text(); }

bool HasName(const DOMNode* node, TextView name) { return node && NameEquals(node->getNodeName(), name); }

} // namespace XmlUtils
