// The in-memory project document: a compact XML tree of elements and text nodes.
//
// Nodes live in 2 MiB chunks aligned to their size, elements (20 bytes) and texts (12 bytes) in
// chunks of their own, so a node finds its document and its kind from its own address; links
// between nodes are 32-bit indices. Element and attribute names are interned as
// small ids; texts are kept as UTF-8 in a character arena; attribute values are decimal numbers
// kept inline or interned texts. Attributes stay sorted by name (UTF-16 code unit order), the
// order in which they are written. The member names follow the DOM names that the writers use.
//
// Nodes are made by their document and freed with it; a node is appended once, to one parent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/kvoString.h"

namespace XmlUtils {

using Text = kvocore::UTF16String;
using TextView = std::u16string_view;

class Document;
class Element;
class Writer;

class Node {
public:
    enum NodeType : uint8_t { ELEMENT_NODE = 1, TEXT_NODE = 3 };

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeType getNodeType() const;
    // The element's name, or "#text"; 0-terminated, valid while the document lives.
    const char16_t* getNodeName() const;
    // The text of a text node (empty for an element).
    Text getNodeValue() const;
    // The text of a text node as UTF-8 (empty for an element).
    std::string_view getValueUTF8() const;

    Node* getFirstChild() const;
    Node* getLastChild() const;
    Node* getNextSibling() const;
    Element* getFirstElementChild() const;
    Element* getNextElementSibling() const;
    Document* getOwnerDocument() const;
    // The element's name id in its document (see Document::NameId); kNoName for a text node.
    uint32_t getNameId() const;

    // Appends a node of the same document that has no parent yet; returns it. Text nodes take
    // no children (null is returned).
    Node* appendChild(Node* child);
    // Puts fresh (without a parent) in the place of old, a child of this node; returns old,
    // which is then detached. Null when old is not a child.
    Node* replaceChild(Node* fresh, Node* old);
    // Detaches the child; returns it, or null when it is not a child of this node.
    Node* removeChild(Node* old);

protected:
    Node() = default;
    friend class Document;
    friend class Element;

    static constexpr uint32_t kAttachedBit = 1u << 27;     // element: has a parent (name ids stay below)
    static constexpr uint32_t kTextAttachedBit = 1u << 31; // text: has a parent (lengths stay below)

    bool IsAttached() const;
    void SetAttached(bool attached);
    // True when the node at index is a child of this element; prev is its previous sibling
    // (null for the first child).
    bool FindChildAt(uint32_t index, Node*& prev) const;

    uint32_t mNext = 0;
    uint32_t mA = 0; // element: first child; text: arena reference
    uint32_t mB = 0; // element: last child; text: length in bytes | attached bit
};

class Element : public Node {
public:
    const char16_t* getTagName() const { return getNodeName(); }
    // The attribute's value; the empty text when it is missing.
    Text getAttribute(TextView name) const;
    bool hasAttribute(TextView name) const;
    // The value when present; false when the attribute is missing.
    bool getAttribute(TextView name, Text& out) const;
    // Sets or replaces the attribute (kept in name order).
    void setAttribute(TextView name, TextView value);
    // For parsers: adds the attribute by name id with its UTF-8 value (kept in name order); false
    // when the element has it already.
    bool addAttributeUTF8(uint32_t nameId, std::string_view value);
    bool removeAttribute(TextView name);
    uint32_t getChildElementCount() const;
    Element* getLastElementChild() const;

    // Look-ups for readers, without copying. Names are looked up once and compared as ids.
    // The first element child with this name (by id), or null.
    Element* findChildElement(TextView name) const;
    Element* findChildElement(uint32_t nameId) const;
    // The attribute's value as UTF-8: a view into the document, or for numbers into digits.
    // False when the attribute is missing.
    bool getAttributeUTF8(TextView name, char (&digits)[16], std::string_view& out) const;
    // The attribute's value when it is kept as a number (a decimal of at most nine digits
    // without leading zeros); false when it is missing or kept as a text.
    bool getAttributeNumber(TextView name, uint32_t& out) const;
    // The text of the named child: its first child when that is a text node. False when the
    // child is missing or its first child is not a text (an empty element).
    bool getChildTextUTF8(TextView name, std::string_view& out) const;

private:
    friend class Node;
    friend class Document;
    Element() = default;
    // The stored value of the named attribute; false when it is missing.
    bool findAttributeValue(TextView name, uint32_t& value) const;
    uint32_t mAttrs = 0; // first attribute
    uint32_t mName = 0;  // attached bit | name id
};

// Writes bytes, reporting failure; the serializer writes through this.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const char* data, size_t size) = 0;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Element* createElement(TextView name);
    // For parsers: names and values given as valid UTF-8. An element by a name id of InternNameUTF8.
    uint32_t InternNameUTF8(std::string_view name);
    Element* createElementWithName(uint32_t nameId);
    // For parsers: a new element or text of this document appended to parent as its last child.
    Element* appendNewElement(Element* parent, uint32_t nameId);
    Node* appendNewTextUTF8(Element* parent, std::string_view utf8);
    // The UTF-8 form of a name id; valid while the document lives.
    std::string_view NameUTF8(uint32_t nameId) const { return mNames[nameId].utf8; }
    // The text is stored as given (lone surrogates become U+FFFD in the UTF-8 form).
    Node* createTextNode(TextView text);
    Node* createTextNodeUTF8(std::string_view utf8);
    Element* getDocumentElement() const;
    // The id of an element name used in this document, or kNoName: comparing ids is cheaper
    // than comparing names when many elements are looked at.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    uint32_t NameId(TextView name) const { return FindName(name); }
    // Makes the element the document element (replacing none: only when there is none yet).
    bool setDocumentElement(Element* root);

    // Element counts of long lists, kept by XmlUtils::AppendReference so that appending to a
    // list does not count it again: by list, its last child when counted and the count then.
    struct ListCount {
        const Node* last;
        uint32_t count;
    };
    std::unordered_map<const Node*, ListCount>& ListCounts() { return mListCounts; }

    // Elements made from now on with one of these names (ids of NameId or InternNameUTF8) are
    // noted in the order made, whether they are attached or not: a writer that changes every such
    // element finds them without walking the tree.
    void NoteElementsNamed(uint32_t first, uint32_t second = kNoName) { mNotedNames[0] = first, mNotedNames[1] = second; }
    const std::vector<Element*>& NotedElements() const { return mNoted; }

    // Pretty-printed UTF-8 with the declaration, in the layout of the host's XML library;
    // false when the sink fails. A large document is written with the help of up to threads
    // helper threads (0: as many as the machine offers, at most 6; 1: none); the bytes are the same.
    bool Serialize(ByteSink& sink, unsigned threads = 0) const;

    // Builds a stretch of the document element's content on a thread of its own (XmlQuickScan):
    // its nodes, attributes, texts and values go to ranges of the document's storage set aside
    // for it, so that sections build side by side; names are interned under a lock.
    class Section;
    // Sections for stretches of these sizes (bytes of XML) of an empty document: the first holds
    // the document element, the others its later top-level content. Empty when the document
    // cannot set aside that much.
    std::vector<std::unique_ptr<Section>> BeginSections(const std::vector<size_t>& sizes);
    // Takes back what the sections built, once they are all done, and appends the top-level
    // content of the later sections to the document element in their order. False (the
    // document then holds no usable tree) when the first section made no document element.
    bool EndSections(std::vector<std::unique_ptr<Section>>& sections);

    // Node chunks of a document that is built apart and then adopted (Adopt) are not asked to be
    // huge pages, so that the unused end of its last chunks takes no memory. On by default.
    void SetLargePages(bool large) { mLargePages = large; }

    // A document built apart (on another thread) to be adopted: the element whose children are
    // taken, and what the number values of the renumbered attributes become.
    struct Adoptee {
        Document* part = nullptr;
        Element* from = nullptr;
        std::function<uint32_t(uint32_t)> renumber;
    };
    // Moves every node, attribute and text of the parts into this document, without copying
    // them, and appends the children of each part's from to parent (an element of this document),
    // part after part, in their order. Number values of the attributes named in renumbered pass
    // through the part's renumber. The parts are walked by up to threads threads (0: as many as
    // the machine offers, at most 8), are left empty and are not used again. Throws
    // std::length_error, having changed nothing, when this document cannot take that much. No
    // document may be used by another thread meanwhile.
    void Adopt(const std::vector<Adoptee>& parts, Element* parent, const std::vector<TextView>& renumbered,
               unsigned threads = 0);

    // What the tree holds, for measurements.
    struct Stats {
        size_t nodes = 0;
        size_t attributes = 0;
        size_t textBytes = 0;
        size_t bytesReserved = 0;
    };
    Stats GetStats() const;

private:
    friend class Node;
    friend class Element;
    friend class Writer;
    friend class Section;
    struct Chunk;
    bool StartTag(Writer& w, const Node* element, char (&digits)[16]) const;
    void WriteSiblings(Writer& w, const Node* first, const Node* stop, uint32_t level, bool firstPlaced) const;
    bool WritePieces(Writer& w, const Node* first, unsigned threads) const;
    struct Attr {
        uint32_t next;
        uint32_t name;
        uint32_t value; // kNumberBit | number, or interned value id
    };
    struct Name {
        Text utf16;
        std::string utf8;
    };
    static constexpr uint32_t kNumberBit = 1u << 31;

    enum PoolKind : uint32_t { kElementPool = 0, kTextPool = 1 };
    uint32_t NewNode(PoolKind kind);
    void LinkLast(Element* parent, uint32_t index, Node* child);
    Node* NodeAt(uint32_t index) const;
    static const Chunk* ChunkOf(const Node* node);
    static uint32_t IndexOf(const Node* node);
    static Document* DocumentOf(const Node* node);

    uint32_t InternName(TextView name);
    uint32_t FindName(TextView name) const; // kNoName when never used
    uint32_t InternValue(TextView value);
    uint32_t InternValueUTF8(std::string_view value);
    uint32_t AddName(Text utf16, std::string utf8);
    // The attribute list with the value set or added (in name order); false when it was there and
    // replace is false.
    bool SetAttr(uint32_t& first, uint32_t nameId, uint32_t value, bool replace);
    // SetAttr with the names' texts and the new attribute's slot from the caller.
    template <typename NameOf, typename MakeAttr>
    bool InsertAttr(uint32_t& first, uint32_t nameId, uint32_t value, bool replace, const NameOf& nameOf,
                    const MakeAttr& makeAttr);
    struct AdoptBases;
    // Rewrites the part's links, names, attributes and text references for its place here.
    static void Relocate(Document& part, const AdoptBases& bases, const std::vector<TextView>& renumbered,
                         const std::function<uint32_t(uint32_t)>& renumber);
    Text ValueText(uint32_t value) const;
    std::string_view ValueUTF8(uint32_t value, char (&digits)[16]) const;
    uint32_t NewAttr();
    Attr& AttrAt(uint32_t index) { return mAttrChunks[index >> kAttrChunkBits][index & kAttrChunkMask]; }
    const Attr& AttrAt(uint32_t index) const { return mAttrChunks[index >> kAttrChunkBits][index & kAttrChunkMask]; }
    uint32_t StoreText(std::string_view utf8);
    std::string_view TextAt(uint32_t ref, uint32_t length) const;

    static constexpr uint32_t kAttrChunkBits = 16;
    static constexpr uint32_t kAttrChunkMask = (1u << kAttrChunkBits) - 1;
    static constexpr uint32_t kArenaChunkBits = 20;

    struct Pool {
        std::vector<Chunk*> chunks;
        uint32_t used = 0; // slots handed out in the last chunk
    };
    Pool mPools[2];
    std::vector<std::unique_ptr<Attr[]>> mAttrChunks;
    uint32_t mAttrCount = 1; // attribute 0 stands for none
    std::vector<std::unique_ptr<char[]>> mArena;
    uint32_t mArenaUsed = 0; // bytes used in the last arena chunk
    std::deque<Name> mNames;
    std::unordered_map<TextView, uint32_t> mNameIds;
    std::unordered_map<std::string_view, uint32_t> mNameIdsUTF8;
    // Values by either form. A value interned from UTF-8 keeps no UTF-16 form (it is made when
    // asked for), and the same text may have an id of each kind: value ids are never compared.
    // An id's top bits below kNumberBit choose the table: 0 for values interned here, then one
    // for each section.
    static constexpr uint32_t kValueTableShift = 27;
    static constexpr uint32_t kValueIndexMask = (1u << kValueTableShift) - 1;
    static constexpr uint32_t kMaxSections = (kNumberBit >> kValueTableShift) - 1;
    const Name& ValueAt(uint32_t value) const
    {
        return (value >> kValueTableShift) ? mSectionValues[(value >> kValueTableShift) - 1][value & kValueIndexMask]
                                           : mValues[value];
    }
    std::deque<Name> mValues;
    std::vector<std::deque<Name>> mSectionValues;
    std::unordered_map<TextView, uint32_t> mValueIds;
    std::unordered_map<std::string_view, uint32_t> mValueIdsUTF8;
    uint32_t mArenaCurrent = 0xFFFFFFFFu; // the arena chunk that small texts go to
    // Recently used names and values by the address of the caller's characters (mostly literals);
    // an entry counts only when its characters still equal the interned text.
    struct RecentText {
        const char16_t* data = nullptr;     // the caller's characters
        const char16_t* interned = nullptr; // the interned text's characters
        size_t size = 0;
        uint32_t id = 0;
        bool Matches(TextView text) const
        {
            return data == text.data() && size == text.size() && data &&
                   std::memcmp(interned, text.data(), size * sizeof(char16_t)) == 0;
        }
    };
    static constexpr size_t kRecentTexts = 2048;
    RecentText mRecentNames[kRecentTexts];
    RecentText mRecentValues[kRecentTexts];
    std::string mScratch; // a text's UTF-8 form before it is stored
    size_t mTextBytes = 0;
    size_t mNodeCount = 0;
    size_t mAttrTotal = 0;
    std::mutex mNameLock; // held by sections while they intern names
    uint32_t mRoot = 0;
    std::unordered_map<const Node*, ListCount> mListCounts;
    uint32_t mNotedNames[2] = {kNoName, kNoName};
    std::vector<Element*> mNoted;
    bool mLargePages = true;
    const uint64_t mSerial; // unique to this document in the process, for FindName's cache
};

class Document::Section {
public:
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    // The name's id in the document and the document's copy of it.
    uint32_t InternName(std::string_view utf8, std::string_view& stored);
    // The first section's document element (not yet set as such).
    Element* NewElement(uint32_t nameId);
    // A new element or text appended to parent as its last child; a null parent is the document
    // element, for the top-level content of a later section.
    Element* AppendElement(Element* parent, uint32_t nameId);
    void AppendText(Element* parent, std::string_view utf8);
    // False when the element has the attribute already.
    bool AddAttribute(Element* element, uint32_t nameId, std::string_view value);
    bool HasRoot() const { return mRoot != 0; }
    bool SetRoot(Element* root);
    // The last section: the name of the end tag that closed the document element.
    void CloseRoot(uint32_t nameId) { mRootEndName = nameId; }

private:
    friend class Document;
    Section(Document& document, uint32_t table) : mDocument(document), mTable(table) {}
    uint32_t NewNode(PoolKind kind);
    uint32_t NewAttr();
    uint32_t StoreText(std::string_view utf8);
    uint32_t InternValue(std::string_view value);
    void Link(Element* parent, uint32_t index, Node* child);

    // Chunk numbers set aside in one of the document's arrays: [next, end), current the one
    // being filled (kNone before the first) with used slots or bytes.
    struct Range {
        static constexpr uint32_t kNone = 0xFFFFFFFFu;
        uint32_t next = 0;
        uint32_t end = 0;
        uint32_t current = kNone;
        uint32_t used = 0;
    };
    Document& mDocument;
    uint32_t mTable; // value table: ids carry table << kValueTableShift
    Range mPools[2];
    Range mAttrs;
    Range mArena;
    std::deque<Name> mValues;
    std::unordered_map<std::string_view, uint32_t> mValueIds;
    std::vector<const Text*> mNameTexts; // by id, the names interned here
    uint32_t mFirst = 0;                  // top-level content: first and last node
    uint32_t mLast = 0;
    uint32_t mRoot = 0;
    uint32_t mRootEndName = kNoName;
    size_t mTextBytes = 0;
    size_t mNodes = 0;
    size_t mAttrCount = 0;
};

} // namespace XmlUtils
