/*
 * Keeps an XML tree in large chunks of small fixed-size nodes that refer to each other and to
 * names, attributes and text bytes by 32-bit numbers instead of pointers. A node finds its
 * document through the header of its chunk, so the node calls need no stored back pointer. A tree
 * grows on one thread through the create and append calls, on several through BeginSections and
 * EndSections, or through Adopt, which takes over the chunks of documents built apart. Serialize
 * walks the links and writes laid-out UTF-8, with helper threads when the document element has
 * many children.
 */
#include "ProjectXml/XmlTree.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XmlUtils {

// A block of node slots of one kind; the header sits in the first slots.
struct Document::Chunk {
    // Masking a node's address leads to this header, so these fields turn a bare Node pointer into
    // its document, its index and its kind. The index is the chunk's place in the pool's list and
    // must change along with that place, as Relocate does.
    Document* document;
    uint32_t index;
    uint32_t kind;
};

namespace {

// Elements and texts live in pools of their own: an index with kTextBit set is a text node.
constexpr size_t kChunkBytes = size_t(1) << 21;
constexpr uint32_t kTextBit = 1u << 31;
constexpr uint32_t kSlotBytes[2] = {sizeof(Element), sizeof(Node)};
// The division rounds down: 104857 elements of 20 bytes or 174762 texts of 12 bytes fit into 2
// MiB, and the few bytes left at the end stay unused.
constexpr uint32_t kSlotsPerChunk[2] = {kChunkBytes / sizeof(Element), kChunkBytes / sizeof(Node)};
constexpr uint32_t kHeaderBytes = 16;
// Rounds the 16 header bytes up to whole slots, 1 for elements and 2 for texts. Slot 0 of the
// first chunk is thereby taken, which lets index 0 mean "no node" in the links.
constexpr uint32_t kFirstSlot[2] = {(kHeaderBytes + sizeof(Element) - 1) / sizeof(Element),
                                    (kHeaderBytes + sizeof(Node) - 1) / sizeof(Node)};
static_assert(sizeof(Element) == 20 && sizeof(Node) == 12, "compact nodes");
constexpr uint32_t kArenaChunkBytes = 1u << 20;
constexpr uint32_t kMaxArenaChunks = 1u << 12;

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "0" or a decimal without leading zeros of at most nine digits.
bool IsInlineNumber(TextView v)
{
    // A leading zero must be refused because just the numeric value is kept: 007 would come back
    // as 7. Nine digits at most leave room for kNumberBit in the same 32-bit word.
    if (v.empty() || v.size() > 9 || !IsAsciiDigit(v[0]) || (v[0] == u'0' && v.size() > 1))
        return false;
    for (char16_t c : v)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

uint32_t NumberOf(TextView v)
{
    // Relies on IsInlineNumber having passed: other characters are not checked here, and nine
    // digits cannot overflow 32 bits.
    uint32_t n = 0;
    for (char16_t c : v)
        n = n * 10 + uint32_t(c - u'0');
    return n;
}

// UTF-16 to UTF-8 into out, which holds at least 3 bytes per code unit; the bytes written. A
// lone surrogate becomes U+FFFD.
size_t EncodeUTF8(TextView text, char* out)
{
    char* at = out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            *at++ = char(c);
            continue;
        }
        // The size test keeps a high surrogate at the very end from being paired with a character
        // past the text. D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the
        // second unit is then skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *at++ = char(0xF0 | (c >> 18));
            *at++ = char(0x80 | ((c >> 12) & 0x3F));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *at++ = char(0x80 | (c & 0x3F));
    }
    return size_t(at - out);
}

std::string ToUTF8(TextView text)
{
    // Sized for the worst case and cut afterwards. Three bytes per unit are enough for surrogate
    // pairs too, since a pair takes four bytes for its two units.
    std::string s(text.size() * 3, '\0');
    s.resize(EncodeUTF8(text, s.data()));
    return s;
}

// A node chunk: aligned to its size, and asked to be one huge page, so that walking a large tree
// does not miss the address cache at every few nodes.
// Mapped on its own rather than taken from the heap: an aligned heap block leaves free memory of
// its size beside it, which on a thread's own heap stays taken after the thread is done.
void* NewChunkBlock(bool large = true)
{
    // Maps twice the size so that an aligned block must lie inside, then unmaps what stands before
    // and after it. A mapping at 0x300000 ends at 0x700000: the block becomes 0x400000 to
    // 0x600000, and 1 MiB goes back on either side.
    void* mapped = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (at + kChunkBytes - 1) & ~(uintptr_t(kChunkBytes) - 1);
    if (aligned > at)
        munmap(mapped, aligned - at);
    if (aligned + kChunkBytes < at + 2 * kChunkBytes)
        munmap(reinterpret_cast<void*>(aligned + kChunkBytes), at + 2 * kChunkBytes - aligned - kChunkBytes);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice alone: the result is ignored, and where the system declines it the block works with
    // ordinary pages.
    if (large)
        madvise(block, kChunkBytes, MADV_HUGEPAGE);
#else
    (void)large;
#endif
    return block;
}

// Hands the pages of a node chunk from its first unused slot on back to the system; nothing is
// made there any more.
void ReleaseChunkTail(void* chunk, size_t usedBytes)
{
    const size_t page = 4096;
    // Rounds up so that the page still holding used slots is kept: with 5000 used bytes the
    // release starts at 8192. The range stays mapped, so the destructor can still unmap the chunk
    // as a whole.
    const size_t from = (usedBytes + page - 1) / page * page;
    if (from < kChunkBytes)
        madvise(static_cast<char*>(chunk) + from, kChunkBytes - from, MADV_DONTNEED);
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The character references of the serializer, by byte.
struct Escapes {
    // A null entry means that the byte is written as it stands.
    const char* reference[256] = {};
};

constexpr Escapes MakeEscapes(bool attribute)
{
    Escapes e;
    e.reference[uint8_t('&')] = "&amp;";
    e.reference[uint8_t('<')] = "&lt;";
    // Written as a reference because an XML parser turns a literal carriage return into a line
    // feed on reading.
    e.reference[uint8_t('\r')] = "&#xD;";
    if (attribute) {
        e.reference[uint8_t('"')] = "&quot;";
        // A parser normalizes literal tabs and line feeds inside an attribute value to spaces, so
        // both need references to survive a round trip. In element content they are kept, hence
        // the difference between the two tables.
        e.reference[uint8_t('\t')] = "&#x9;";
        e.reference[uint8_t('\n')] = "&#xA;";
    } else {
        e.reference[uint8_t('>')] = "&gt;";
    }
    return e;
}

constexpr Escapes kTextEscapes = MakeEscapes(false);
constexpr Escapes kAttrEscapes = MakeEscapes(true);

} // namespace

// ---------------------------------------------------------------------------------------------
// Document: storage

namespace {
// Atomic because documents may be made on several threads at once. The first document gets serial
// 1, so a zero serial in tFoundNames marks an entry that was not filled yet.
std::atomic<uint64_t> gDocumentSerial{0};
}

Document::Document() : mSerial(++gDocumentSerial)
{
    // The first attribute chunk exists from the start, and its place 0 is not handed out because 0
    // ends an attribute list. BeginSections relies on this chunk and starts its own ranges at
    // chunk 1.
    mAttrChunks.push_back(std::make_unique_for_overwrite<Attr[]>(size_t(1) << kAttrChunkBits));
}

Document::~Document()
{
    // Node destructors are not run, so a node must not come to own anything outside the document's
    // storage. Null entries are places that BeginSections set aside and no section filled.
    for (Pool& pool : mPools)
        for (Chunk* c : pool.chunks)
            if (c)
                munmap(c, kChunkBytes);
}

// Takes the next slot of the pool's last chunk, or the first usable slot of a new chunk. The slot
// is raw memory in which the caller constructs the node. Slots are not handed out again after
// removeChild, so a detached node stays usable.
uint32_t Document::NewNode(PoolKind kind)
{
    Pool& pool = mPools[kind];
    if (pool.chunks.empty() || pool.used == kSlotsPerChunk[kind]) {
        // Stops before an index could reach kTextBit. With 104857 elements per chunk the element
        // pool ends at 20479 chunks, which keeps the top bit free to tell texts from elements.
        if (pool.chunks.size() >= (size_t(kTextBit) / kSlotsPerChunk[kind]) - 1)
            throw std::length_error("XML document too large");
        void* block = NewChunkBlock(mLargePages);
        auto* chunk = static_cast<Chunk*>(block);
        chunk->document = this;
        chunk->index = uint32_t(pool.chunks.size());
        chunk->kind = kind;
        pool.chunks.push_back(chunk);
        pool.used = kFirstSlot[kind];
    }
    const uint32_t index = uint32_t(pool.chunks.size() - 1) * kSlotsPerChunk[kind] + pool.used++;
    ++mNodeCount;
    return kind == kTextPool ? (index | kTextBit) : index;
}

// Splits the index into chunk and slot. Element index 104858 is chunk 1, slot 1, thus 20 bytes
// into that chunk, right after its header slot. Index 0 gives null, which is how child and sibling
// walks end.
Node* Document::NodeAt(uint32_t index) const
{
    if (!index)
        return nullptr;
    // Each kind divides by its own constant.
    if (index & kTextBit) {
        index &= ~kTextBit;
        char* base = reinterpret_cast<char*>(mPools[kTextPool].chunks[index / kSlotsPerChunk[kTextPool]]);
        return reinterpret_cast<Node*>(base + size_t(index % kSlotsPerChunk[kTextPool]) * kSlotBytes[kTextPool]);
    }
    char* base = reinterpret_cast<char*>(mPools[kElementPool].chunks[index / kSlotsPerChunk[kElementPool]]);
    return reinterpret_cast<Node*>(base + size_t(index % kSlotsPerChunk[kElementPool]) * kSlotBytes[kElementPool]);
}

// Works because each chunk is aligned to its own size: clearing the low 21 bits of an address
// inside it gives the header. The node must therefore live in a chunk; a Node on the stack or the
// heap would lead to unrelated memory.
const Document::Chunk* Document::ChunkOf(const Node* node)
{
    const auto at = reinterpret_cast<uintptr_t>(node);
    return reinterpret_cast<const Chunk*>(at & ~(uintptr_t(kChunkBytes) - 1));
}

Document* Document::DocumentOf(const Node* node) { return ChunkOf(node)->document; }

// The inverse of NodeAt, computed from the address and the chunk header alone. It depends on the
// header's index matching the chunk's place in the pool.
uint32_t Document::IndexOf(const Node* node)
{
    const Chunk* chunk = ChunkOf(node);
    const auto offset = uint32_t(reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(chunk));
    if (chunk->kind == kTextPool)
        return (chunk->index * kSlotsPerChunk[kTextPool] + offset / kSlotBytes[kTextPool]) | kTextBit;
    return chunk->index * kSlotsPerChunk[kElementPool] + offset / kSlotBytes[kElementPool];
}

namespace {

// kRecentTexts is a power of two.
size_t RecentSlot(const char16_t* data, size_t size, size_t slots)
{
    // The characters are two bytes wide, so the lowest address bit carries nothing and is shifted
    // out. The mask replaces a remainder, which is right just for a power of two, so both tables
    // using this must keep such a size.
    const auto at = reinterpret_cast<uintptr_t>(data);
    return ((at >> 1) ^ (at >> 11) ^ size) & (slots - 1);
}

} // namespace

// Tries the small table keyed by the caller's address and size before hashing the characters. A
// name found through the map replaces whatever its slot held; a name added just now enters the
// table on its next lookup.
uint32_t Document::InternName(TextView name)
{
    RecentText& recent = mRecentNames[RecentSlot(name.data(), name.size(), kRecentTexts)];
    if (recent.Matches(name))
        return recent.id;
    auto it = mNameIds.find(name);
    if (it != mNameIds.end()) {
        recent = {name.data(), mNames[it->second].utf16.data(), name.size(), it->second};
        return it->second;
    }
    return AddName(Text(name), ToUTF8(name));
}

// Looks up by the UTF-8 form, so a reader of UTF-8 input pays for the conversion to UTF-16 when a
// name is new and not at each use.
uint32_t Document::InternNameUTF8(std::string_view name)
{
    auto it = mNameIdsUTF8.find(name);
    if (it != mNameIdsUTF8.end())
        return it->second;
    return AddName(kvocore::utility::UTF8ToUTF16(name), std::string(name));
}

uint32_t Document::AddName(Text utf16, std::string utf8)
{
    // An element keeps its name id and the attached flag in one word, so an id must stay below
    // that bit.
    if (mNames.size() >= Node::kAttachedBit)
        throw std::length_error("too many XML names");
    const auto id = uint32_t(mNames.size());
    mNames.push_back({std::move(utf16), std::move(utf8)});
    // The map keys are views of the strings stored here, so a Name must neither move nor change
    // once it is added. Sections also keep pointers to it.
    const Name& added = mNames.back();
    // A UTF-8 form already known (a lone surrogate and U+FFFD share one) keeps its first id.
    mNameIds.emplace(TextView(added.utf16), id);
    mNameIdsUTF8.emplace(std::string_view(added.utf8), id);
    return id;
}

namespace {

// FindName's answers on this thread by the caller's characters (mostly literals, which readers
// look up again and again): the document, the text's address and size, and the id, kNoName too
// while no name has been added since. An entry counts only while the characters still equal the
// name found, or for a miss the copy kept of a short text.
struct FoundName {
    static constexpr size_t kCopied = 24;
    uint64_t serial = 0;
    const char16_t* data = nullptr;
    uint32_t size = 0;
    uint32_t names = 0; // the document's name count when looked up
    uint32_t id = 0;
    char16_t copy[kCopied];
};
constexpr size_t kFoundNames = 256;
thread_local FoundName tFoundNames[kFoundNames];

} // namespace

// Leaves the document as it is and stores its answers in a table of the calling thread, so readers
// on several threads do not disturb each other as long as no one adds names meanwhile. Returns
// kNoName for a name the document does not hold.
uint32_t Document::FindName(TextView name) const
{
    const RecentText& recent = mRecentNames[RecentSlot(name.data(), name.size(), kRecentTexts)];
    if (recent.Matches(name))
        return recent.id;
    FoundName& found = tFoundNames[RecentSlot(name.data(), name.size(), kFoundNames)];
    // The serial tells apart two documents even when one was made at the address of the other,
    // which comparing pointers could not do.
    if (found.serial == mSerial && found.data == name.data() && found.size == name.size() && name.data()) {
        if (found.id != kNoName) {
            // The sizes are equal already. The characters are compared again because the caller
            // may have put another name into the same memory since.
            if (std::memcmp(mNames[found.id].utf16.data(), name.data(), name.size() * sizeof(char16_t)) == 0)
                return found.id;
        } else if (found.names == mNames.size() &&
                   std::memcmp(found.copy, name.data(), name.size() * sizeof(char16_t)) == 0) {
            return kNoName;
        }
    }
    auto it = mNameIds.find(name);
    const uint32_t id = it == mNameIds.end() ? kNoName : it->second;
    // A miss on a longer name is not remembered, as there would be no copy to compare with. A hit
    // of any length is, since its characters stand in mNames.
    if (id != kNoName || name.size() <= FoundName::kCopied) {
        found.serial = mSerial;
        found.data = name.data();
        found.size = uint32_t(name.size());
        found.names = uint32_t(mNames.size());
        found.id = id;
        if (id == kNoName)
            std::memcpy(found.copy, name.data(), name.size() * sizeof(char16_t));
    }
    return id;
}

// A short plain number becomes the id itself and takes no storage: 42 is kNumberBit | 42, while
// 007 or 1000000000 is stored as text. Other values are stored with both their UTF-16 and UTF-8
// forms.
uint32_t Document::InternValue(TextView value)
{
    if (IsInlineNumber(value))
        return kNumberBit | NumberOf(value);
    RecentText& recent = mRecentValues[RecentSlot(value.data(), value.size(), kRecentTexts)];
    if (recent.Matches(value))
        return recent.id;
    auto it = mValueIds.find(value);
    if (it != mValueIds.end()) {
        recent = {value.data(), mValues[it->second].utf16.data(), value.size(), it->second};
        return it->second;
    }
    if (mValues.size() > kValueIndexMask)
        throw std::length_error("too many XML attribute values");
    // Entered in the UTF-16 map alone. The same value coming through InternValueUTF8 is looked up
    // in the other map and gets an entry of its own, so two different ids do not prove two
    // different values.
    mValues.push_back({Text(value), ToUTF8(value)});
    const auto id = uint32_t(mValues.size() - 1);
    mValueIds.emplace(TextView(mValues.back().utf16), id);
    return id;
}

namespace {

// "0" or a decimal without leading zeros of at most nine digits, as UTF-8.
bool InlineNumberUTF8(std::string_view value, uint32_t& n)
{
    if (value.empty() || value.size() > 9 || (value[0] == '0' && value.size() > 1))
        return false;
    n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint32_t(c - '0');
    }
    return true;
}

} // namespace

// Stores the UTF-8 form alone and leaves the UTF-16 one empty, which spares a conversion for
// values that are just read and written again. ValueText converts when somebody asks for UTF-16.
uint32_t Document::InternValueUTF8(std::string_view value)
{
    if (uint32_t n; InlineNumberUTF8(value, n))
        return kNumberBit | n;
    auto it = mValueIdsUTF8.find(value);
    if (it != mValueIdsUTF8.end())
        return it->second;
    if (mValues.size() > kValueIndexMask)
        throw std::length_error("too many XML attribute values");
    mValues.push_back({Text(), std::string(value)});
    const auto id = uint32_t(mValues.size() - 1);
    mValueIdsUTF8.emplace(std::string_view(mValues.back().utf8), id);
    return id;
}

Text Document::ValueText(uint32_t value) const
{
    if (value & kNumberBit) {
        char digits[16];
        const std::string_view d = ValueUTF8(value, digits);
        return Text(d.begin(), d.end());
    }
    const Name& v = ValueAt(value);
    // An empty UTF-16 form beside a non-empty UTF-8 form marks a value that came in as UTF-8. When
    // both are empty the value itself is empty, and that is returned below.
    if (v.utf16.empty() && !v.utf8.empty())
        return kvocore::utility::UTF8ToUTF16(v.utf8);
    return v.utf16;
}

// For a number the view points into the caller's digits and lasts as long as that array; otherwise
// it points into the document. The digits are filled from the end, so 205 is stored as 5, 0, 2
// from right to left, and the do loop makes 0 come out as one digit.
std::string_view Document::ValueUTF8(uint32_t value, char (&digits)[16]) const
{
    if (!(value & kNumberBit))
        return ValueAt(value).utf8;
    uint32_t n = value & ~kNumberBit;
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n);
    return std::string_view(p, size_t(end - p));
}

// mAttrCount is the next free place, mAttrTotal the number of attributes made. The two drift apart
// because Adopt and EndSections move the place forward to a chunk border, so statistics must use
// the total.
uint32_t Document::NewAttr()
{
    if ((mAttrCount >> kAttrChunkBits) >= mAttrChunks.size()) {
        if (mAttrChunks.size() >= (size_t(1) << (32 - kAttrChunkBits)))
            throw std::length_error("too many XML attributes");
        mAttrChunks.push_back(std::make_unique_for_overwrite<Attr[]>(size_t(1) << kAttrChunkBits));
    }
    ++mAttrTotal;
    return mAttrCount++;
}

uint32_t Document::StoreText(std::string_view utf8)
{
    // A text above 256 KiB gets a chunk of its exact size, and its reference has offset 0. The
    // chunk being filled stays current, so small texts go on using its free room.
    if (utf8.size() > kArenaChunkBytes / 4) {
        if (mArena.size() >= kMaxArenaChunks)
            throw std::length_error("XML texts too large");
        mArena.push_back(std::make_unique_for_overwrite<char[]>(utf8.size()));
        std::memcpy(mArena.back().get(), utf8.data(), utf8.size());
        return uint32_t(mArena.size() - 1) << kArenaChunkBits;
    }
    // A text is not split over chunks. As larger ones were handled above, at most a quarter of a
    // chunk is left empty here, a bound that BeginSections uses for its estimate.
    if (mArenaCurrent == 0xFFFFFFFFu || mArenaUsed + utf8.size() > kArenaChunkBytes) {
        if (mArena.size() >= kMaxArenaChunks)
            throw std::length_error("XML texts too large");
        mArena.push_back(std::make_unique_for_overwrite<char[]>(kArenaChunkBytes));
        mArenaCurrent = uint32_t(mArena.size() - 1);
        mArenaUsed = 0;
    }
    if (!utf8.empty())
        std::memcpy(mArena[mArenaCurrent].get() + mArenaUsed, utf8.data(), utf8.size());
    const uint32_t ref = (mArenaCurrent << kArenaChunkBits) | mArenaUsed;
    mArenaUsed += uint32_t(utf8.size());
    return ref;
}

std::string_view Document::TextAt(uint32_t ref, uint32_t length) const
{
    // The reference of an empty text is not looked at. StoreText may hand out one that points just
    // past a full chunk, or to a place that a later text shares.
    if (!length)
        return {};
    return std::string_view(mArena[ref >> kArenaChunkBits].get() + (ref & ((1u << kArenaChunkBits) - 1)), length);
}

Element* Document::createElement(TextView name) { return createElementWithName(InternName(name)); }

Element* Document::createElementWithName(uint32_t id)
{
    // Checked here because an unknown id would otherwise show up later, when the name is read
    // through mNames.
    if (id >= mNames.size())
        throw std::out_of_range("unknown XML name id");
    const uint32_t index = NewNode(kElementPool);
    auto* e = new (NodeAt(index)) Element();
    e->mName = id;
    // Collects the elements that bear one of two chosen names, in the order they are made. Adopt
    // carries such a list over from a part.
    if (id == mNotedNames[0] || id == mNotedNames[1])
        mNoted.push_back(e);
    return e;
}

// An element keeps the index of its first child in mA and of its last in mB, which makes appending
// constant work. The child must be new: its previous links are overwritten without a look.
void Document::LinkLast(Element* parent, uint32_t index, Node* child)
{
    if (!parent || DocumentOf(parent) != this)
        throw std::invalid_argument("parent of another document");
    if (parent->mB)
        NodeAt(parent->mB)->mNext = index;
    else
        parent->mA = index;
    parent->mB = index;
    child->mNext = 0;
}

Element* Document::appendNewElement(Element* parent, uint32_t nameId)
{
    Element* e = createElementWithName(nameId);
    LinkLast(parent, IndexOf(e), e);
    // The tests of appendChild are not needed: the element was made a moment ago in this document
    // and hangs nowhere yet. The flag still has to be set, or a later appendChild would accept the
    // element a second time.
    e->mName |= Node::kAttachedBit;
    return e;
}

Node* Document::appendNewTextUTF8(Element* parent, std::string_view utf8)
{
    Node* t = createTextNodeUTF8(utf8);
    LinkLast(parent, IndexOf(t), t);
    t->mB |= Node::kTextAttachedBit;
    return t;
}

Node* Document::createTextNode(TextView text)
{
    // The buffer is kept between calls and just grows, so a long run of texts does not allocate
    // for each. It makes this call unfit for two threads on one document.
    if (mScratch.size() < text.size() * 3)
        mScratch.resize(text.size() * 3);
    const size_t n = EncodeUTF8(text, mScratch.data());
    return createTextNodeUTF8(std::string_view(mScratch.data(), n));
}

Node* Document::createTextNodeUTF8(std::string_view utf8)
{
    // mB holds the length together with the attached flag, so the length must stay below that bit.
    if (utf8.size() >= Node::kTextAttachedBit)
        throw std::length_error("XML text too long");
    const uint32_t ref = StoreText(utf8);
    mTextBytes += utf8.size();
    const uint32_t index = NewNode(kTextPool);
    auto* t = new (NodeAt(index)) Node();
    t->mA = ref;
    t->mB = uint32_t(utf8.size());
    return t;
}

Element* Document::getDocumentElement() const { return static_cast<Element*>(NodeAt(mRoot)); }

// Works once per document: a second root is refused. Marking the root as attached keeps
// appendChild from also placing it below an element.
bool Document::setDocumentElement(Element* root)
{
    if (mRoot || !root || DocumentOf(root) != this || root->IsAttached())
        return false;
    root->SetAttached(true);
    mRoot = IndexOf(root);
    return true;
}

Document::Stats Document::GetStats() const
{
    Stats s;
    s.nodes = mNodeCount;
    s.attributes = mAttrTotal;
    s.textBytes = mTextBytes;
    // Chunks set aside for sections and not used are empty places.
    for (const Pool& pool : mPools)
        s.bytesReserved += size_t(std::count_if(pool.chunks.begin(), pool.chunks.end(), [](Chunk* c) { return c; })) * kChunkBytes;
    for (const auto& c : mAttrChunks)
        s.bytesReserved += c ? sizeof(Attr) << kAttrChunkBits : 0;
    s.bytesReserved += size_t(std::count_if(mArena.begin(), mArena.end(), [](const auto& c) { return bool(c); })) * kArenaChunkBytes;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Adopting a document built apart

// Where a part's storage goes in this document, and its names and values as ids here.
struct Document::AdoptBases {
    // Amounts to add to a part's numbers: nodes holds the first node index by pool, chunks the
    // first chunk number, attrs and arena the first place shifted to chunk units. The two vectors
    // map the part's ids, used as positions, to ids here.
    uint32_t nodes[2];
    uint32_t chunks[2];
    uint32_t attrs;
    uint32_t arena;
    std::vector<uint32_t> names;
    std::vector<uint32_t> values;
};

// Rewrites the part's links in place, so nodes keep their addresses and pointers to them stay
// good. It writes to the part alone and just reads the bases, which is what lets Adopt run it for
// several parts at once.
void Document::Relocate(Document& part, const AdoptBases& bases, const std::vector<TextView>& renumbered,
                        const std::function<uint32_t(uint32_t)>& renumber)
{
    const auto& names = bases.names;
    const auto& values = bases.values;
    std::vector<uint32_t> numbered;
    // Translated into the part's own ids first, because attributes still carry those while they
    // are visited. A name that the part does not know cannot occur on its attributes.
    for (TextView name : renumbered)
        if (uint32_t id = part.FindName(name); id != kNoName)
            numbered.push_back(id);
    // Adding the base keeps the slot inside the chunk, since the base is a whole number of chunks.
    // Zero must stay zero: it ends the list and would otherwise point to a chunk header.
    const auto node = [&](uint32_t index) -> uint32_t {
        if (!index)
            return 0;
        if (index & kTextBit)
            return ((index & ~kTextBit) + bases.nodes[kTextPool]) | kTextBit;
        return index + bases.nodes[kElementPool];
    };
    const auto attr = [&](uint32_t index) { return index ? index + bases.attrs : 0; };

    for (uint32_t kind : {kElementPool, kTextPool}) {
        const Pool& pool = part.mPools[kind];
        for (size_t c = 0; c < pool.chunks.size(); ++c) {
            char* base = reinterpret_cast<char*>(pool.chunks[c]);
            // The last chunk is filled up to pool.used, the ones before it count as full.
            const uint32_t used = c + 1 == pool.chunks.size() ? pool.used : kSlotsPerChunk[kind];
            for (uint32_t slot = kFirstSlot[kind]; slot < used; ++slot) {
                auto* n = reinterpret_cast<Node*>(base + size_t(slot) * kSlotBytes[kind]);
                n->mNext = node(n->mNext);
                if (kind == kElementPool) {
                    auto* e = static_cast<Element*>(n);
                    n->mA = node(n->mA);
                    n->mB = node(n->mB);
                    // The attached flag shares the word with the name id, so it is taken off for
                    // the lookup and put back afterwards.
                    const uint32_t id = e->mName & ~Node::kAttachedBit;
                    e->mName = (e->mName & Node::kAttachedBit) | (id < names.size() ? names[id] : id);
                    e->mAttrs = attr(e->mAttrs);
                } else {
                    n->mA += bases.arena;
                }
            }
            // Brings the header in line with the chunk's coming place, without which IndexOf would
            // return the old numbers.
            pool.chunks[c]->index += bases.chunks[kind];
        }
    }
    // Starts at 1 because place 0 is no attribute. The size tests below keep a slot that was left
    // unfilled from indexing past the tables. The lists need no new sorting, as their order
    // follows the name texts and not the ids.
    for (uint32_t a = 1; a < part.mAttrCount; ++a) {
        Attr& at = part.AttrAt(a);
        at.next = attr(at.next);
        if (at.value & kNumberBit) {
            // Must come before the name is translated below, because numbered holds ids of the
            // part. Just values kept as inline numbers are renumbered; the masks keep the result
            // from touching the flag bit.
            if (std::find(numbered.begin(), numbered.end(), at.name) != numbered.end())
                at.value = kNumberBit | (renumber(at.value & ~kNumberBit) & ~kNumberBit);
        } else if (at.value < values.size()) {
            at.value = values[at.value];
        }
        if (at.name < names.size())
            at.name = names[at.name];
    }
}

// Moves whole documents under parent without copying nodes: places are computed, names and values
// are translated, the parts are relocated side by side, and then the chunks change owner. Each
// part's from element gives up its children, which follow those of parent in the order of the
// parts.
void Document::Adopt(const std::vector<Adoptee>& parts, Element* parent, const std::vector<TextView>& renumbered,
                     unsigned threads)
{
    if (!parent || DocumentOf(parent) != this)
        throw std::invalid_argument("adopting into another document");
    // A part must be listed once, since relocating it twice would shift its indexes twice. A part
    // built with sections is refused because its value ids carry a table number that the plain
    // lookup in Relocate does not handle.
    for (const Adoptee& a : parts)
        if (!a.part || a.part == this || !a.from || DocumentOf(a.from) != a.part || a.part->mSectionValues.size() ||
            std::count_if(parts.begin(), parts.end(), [&](const Adoptee& b) { return b.part == a.part; }) != 1)
            throw std::invalid_argument("adopting nodes of the wrong documents");
    // Where each part goes, checked before anything changes.
    std::vector<AdoptBases> bases(parts.size());
    // Plays the hand-over through in numbers, part after part in the same order as the loop at the
    // end. The bases are right just as long as both go through the parts alike.
    size_t chunks[2] = {mPools[0].chunks.size(), mPools[1].chunks.size()};
    size_t attrChunks = mAttrChunks.size(), arenaChunks = mArena.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        const Document& part = *parts[i].part;
        for (uint32_t kind : {kElementPool, kTextPool}) {
            bases[i].chunks[kind] = uint32_t(chunks[kind]);
            bases[i].nodes[kind] = uint32_t(chunks[kind]) * kSlotsPerChunk[kind];
            chunks[kind] += part.mPools[kind].chunks.size();
            if (chunks[kind] >= (size_t(kTextBit) / kSlotsPerChunk[kind]) - 1)
                throw std::length_error("XML document too large");
        }
        bases[i].attrs = uint32_t(attrChunks) << kAttrChunkBits;
        bases[i].arena = uint32_t(arenaChunks) << kArenaChunkBits;
        attrChunks += part.mAttrChunks.size();
        arenaChunks += part.mArena.size();
        if (attrChunks >= (size_t(1) << (32 - kAttrChunkBits)) || arenaChunks > kMaxArenaChunks)
            throw std::length_error("XML document too large");
    }
    // Names and values as this document knows them.
    for (size_t i = 0; i < parts.size(); ++i) {
        // Done on this thread before the helpers start, because it adds to this document's tables.
        // A value without a UTF-16 form goes in as UTF-8, which avoids converting it.
        const Document& part = *parts[i].part;
        bases[i].names.resize(part.mNames.size());
        for (size_t n = 0; n < part.mNames.size(); ++n) {
            const Name& name = part.mNames[n];
            auto it = mNameIds.find(TextView(name.utf16));
            bases[i].names[n] = it != mNameIds.end() ? it->second : AddName(name.utf16, name.utf8);
        }
        bases[i].values.resize(part.mValues.size());
        for (size_t v = 0; v < part.mValues.size(); ++v) {
            const Name& value = part.mValues[v];
            bases[i].values[v] =
                value.utf16.empty() && !value.utf8.empty() ? InternValueUTF8(value.utf8) : InternValue(value.utf16);
        }
    }
    // The parts' nodes and attributes, in place, side by side.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than parts, and at most 8 unless the caller names a number. This thread
    // takes part itself, so count - 1 helpers are started.
    const unsigned count = std::min<unsigned>(threads ? threads : std::min(cores, 8u), unsigned(parts.size()));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < parts.size();)
            Relocate(*parts[i].part, bases[i], renumbered, parts[i].renumber);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < count; ++t) {
        try {
            // When no further thread can be had, the ones running and this one share the remaining
            // parts through next, so the work still gets done.
            helpers.emplace_back(work);
        } catch (...) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();

    // The chunks change hands; this document goes on filling the last part's last ones.
    for (const Adoptee& a : parts) {
        Document& part = *a.part;
        for (uint32_t kind : {kElementPool, kTextPool}) {
            Pool& pool = mPools[kind];
            Pool& other = part.mPools[kind];
            if (other.chunks.empty())
                continue;
            // New nodes will go behind the part's chunks from now on, so the free end of the
            // present last chunk is of no more use and its memory is given back.
            if (!pool.chunks.empty() && pool.used < kSlotsPerChunk[kind])
                ReleaseChunkTail(pool.chunks.back(), size_t(pool.used) * kSlotBytes[kind]);
            for (Chunk* c : other.chunks)
                c->document = this;
            pool.chunks.insert(pool.chunks.end(), other.chunks.begin(), other.chunks.end());
            pool.used = other.used;
            other.chunks.clear();
        }
        // The part's attribute chunks land behind the ones here, and filling goes on in its last
        // one. The rest of the former last chunk stays empty.
        const uint32_t attrBase = uint32_t(mAttrChunks.size()) << kAttrChunkBits;
        const bool attrs = !part.mAttrChunks.empty();
        for (auto& chunk : part.mAttrChunks)
            mAttrChunks.push_back(std::move(chunk));
        if (attrs)
            mAttrCount = part.mAttrCount + attrBase;
        part.mAttrChunks.clear();
        part.mAttrCount = 0;
        const uint32_t arenaBase = uint32_t(mArena.size());
        // A part that has no chunk being filled leaves mArenaCurrent alone; the chunk it names
        // keeps its number, so filling can go on there.
        if (part.mArenaCurrent != 0xFFFFFFFFu) {
            mArenaCurrent = part.mArenaCurrent + arenaBase;
            mArenaUsed = part.mArenaUsed;
        }
        for (auto& chunk : part.mArena)
            mArena.push_back(std::move(chunk));
        part.mArena.clear();
        part.mArenaCurrent = 0xFFFFFFFFu;

        mNodeCount += part.mNodeCount;
        mTextBytes += part.mTextBytes;
        mAttrTotal += part.mAttrTotal;
        for (auto& [list, listCount] : part.mListCounts)
            mListCounts.emplace(list, listCount);
        // The part may have noted other names than this document, so its list is filtered by the
        // names noted here. The ids compare directly because they were translated already.
        for (Element* e : part.mNoted)
            if (e->getNameId() == mNotedNames[0] || e->getNameId() == mNotedNames[1])
                mNoted.push_back(e);
        part.mListCounts.clear();
        part.mNoted.clear();
        part.mRoot = 0;

        // from's children follow parent's.
        Element* from = a.from;
        // The indexes in from are in this document's numbering by now and its chunks are in the
        // pools, so NodeAt can be used for the join. The children keep their attached flags, and
        // from itself stays behind without children.
        if (from->mA) {
            if (parent->mB)
                NodeAt(parent->mB)->mNext = from->mA;
            else
                parent->mA = from->mA;
            parent->mB = from->mB;
            from->mA = from->mB = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sections: parts of an empty document built side by side

std::vector<std::unique_ptr<Document::Section>> Document::BeginSections(const std::vector<size_t>& sizes)
{
    std::vector<std::unique_ptr<Section>> sections;
    // Sections hand out chunk places from the front of the tables, so nothing may have been stored
    // yet; an mAttrCount of 1 means that just the unused place 0 is taken. On refusal the list is
    // empty and the document is unchanged.
    const bool empty = !mRoot && mPools[0].chunks.empty() && mPools[1].chunks.empty() && mAttrCount == 1 &&
                       mArena.empty() && mValues.empty() && mSectionValues.empty();
    if (!empty || sizes.empty() || sizes.size() > kMaxSections)
        return sections;
    // What a stretch of n bytes can need at most: an element takes at least 4 bytes ("<a/>"), a
    // text at least 2 (its character and the next '<'), an attribute 5 (' a=""'); text chunks
    // are at least three quarters full or hold one large text.
    const auto chunksFor = [](size_t n, size_t perChunk) { return uint32_t(n / perChunk + 2); };
    uint64_t totals[2] = {0, 0}, attrTotal = 1, arenaTotal = 0;
    // Each estimate is a whole number of chunks plus two spare. A stretch of 1000000 bytes can
    // hold 250000 elements, so it gets 250000 / 104857 + 2 = 4 element places, and 1000000 /
    // 262144 + 2 = 5 places for text bytes. A place is a pointer, so spare ones cost next to
    // nothing.
    for (size_t n : sizes) {
        totals[kElementPool] += chunksFor(n / 4, kSlotsPerChunk[kElementPool]);
        totals[kTextPool] += chunksFor(n / 2, kSlotsPerChunk[kTextPool]);
        attrTotal += chunksFor(n / 5, size_t(1) << kAttrChunkBits);
        arenaTotal += chunksFor(n, kArenaChunkBytes / 4);
    }
    for (uint32_t kind : {kElementPool, kTextPool})
        if (totals[kind] >= (size_t(kTextBit) / kSlotsPerChunk[kind]) - 1)
            return sections;
    if (attrTotal >= (uint64_t(1) << (32 - kAttrChunkBits)) || arenaTotal > kMaxArenaChunks)
        return sections;

    // The tables get their full length now because the sections fill them from their own threads.
    // Growing one later would move the entries while another thread reads or writes them.
    mPools[kElementPool].chunks.assign(size_t(totals[kElementPool]), nullptr);
    mPools[kTextPool].chunks.assign(size_t(totals[kTextPool]), nullptr);
    mAttrChunks.resize(size_t(attrTotal));
    mArena.resize(size_t(arenaTotal));
    uint32_t next[2] = {0, 0}, attrNext = 1, arenaNext = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Each section gets ranges of places that no other section has, so it can store without a
        // lock. The numbers start at 1, which leaves value table 0 to the values the document
        // interns itself.
        auto section = std::unique_ptr<Section>(new Section(*this, uint32_t(i + 1)));
        for (uint32_t kind : {kElementPool, kTextPool}) {
            const uint32_t n = chunksFor(sizes[i] / (kind == kElementPool ? 4 : 2), kSlotsPerChunk[kind]);
            section->mPools[kind].next = next[kind];
            section->mPools[kind].end = next[kind] += n;
        }
        section->mAttrs.next = attrNext;
        section->mAttrs.end = attrNext += chunksFor(sizes[i] / 5, size_t(1) << kAttrChunkBits);
        section->mArena.next = arenaNext;
        section->mArena.end = arenaNext += chunksFor(sizes[i], kArenaChunkBytes / 4);
        sections.push_back(std::move(section));
    }
    return sections;
}

// Joins the sections once their threads are done with them. The first must hold the document
// element; without one this returns false at once. True also needs the last section's end tag to
// name that element, unless there is a single section.
bool Document::EndSections(std::vector<std::unique_ptr<Section>>& sections)
{
    if (sections.empty() || !sections.front()->mRoot)
        return false;
    Element* root = static_cast<Element*>(NodeAt(sections.front()->mRoot));
    // The chunks that were set aside and not used are dropped from the ends; new nodes,
    // attributes and texts go to fresh chunks after them.
    for (uint32_t kind : {kElementPool, kTextPool}) {
        Pool& pool = mPools[kind];
        while (!pool.chunks.empty() && !pool.chunks.back())
            pool.chunks.pop_back();
        // Counting the last chunk as full makes NewNode open another one. If that chunk is the one
        // a section was filling, its fill level is taken over instead, and nodes go on being added
        // there.
        pool.used = kSlotsPerChunk[kind];
        for (const auto& section : sections)
            if (section->mPools[kind].current != Section::Range::kNone &&
                section->mPools[kind].current + 1 == pool.chunks.size())
                pool.used = section->mPools[kind].used;
    }
    while (mAttrChunks.size() > 1 && !mAttrChunks.back())
        mAttrChunks.pop_back();
    // Moves the next place to the start of a chunk that does not exist yet, so NewAttr makes it
    // and does not write behind a section's attributes.
    mAttrCount = uint32_t(mAttrChunks.size()) << kAttrChunkBits;
    while (!mArena.empty() && !mArena.back())
        mArena.pop_back();
    mArenaCurrent = 0xFFFFFFFFu;

    for (size_t i = 0; i < sections.size(); ++i) {
        Section& section = *sections[i];
        mTextBytes += section.mTextBytes;
        mNodeCount += section.mNodes;
        mAttrTotal += section.mAttrCount;
        // The keys are views of the section's values and of no more use after the scan. The tables
        // must be added in section order, because the value ids handed out already contain the
        // table number.
        section.mValueIds.clear();
        mSectionValues.push_back(std::move(section.mValues));
        if (i == 0 || !section.mFirst)
            continue;
        // Later sections have no document element of their own and keep their top-level nodes in a
        // chain from mFirst to mLast. The chain is hung on as a whole, so the cost does not grow
        // with the number of children.
        if (root->mB)
            NodeAt(root->mB)->mNext = section.mFirst;
        else
            root->mA = section.mFirst;
        root->mB = section.mLast;
    }
    const bool closed = sections.size() == 1 || sections.back()->mRootEndName == root->getNameId();
    sections.clear();
    return closed && setDocumentElement(root);
}

// Names are shared by the sections, so adding one takes the lock. The view handed back points to
// the stored name and stays good after the lock is released, which lets a caller recognize the
// name without coming here again.
uint32_t Document::Section::InternName(std::string_view utf8, std::string_view& stored)
{
    std::lock_guard<std::mutex> lock(mDocument.mNameLock);
    const uint32_t id = mDocument.InternNameUTF8(utf8);
    const Name& name = mDocument.mNames[id];
    stored = name.utf8;
    // Keeps the text's address by id for this section. AddAttribute can then compare names without
    // the lock, while other threads may be adding to mNames.
    if (id >= mNameTexts.size())
        mNameTexts.resize(id + 1, nullptr);
    mNameTexts[id] = &name.utf16;
    return id;
}

// Like Document::NewNode, but within the section's own range and without a lock. The document's
// counters are left alone here; EndSections adds mNodes up.
uint32_t Document::Section::NewNode(PoolKind kind)
{
    Range& range = mPools[kind];
    if (range.current == Range::kNone || range.used == kSlotsPerChunk[kind]) {
        if (range.next == range.end)
            throw std::length_error("XML section too large");
        void* block = NewChunkBlock();
        auto* chunk = static_cast<Chunk*>(block);
        chunk->document = &mDocument;
        chunk->index = range.next;
        chunk->kind = kind;
        mDocument.mPools[kind].chunks[range.next] = chunk;
        range.current = range.next++;
        range.used = kFirstSlot[kind];
    }
    const uint32_t index = range.current * kSlotsPerChunk[kind] + range.used++;
    ++mNodes;
    return kind == kTextPool ? (index | kTextBit) : index;
}

uint32_t Document::Section::NewAttr()
{
    if (mAttrs.current == Range::kNone || mAttrs.used == (1u << kAttrChunkBits)) {
        if (mAttrs.next == mAttrs.end)
            throw std::length_error("XML section too large");
        mDocument.mAttrChunks[mAttrs.next] = std::make_unique_for_overwrite<Attr[]>(size_t(1) << kAttrChunkBits);
        mAttrs.current = mAttrs.next++;
        mAttrs.used = 0;
    }
    ++mAttrCount;
    return (mAttrs.current << kAttrChunkBits) | mAttrs.used++;
}

// Follows the same rules as Document::StoreText, with places from the section's range. A large
// text takes a place of its own and leaves the current chunk open.
uint32_t Document::Section::StoreText(std::string_view utf8)
{
    auto& arena = mDocument.mArena;
    if (utf8.size() > kArenaChunkBytes / 4) {
        if (mArena.next == mArena.end)
            throw std::length_error("XML section too large");
        arena[mArena.next] = std::make_unique_for_overwrite<char[]>(utf8.size());
        std::memcpy(arena[mArena.next].get(), utf8.data(), utf8.size());
        return mArena.next++ << kArenaChunkBits;
    }
    if (mArena.current == Range::kNone || mArena.used + utf8.size() > kArenaChunkBytes) {
        if (mArena.next == mArena.end)
            throw std::length_error("XML section too large");
        arena[mArena.next] = std::make_unique_for_overwrite<char[]>(kArenaChunkBytes);
        mArena.current = mArena.next++;
        mArena.used = 0;
    }
    if (!utf8.empty())
        std::memcpy(arena[mArena.current].get() + mArena.used, utf8.data(), utf8.size());
    const uint32_t ref = (mArena.current << kArenaChunkBits) | mArena.used;
    mArena.used += uint32_t(utf8.size());
    return ref;
}

// Values are interned per section, without a lock, so one value may have a different id in each
// section. Short numbers are the same everywhere, as they need no table.
uint32_t Document::Section::InternValue(std::string_view value)
{
    if (uint32_t n; InlineNumberUTF8(value, n))
        return kNumberBit | n;
    auto it = mValueIds.find(value);
    if (it != mValueIds.end())
        return it->second;
    if (mValues.size() > kValueIndexMask)
        throw std::length_error("too many XML attribute values");
    mValues.push_back({Text(), std::string(value)});
    // The table number goes above the index, which makes the id unique in the document. The third
    // value of section 2 is (2 << kValueTableShift) | 2.
    const uint32_t id = (mTable << kValueTableShift) | uint32_t(mValues.size() - 1);
    mValueIds.emplace(std::string_view(mValues.back().utf8), id);
    return id;
}

// Without a parent the node joins the section's own top-level chain, which EndSections later hangs
// under the document element.
void Document::Section::Link(Element* parent, uint32_t index, Node* child)
{
    uint32_t& first = parent ? parent->mA : mFirst;
    uint32_t& last = parent ? parent->mB : mLast;
    if (last)
        mDocument.NodeAt(last)->mNext = index;
    else
        first = index;
    last = index;
    child->mNext = 0;
}

// Gives an element that is neither linked nor marked as attached. SetRoot takes such a one, and
// setDocumentElement would refuse an element marked as attached.
Element* Document::Section::NewElement(uint32_t nameId)
{
    auto* e = new (mDocument.NodeAt(NewNode(kElementPool))) Element();
    e->mName = nameId;
    return e;
}

Element* Document::Section::AppendElement(Element* parent, uint32_t nameId)
{
    const uint32_t index = NewNode(kElementPool);
    auto* e = new (mDocument.NodeAt(index)) Element();
    // Marked as attached even without a parent, since its place in the top-level chain will end up
    // below the document element.
    e->mName = nameId | Node::kAttachedBit;
    Link(parent, index, e);
    return e;
}

void Document::Section::AppendText(Element* parent, std::string_view utf8)
{
    if (utf8.size() >= Node::kTextAttachedBit)
        throw std::length_error("XML text too long");
    const uint32_t ref = StoreText(utf8);
    mTextBytes += utf8.size();
    const uint32_t index = NewNode(kTextPool);
    auto* t = new (mDocument.NodeAt(index)) Node();
    t->mA = ref;
    t->mB = uint32_t(utf8.size()) | Node::kTextAttachedBit;
    Link(parent, index, t);
}

// False when the element has the name already; the first value then stays. Names must have been
// interned through this section, because their texts are looked up in mNameTexts by id.
bool Document::Section::AddAttribute(Element* element, uint32_t nameId, std::string_view value)
{
    return mDocument.InsertAttr(
        element->mAttrs, nameId, InternValue(value), false,
        [this](uint32_t id) -> const Text& { return *mNameTexts[id]; }, [this] { return NewAttr(); });
}

bool Document::Section::SetRoot(Element* root)
{
    if (mRoot || !root)
        return false;
    mRoot = Document::IndexOf(root);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Nodes

Node::NodeType Node::getNodeType() const
{
    // The kind is a matter of the chunk and not of the node, which is why a node needs no type
    // field and why elements and texts must not share a chunk.
    return Document::ChunkOf(this)->kind == Document::kTextPool ? TEXT_NODE : ELEMENT_NODE;
}

bool Node::IsAttached() const
{
    if (getNodeType() == TEXT_NODE)
        return mB & kTextAttachedBit;
    return static_cast<const Element*>(this)->mName & kAttachedBit;
}

void Node::SetAttached(bool attached)
{
    // Both kinds keep the flag in a word with something else: the length for a text, the name id
    // for an element. Code that reads either must mask the flag off.
    uint32_t& field = getNodeType() == TEXT_NODE ? mB : static_cast<Element*>(this)->mName;
    const uint32_t bit = getNodeType() == TEXT_NODE ? kTextAttachedBit : kAttachedBit;
    field = attached ? (field | bit) : (field & ~bit);
}

// The pointer leads into the document's name table and must not outlive the document.
const char16_t* Node::getNodeName() const
{
    if (getNodeType() != ELEMENT_NODE)
        return u"#text";
    return Document::DocumentOf(this)->mNames[static_cast<const Element*>(this)->mName & (kAttachedBit - 1)].utf16.c_str();
}

// A view of the stored bytes without a copy, empty for elements. getNodeValue converts it anew at
// each call, so this is the cheaper way to read a text.
std::string_view Node::getValueUTF8() const
{
    if (getNodeType() != TEXT_NODE)
        return {};
    return Document::DocumentOf(this)->TextAt(mA, mB & ~kTextAttachedBit);
}

Text Node::getNodeValue() const { return kvocore::utility::UTF8ToUTF16(getValueUTF8()); }

Node* Node::getFirstChild() const
{
    return getNodeType() == ELEMENT_NODE ? Document::DocumentOf(this)->NodeAt(mA) : nullptr;
}

Node* Node::getLastChild() const
{
    return getNodeType() == ELEMENT_NODE ? Document::DocumentOf(this)->NodeAt(mB) : nullptr;
}

Node* Node::getNextSibling() const { return Document::DocumentOf(this)->NodeAt(mNext); }

Element* Node::getFirstElementChild() const
{
    Node* c = getFirstChild();
    while (c && c->getNodeType() != ELEMENT_NODE)
        c = c->getNextSibling();
    return static_cast<Element*>(c);
}

Element* Node::getNextElementSibling() const
{
    Node* c = getNextSibling();
    while (c && c->getNodeType() != ELEMENT_NODE)
        c = c->getNextSibling();
    return static_cast<Element*>(c);
}

Document* Node::getOwnerDocument() const { return Document::DocumentOf(this); }

uint32_t Node::getNameId() const
{
    return getNodeType() == ELEMENT_NODE ? (static_cast<const Element*>(this)->mName & (kAttachedBit - 1))
                                         : Document::kNoName;
}

// Returns null and changes nothing for a null child, a text as parent, a node of another document
// or a child that is attached already. Such a child is not moved as in the DOM; call removeChild
// first.
Node* Node::appendChild(Node* child)
{
    if (!child || getNodeType() != ELEMENT_NODE || child->IsAttached() || child == this)
        return nullptr;
    Document* doc = Document::DocumentOf(this);
    if (Document::DocumentOf(child) != doc)
        return nullptr;
    const uint32_t index = Document::IndexOf(child);
    if (mB)
        doc->NodeAt(mB)->mNext = index;
    else
        mA = index;
    mB = index;
    child->mNext = 0;
    child->SetAttached(true);
    return child;
}

// Siblings are linked forward only, so the predecessor has to be searched from the first child.
// When found, a null prev means that the node is the first child; when not found, prev is of no
// use.
bool Node::FindChildAt(uint32_t index, Node*& prev) const
{
    const Document* doc = Document::DocumentOf(this);
    prev = nullptr;
    uint32_t at = mA;
    while (at && at != index) {
        prev = doc->NodeAt(at);
        at = prev->mNext;
    }
    return at != 0;
}

// fresh must be unattached and old a child of this element, which is checked before any link
// changes. The node taken out is returned and can be appended again.
Node* Node::replaceChild(Node* fresh, Node* old)
{
    if (!fresh || !old || getNodeType() != ELEMENT_NODE || fresh->IsAttached())
        return nullptr;
    Document* doc = Document::DocumentOf(this);
    if (Document::DocumentOf(fresh) != doc || Document::DocumentOf(old) != doc)
        return nullptr;
    const uint32_t oldIndex = Document::IndexOf(old);
    const uint32_t freshIndex = Document::IndexOf(fresh);
    Node* prev = nullptr;
    if (!FindChildAt(oldIndex, prev))
        return nullptr;
    fresh->mNext = old->mNext;
    fresh->SetAttached(true);
    if (prev)
        prev->mNext = freshIndex;
    else
        mA = freshIndex;
    // Needed when old was the last child: mB would otherwise name a detached node, and the next
    // append would be lost behind it.
    if (mB == oldIndex)
        mB = freshIndex;
    old->mNext = 0;
    old->SetAttached(false);
    return old;
}

Node* Node::removeChild(Node* old)
{
    if (!old || getNodeType() != ELEMENT_NODE || Document::DocumentOf(old) != Document::DocumentOf(this))
        return nullptr;
    const uint32_t oldIndex = Document::IndexOf(old);
    Node* prev = nullptr;
    if (!FindChildAt(oldIndex, prev))
        return nullptr;
    // Zero when old is the first child. Removing the one child of an element thus sets mA and mB
    // both to 0, the state of an empty element.
    const uint32_t prevIndex = prev ? Document::IndexOf(prev) : 0;
    if (prev)
        prev->mNext = old->mNext;
    else
        mA = old->mNext;
    if (mB == oldIndex)
        mB = prevIndex;
    old->mNext = 0;
    old->SetAttached(false);
    return old;
}

// ---------------------------------------------------------------------------------------------
// Attributes

Text Element::getAttribute(TextView name) const
{
    Text value;
    getAttribute(name, value);
    return value;
}

// A name unknown to the document cannot be on any of its elements, so no list is walked then.
// Otherwise ids are compared instead of texts. value is left untouched when the result is false.
bool Element::findAttributeValue(TextView name, uint32_t& value) const
{
    const Document* doc = Document::DocumentOf(this);
    const uint32_t id = doc->FindName(name);
    if (id == Document::kNoName)
        return false;
    for (uint32_t a = mAttrs; a; a = doc->AttrAt(a).next) {
        if (doc->AttrAt(a).name == id) {
            value = doc->AttrAt(a).value;
            return true;
        }
    }
    return false;
}

bool Element::getAttribute(TextView name, Text& out) const
{
    uint32_t value = 0;
    if (!findAttributeValue(name, value))
        return false;
    out = Document::DocumentOf(this)->ValueText(value);
    return true;
}

bool Element::hasAttribute(TextView name) const
{
    uint32_t value = 0;
    return findAttributeValue(name, value);
}

// Replaces the value when the attribute exists and adds the attribute otherwise. The previous
// value stays in the document's table, where other attributes may refer to it.
void Element::setAttribute(TextView name, TextView value)
{
    Document* doc = Document::DocumentOf(this);
    const uint32_t id = doc->InternName(name);
    doc->SetAttr(mAttrs, id, doc->InternValue(value), true);
}

// Unlike setAttribute it keeps an existing value and returns false, so a reader can detect a
// repeated attribute.
bool Element::addAttributeUTF8(uint32_t nameId, std::string_view value)
{
    Document* doc = Document::DocumentOf(this);
    if (nameId >= doc->mNames.size())
        throw std::out_of_range("unknown XML name id");
    return doc->SetAttr(mAttrs, nameId, doc->InternValueUTF8(value), false);
}

bool Document::SetAttr(uint32_t& first, uint32_t nameId, uint32_t value, bool replace)
{
    return InsertAttr(first, nameId, value, replace, [this](uint32_t id) -> const Text& { return mNames[id].utf16; },
                      [this] { return NewAttr(); });
}

// Keeps an element's list sorted by the UTF-16 text of the names. With a and c in the list, b
// stops at c with prev at a and goes between them. The callbacks let the document and its sections
// share this with their own storage and name lookup.
template <typename NameOf, typename MakeAttr>
bool Document::InsertAttr(uint32_t& first, uint32_t nameId, uint32_t value, bool replace, const NameOf& nameOf,
                          const MakeAttr& makeAttr)
{
    const Text& name = nameOf(nameId);
    uint32_t prev = 0;
    for (uint32_t a = first; a; a = AttrAt(a).next) {
        Attr& attr = AttrAt(a);
        if (attr.name == nameId) {
            if (replace)
                attr.value = value;
            return replace;
        }
        // Because of the order the name cannot come any further on, so both the search for a
        // repeat and the search for the place end here.
        if (nameOf(attr.name) > name)
            break;
        prev = a;
    }
    const uint32_t fresh = makeAttr();
    Attr& attr = AttrAt(fresh);
    attr.name = nameId;
    attr.value = value;
    if (prev) {
        attr.next = AttrAt(prev).next;
        AttrAt(prev).next = fresh;
    } else {
        attr.next = first;
        // first is the element's own mAttrs, so the change to the list's head reaches the element
        // through the reference.
        first = fresh;
    }
    return true;
}

bool Element::removeAttribute(TextView name)
{
    Document* doc = Document::DocumentOf(this);
    const uint32_t id = doc->FindName(name);
    if (id == Document::kNoName)
        return false;
    // Just unlinks the attribute. Its place in the chunk is not handed out again, and mAttrTotal
    // keeps counting it.
    uint32_t prev = 0;
    for (uint32_t a = mAttrs; a; a = doc->AttrAt(a).next) {
        if (doc->AttrAt(a).name == id) {
            if (prev)
                doc->AttrAt(prev).next = doc->AttrAt(a).next;
            else
                mAttrs = doc->AttrAt(a).next;
            return true;
        }
        prev = a;
    }
    return false;
}

uint32_t Element::getChildElementCount() const
{
    uint32_t n = 0;
    for (Node* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == ELEMENT_NODE)
            ++n;
    return n;
}

// Walks the whole list because mB may name a text, and siblings cannot be followed backwards.
Element* Element::getLastElementChild() const
{
    Element* last = nullptr;
    for (Node* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == ELEMENT_NODE)
            last = static_cast<Element*>(c);
    return last;
}

Element* Element::findChildElement(TextView name) const
{
    const uint32_t id = Document::DocumentOf(this)->FindName(name);
    return id == Document::kNoName ? nullptr : findChildElement(id);
}

Element* Element::findChildElement(uint32_t nameId) const
{
    // This test is needed for correctness: texts report kNoName as their id, so a search for
    // kNoName would return a text cast to an element.
    if (nameId == Document::kNoName)
        return nullptr;
    for (Node* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->getNameId() == nameId)
            return static_cast<Element*>(c);
    return nullptr;
}

// out points into digits when the value is a number, so digits must live as long as out is used.
bool Element::getAttributeUTF8(TextView name, char (&digits)[16], std::string_view& out) const
{
    uint32_t value = 0;
    if (!findAttributeValue(name, value))
        return false;
    out = Document::DocumentOf(this)->ValueUTF8(value, digits);
    return true;
}

// True just for values kept as inline numbers. 007, a negative number or one of ten digits is
// stored as text, so it gives false although the attribute exists.
bool Element::getAttributeNumber(TextView name, uint32_t& out) const
{
    uint32_t value = 0;
    if (!findAttributeValue(name, value) || !(value & Document::kNumberBit))
        return false;
    out = value & ~Document::kNumberBit;
    return true;
}

// Looks at the first child element of that name and at its first child alone. An empty element, or
// one that starts with another element, gives false, and text behind a nested element is not seen.
bool Element::getChildTextUTF8(TextView name, std::string_view& out) const
{
    const Element* child = findChildElement(name);
    const Node* first = child ? child->getFirstChild() : nullptr;
    if (!first || first->getNodeType() != TEXT_NODE)
        return false;
    out = first->getValueUTF8();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Serializer. The layout is that of the host's XML library in pretty-print mode: a newline and
// two spaces per level before each element, an extra newline around the document element's
// children, whitespace-only texts written as they are and taken into account for the next
// line, and an end tag on its own line only when the element's content spans lines.

// The serializer's output and layout state (declared in the header for the members that use it).

namespace {

// The bytes of the markup around each name: "<Name", "</Name>" and " Name=\"", side by side in
// one text with room after the last, so that a short one is copied in one fixed-size move.
class TagTable {
public:
    // The size of the fixed move in Writer::PutTag. It is also the padding after the last entry,
    // so reading this many bytes from any entry stays inside mBytes.
    static constexpr size_t kShort = 32;
    enum Kind { kOpen = 0, kClose = 1, kAttribute = 2 };
    template <typename NameAt>
    TagTable(size_t count, const NameAt& nameAt) : mPlaces(count * 3)
    {
        for (size_t i = 0; i < count; ++i) {
            const std::string& name = nameAt(i);
            Add(i, kOpen, {"<", name, ""});
            Add(i, kClose, {"</", name, ">"});
            Add(i, kAttribute, {" ", name, "=\""});
        }
        mBytes.append(kShort, '\0');
    }
    std::string_view Get(uint32_t nameId, Kind kind) const
    {
        // Offsets are stored because mBytes moves while it grows. For a first name Foo the three
        // entries start at 0, 4 and 10 and are 4, 6 and 6 bytes long.
        const Place& p = mPlaces[size_t(nameId) * 3 + kind];
        return std::string_view(mBytes.data() + p.offset, p.size);
    }

private:
    struct Place {
        size_t offset;
        size_t size;
    };
    void Add(size_t id, Kind kind, std::initializer_list<std::string_view> parts)
    {
        Place& p = mPlaces[id * 3 + kind];
        p.offset = mBytes.size();
        for (std::string_view part : parts)
            mBytes.append(part);
        p.size = mBytes.size() - p.offset;
    }
    std::vector<Place> mPlaces;
    std::string mBytes;
};

// Where the first character with a reference lies in the text, or its size: 16 bytes at a time.
template <bool attribute>
size_t FirstToEscape(const char* text, size_t size, size_t from)
{
    size_t i = from;
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), cr = _mm_set1_epi8('\r');
    const __m128i x1 = _mm_set1_epi8(attribute ? '"' : '>');
    // Texts have fewer characters to look for, so the ampersand is compared again to fill the two
    // spare places. This set must match MakeEscapes: a character missing here would be escaped in
    // the last few bytes of a text but not before.
    const __m128i x2 = _mm_set1_epi8(attribute ? '\t' : '&');
    const __m128i x3 = _mm_set1_epi8(attribute ? '\n' : '&');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, x1)));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, x2), _mm_cmpeq_epi8(v, x3)));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    // Handles the last bytes that do not fill a vector, and the whole text where SSE2 is not
    // available.
    const Escapes& escapes = attribute ? kAttrEscapes : kTextEscapes;
    for (; i < size; ++i)
        if (escapes.reference[uint8_t(text[i])])
            return i;
    return size;
}

} // namespace

// Gathers output in a buffer and tracks what the layout needs to know about the text before. It
// either passes full buffers to a sink or, with mKeep, collects them as blocks in memory. After a
// failed write ok() stays false and later output is dropped.
class Writer {
public:
    static constexpr size_t kBufferSize = 1 << 18;
    static constexpr size_t kPieceBuffer = 1 << 16;
    // Bytes past a buffer's end that a short copy may touch.
    static constexpr size_t kSlack = TagTable::kShort;

    Writer(ByteSink& sink, const TagTable& tags, size_t bufferSize = kBufferSize)
        : mSink(sink), mTags(tags), mBufferSize(bufferSize)
    {
        NewBuffer();
    }
    // Keeps what it writes in memory: each full buffer becomes a block of keep.
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size;
    };
    Writer(std::vector<Block>& keep, const TagTable& tags, size_t bufferSize)
        : mSink(NullSink()), mTags(tags), mBufferSize(bufferSize), mKeep(&keep)
    {
        NewBuffer();
    }
    const TagTable& Tags() const { return mTags; }

    // What the layout of what follows depends on: the lines written and the last text's line feed.
    struct State {
        uint64_t lines = 0;
        bool lineFeedPrinted = false;
        uint32_t lastWhiteSpace = 0;
    };
    State GetState() const { return {mLine, mLineFeedPrinted, mLastWhiteSpace}; }
    // After bytes that a writer starting at a placed element wrote and ended in state end.
    void Continue(const State& end)
    {
        // The piece's writer counted from 0, so its lines are added, while the other two describe
        // the very end of the output and replace what was known before.
        mLine += end.lines;
        mLineFeedPrinted = end.lineFeedPrinted;
        mLastWhiteSpace = end.lastWhiteSpace;
    }

    bool ok() const { return mOk; }
    [[gnu::always_inline]] void Put(std::string_view s)
    {
        if (s.size() <= size_t(mEnd - mAt)) {
            std::memcpy(mAt, s.data(), s.size());
            mAt += s.size();
            return;
        }
        PutLong(s);
    }
    // A name's markup from the tag table.
    [[gnu::always_inline]] void PutTag(uint32_t nameId, TagTable::Kind kind)
    {
        const std::string_view tag = mTags.Get(nameId, kind);
        // Long markup takes the ordinary way, as the fixed move would cut it off.
        if (tag.size() > TagTable::kShort) {
            Put(tag);
            return;
        }
        // Asks for room for the full move and not just for the tag. A buffer must therefore hold
        // at least kShort bytes.
        if (size_t(mEnd - mAt) < TagTable::kShort)
            Flush();
        std::memcpy(mAt, tag.data(), TagTable::kShort); // the table and the buffer have the room
        mAt += tag.size();
    }
    // Bytes written out as they are, after what the buffer holds.
    void PutBlock(const char* data, size_t size)
    {
        // Flushes first to keep the order of the output. Meant for a writer with a real sink: one
        // that keeps its output has the null sink, and the block would vanish there.
        if (Flush() && size)
            mOk = mSink.Write(data, size);
    }
    [[gnu::always_inline]] void Put(char c)
    {
        if (mAt == mEnd)
            Flush();
        *mAt++ = c;
    }
    // Inline numbers consist of digits, so they bypass the search for characters to escape.
    void PutNumber(uint32_t n)
    {
        char digits[16];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = char('0' + n % 10);
            n /= 10;
        } while (n);
        Put(std::string_view(p, size_t(end - p)));
    }
    // With mKeep the buffer itself becomes the block and a new one is made, so nothing is copied.
    // Otherwise the buffer is reused, also after a failure, which lets callers go on until they
    // look at ok().
    bool Flush()
    {
        const size_t used = size_t(mAt - mBuffer.get());
        if (mKeep && used) {
            mKeep->push_back({std::move(mBuffer), used});
            NewBuffer();
        } else if (mOk && used) {
            mOk = mSink.Write(mBuffer.get(), used);
        }
        mAt = mBuffer.get();
        return mOk;
    }

    void NewLine()
    {
        ++mLine;
        Put('\n');
    }
    // Line feeds (0 to 2) and the indent of the level, in one move.
    void Breaks(uint32_t feeds, uint32_t level)
    {
        // White space already written counts towards the indent. A text of a line feed and four
        // spaces leaves 5, which is 2 levels, so an element at level 3 gets one more level of two
        // spaces.
        if (mLastWhiteSpace) {
            const uint32_t levels = mLastWhiteSpace / 2;
            mLastWhiteSpace = 0;
            level = levels < level ? level - levels : 0;
        }
        mLine += feeds;
        static constexpr char kBreaks[] = "\n\n                                                              "
                                          "                                                                ";
        // The array's size less the two line feeds and the terminating zero.
        constexpr size_t kSpaceCount = sizeof kBreaks - 3;
        size_t spaces = size_t(level) * 2;
        const size_t first = spaces < kSpaceCount ? spaces : kSpaceCount;
        // Starting feeds bytes before the first space takes that many line feeds along, so feeds
        // must not exceed 2.
        Put(std::string_view(kBreaks + 2 - feeds, feeds + first));
        // Indents deeper than the prepared spaces are written in further stretches.
        for (spaces -= first; spaces;) {
            const size_t part = spaces < kSpaceCount ? spaces : kSpaceCount;
            Put(std::string_view(kBreaks + 2, part));
            spaces -= part;
        }
    }

    void Text(std::string_view t)
    {
        // A text's effect on the layout depends on itself alone, so what was noted for an earlier
        // one is cleared. This is also why a piece may begin with a text without knowing what came
        // before.
        mLineFeedPrinted = false;
        mLastWhiteSpace = 0;
        bool allSpace = true;
        for (char c : t)
            if (!IsXmlSpace(c)) {
                allSpace = false;
                break;
            }
        if (allSpace) {
            size_t pos = t.rfind('\n');
            if (pos == std::string_view::npos)
                pos = t.rfind('\r');
            // Counts from the last line feed to the end, the line feed included. Line feeds in
            // texts are not added to mLine, so an element that holds just text keeps its end tag
            // right behind it.
            if (pos != std::string_view::npos) {
                mLineFeedPrinted = true;
                mLastWhiteSpace = uint32_t(t.size() - pos);
            }
        }
        PutEscaped<false>(t);
    }

    void AttrValue(std::string_view v) { PutEscaped<true>(v); }

    // Puts the text with each character that has a reference written as that.
    template <bool attribute>
    void PutEscaped(std::string_view v)
    {
        if (v.empty())
            return; // its characters may be null
        const Escapes& escapes = attribute ? kAttrEscapes : kTextEscapes;
        size_t from = 0;
        // Copies the stretch up to the next special character, then its reference, and goes on
        // behind it. For a, ampersand, b that is one byte, the reference and one byte; a value
        // without special characters goes out in a single Put.
        for (size_t i = FirstToEscape<attribute>(v.data(), v.size(), 0); i < v.size();
             i = FirstToEscape<attribute>(v.data(), v.size(), from)) {
            Put(v.substr(from, i - from));
            Put(std::string_view(escapes.reference[uint8_t(v[i])]));
            from = i + 1;
        }
        Put(v.substr(from));
    }

    // Before an element's start tag.
    void BeforeElement(uint32_t level)
    {
        // No line feed is added when the last text ended its line already. At level 1 there are
        // two, which leaves an empty line between the children of the document element.
        uint32_t feeds = 0;
        if (!mLineFeedPrinted)
            feeds = level == 1 ? 2 : 1;
        else
            mLineFeedPrinted = false;
        Breaks(feeds, level);
    }
    // Before the end tag of an element with children that started on line startLine.
    void BeforeEndTag(uint32_t level, uint64_t startLine)
    {
        // No line was begun since the start tag, so the content stands on one line and the end tag
        // follows it directly.
        if (startLine == mLine)
            return;
        uint32_t feeds = 0;
        if (!mLineFeedPrinted)
            feeds = 1;
        else
            mLineFeedPrinted = false;
        // The end of the document element is set off by one more line feed, also when a text has
        // ended the line already.
        if (level == 0)
            ++feeds;
        Breaks(feeds, level);
    }
    uint64_t Line() const { return mLine; }

private:
    // Gives the sink reference something to bind to in a writer that keeps its output in memory.
    static ByteSink& NullSink()
    {
        struct Null final : ByteSink {
            bool Write(const char*, size_t) override { return true; }
        };
        static Null null;
        return null;
    }
    void NewBuffer()
    {
        mBuffer.reset(new char[mBufferSize + kSlack]);
        mAt = mBuffer.get();
        mEnd = mAt + mBufferSize;
    }
    void PutLong(std::string_view s)
    {
        while (!s.empty()) {
            if (mAt == mEnd)
                Flush();
            // Written directly just when the buffer is empty, since bytes waiting there belong
            // before these. A long text that meets a half-full buffer first fills it, is flushed,
            // and then comes here with the rest.
            if (s.size() > mBufferSize && mAt == mBuffer.get()) {
                // Larger than a buffer: as it is.
                if (mKeep) {
                    Block b{std::unique_ptr<char[]>(new char[s.size()]), s.size()};
                    std::memcpy(b.data.get(), s.data(), s.size());
                    mKeep->push_back(std::move(b));
                } else if (mOk) {
                    mOk = mSink.Write(s.data(), s.size());
                }
                return;
            }
            const size_t part = std::min(s.size(), size_t(mEnd - mAt));
            std::memcpy(mAt, s.data(), part);
            mAt += part;
            s.remove_prefix(part);
        }
    }
    ByteSink& mSink;
    const TagTable& mTags;
    std::unique_ptr<char[]> mBuffer;
    char* mAt = nullptr;
    char* mEnd = nullptr;
    size_t mBufferSize;
    std::vector<Block>* mKeep = nullptr;
    bool mOk = true;
    uint64_t mLine = 0;
    bool mLineFeedPrinted = false;
    uint32_t mLastWhiteSpace = 0;
};

namespace {

// Children of the document element per piece written on its own.
constexpr size_t kPieceChildren = 256;

} // namespace

// Returns true when the element has children, so that the caller must write them and the end tag;
// an element without children is closed here. Attributes go out in list order, which is the order
// of their names.
bool Document::StartTag(Writer& w, const Node* e, char (&digits)[16]) const
{
    (void)digits;
    w.PutTag(static_cast<const Element*>(e)->mName & (Node::kAttachedBit - 1), TagTable::kOpen);
    for (uint32_t a = static_cast<const Element*>(e)->mAttrs; a; a = AttrAt(a).next) {
        const Attr& attr = AttrAt(a);
        w.PutTag(attr.name, TagTable::kAttribute);
        if (attr.value & kNumberBit)
            w.PutNumber(attr.value & ~kNumberBit);
        else
            w.AttrValue(ValueAt(attr.value).utf8);
        w.Put('"');
    }
    if (!e->mA) {
        w.Put(std::string_view("/>"));
        return false;
    }
    w.Put('>');
    return true;
}

void Document::WriteSiblings(Writer& w, const Node* first, const Node* stop, uint32_t level,
                             bool firstPlaced) const
{
    struct Open {
        const Node* element;
        const Node* next; // next child to write
        uint64_t startLine;
    };
    // The path of open elements is kept here and not in recursive calls, so a deeply nested
    // document does not use up the thread's stack. Its size is also the depth added to level.
    std::vector<Open> stack;
    char digits[16];
    auto startElement = [&](const Node* e, bool place) {
        if (place)
            w.BeforeElement(level + uint32_t(stack.size()));
        if (StartTag(w, e, digits))
            stack.push_back({e, NodeAt(e->mA), w.Line()});
    };
    bool place = !firstPlaced;
    for (const Node* n = first; n && n != stop && w.ok(); n = NodeAt(n->mNext), place = true) {
        if (n->getNodeType() == Node::TEXT_NODE) {
            w.Text(TextAt(n->mA, n->mB & ~Node::kTextAttachedBit));
            continue;
        }
        startElement(n, place);
        while (!stack.empty() && w.ok()) {
            Open& top = stack.back();
            const Node* child = top.next;
            if (!child) {
                // Copied before the pop, which ends the life of top. The pop comes before
                // BeforeEndTag so that the stack's size is the level of the element being closed.
                const Node* e = top.element;
                const uint64_t startLine = top.startLine;
                stack.pop_back();
                w.BeforeEndTag(level + uint32_t(stack.size()), startLine);
                w.PutTag(static_cast<const Element*>(e)->mName & (Node::kAttachedBit - 1), TagTable::kClose);
                continue;
            }
            // Must be advanced before startElement: that may push to the stack and move its
            // entries, after which top refers to freed memory.
            top.next = NodeAt(child->mNext);
            if (child->getNodeType() == Node::TEXT_NODE)
                w.Text(TextAt(child->mA, child->mB & ~Node::kTextAttachedBit));
            else
                startElement(child, true);
        }
    }
}

// The document element's children are written in pieces of consecutive siblings. What a piece
// writes depends on nothing before it, once the line breaks before its first element are placed:
// those come from the state that the previous piece left, which the writer takes over in order.
// Helper threads write pieces into memory a bounded distance ahead; this thread places them and
// writes them out in document order, so the output is the same as a single pass.
bool Document::Serialize(ByteSink& sink, unsigned threads) const
{
    // Built once and then just read, so the helpers' writers share it without a lock.
    const TagTable tags(mNames.size(), [&](size_t i) -> const std::string& { return mNames[i].utf8; });
    Writer w(sink, tags);
    w.Put(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"));
    const Node* root = NodeAt(mRoot);
    char digits[16];
    if (root) {
        w.BeforeElement(0);
        if (StartTag(w, root, digits)) {
            const uint64_t startLine = w.Line();
            const Node* first = NodeAt(root->mA);
            if (threads == 0) {
                const unsigned hardware = std::thread::hardware_concurrency();
                // Leaves one processor to this thread, which writes the pieces out, and uses 6
                // helpers at most.
                threads = hardware > 1 ? std::min(hardware - 1, 6u) : 1;
            }
            // Two pieces for each helper at least; only as far as that is counted (a walk of every
            // child would miss the cache at nearly each one before any helper could start).
            size_t count = 0;
            for (const Node* n = first; n && count < size_t(threads) * 2 * kPieceChildren; n = NodeAt(n->mNext))
                ++count;
            // Rounds up to pieces and then halves. 1000 children are 4 pieces and get 2 helpers;
            // 700 are 3 pieces, which leaves 1, and the document is written in a single pass.
            threads = unsigned(std::min<size_t>(threads, (count + kPieceChildren - 1) / kPieceChildren / 2));
            if (threads <= 1)
                WriteSiblings(w, first, nullptr, 1, false);
            else if (!WritePieces(w, first, threads))
                return false;
            if (!w.ok())
                return false;
            w.BeforeEndTag(0, startLine);
            w.PutTag(static_cast<const Element*>(root)->mName & (Node::kAttachedBit - 1), TagTable::kClose);
        }
    }
    w.NewLine();
    return w.Flush();
}

// The helpers read the tree without a lock, so the document must not change until this returns.
// threads counts the helpers alone; this thread waits for pieces and places them. first must not
// be null, because each piece is taken to start at a node.
bool Document::WritePieces(Writer& w, const Node* first, unsigned threads) const
{
    struct Piece {
        const Node* start = nullptr;
        std::vector<Writer::Block> bytes;
        Writer::State end;
        bool done = false;
        bool ok = false;
    };
    // Pieces are cut as they are taken: the taker walks from the piece's start to the next one.
    std::deque<Piece> pieces; // stable places while more are added
    const Node* cursor = first;
    // Limits how many pieces may be taken beyond the last one placed, so a slow sink does not let
    // the whole output pile up in memory.
    const size_t ahead = size_t(threads) * 2;
    std::mutex mutex;
    std::condition_variable doneSignal, placedSignal;
    size_t placed = 0;     // pieces written out
    bool cut = false;      // the last piece is taken: pieces.size() is the count
    bool stopping = false; // the output failed: take no more

    auto work = [&] {
        for (;;) {
            Piece* piece = nullptr;
            const Node* stop = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                placedSignal.wait(lock, [&] { return stopping || cut || pieces.size() < placed + ahead; });
                if (stopping || cut)
                    return;
                try {
                    pieces.emplace_back();
                } catch (...) {
                    stopping = true;
                    doneSignal.notify_all();
                    placedSignal.notify_all();
                    return;
                }
                piece = &pieces.back();
                piece->start = cursor;
                stop = cursor;
                // Cutting happens under the lock because the next piece starts where this one
                // stops. stop is the first sibling that does not belong to the piece.
                for (size_t n = 0; n < kPieceChildren && stop; ++n)
                    stop = NodeAt(stop->mNext);
                cursor = stop;
                // With exactly 512 children the second piece finds no sibling behind it and is
                // marked as the last, so no empty piece follows.
                cut = !stop;
            }
            bool ok = false;
            Writer::State end{};
            std::vector<Writer::Block> blocks;
            // An exception leaving a thread's function would end the program, so it is turned into
            // a failed piece that the placing thread sees.
            try {
                Writer pw(blocks, w.Tags(), Writer::kPieceBuffer);
                // The first element is written without its line breaks. A new writer's state
                // equals the one BeforeElement leaves behind, with no line feed noted and no white
                // space to count, so everything inside comes out as in a single pass.
                WriteSiblings(pw, piece->start, stop, 1, true);
                ok = pw.Flush();
                end = pw.GetState();
            } catch (...) {
                ok = false;
            }
            std::lock_guard<std::mutex> lock(mutex);
            piece->bytes = std::move(blocks);
            piece->end = end;
            piece->ok = ok;
            piece->done = true;
            doneSignal.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    bool ok = true;
    try {
        for (unsigned t = 0; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (...) {
        ok = helpers.empty() ? false : true; // fewer helpers still write every piece
    }
    for (size_t i = 0; ok; ++i) {
        std::vector<Writer::Block> bytes;
        Writer::State end;
        const Node* start = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Pieces may be finished in any order, but this waits for number i. The last condition
            // ends the loop once all pieces are cut and placed.
            doneSignal.wait(lock, [&] { return stopping || (i < pieces.size() && pieces[i].done) || (cut && i >= pieces.size()); });
            if (i >= pieces.size() || !pieces[i].done) {
                ok = cut && i >= pieces.size(); // all placed, or no helper can go on
                break;
            }
            ok = pieces[i].ok;
            // Taken out under the lock and written without it, so helpers can go on during the
            // output. The memory of the piece is freed right after.
            bytes.swap(pieces[i].bytes);
            end = pieces[i].end;
            start = pieces[i].start;
        }
        if (!ok)
            break;
        // Supplies the line breaks the piece left out, now that the state behind the previous
        // piece is known. A piece that starts with a text needs none.
        if (start->getNodeType() == Node::ELEMENT_NODE)
            w.BeforeElement(1);
        for (const Writer::Block& b : bytes)
            w.PutBlock(b.data.get(), b.size);
        bytes.clear();
        w.Continue(end);
        ok = w.ok();
        std::lock_guard<std::mutex> lock(mutex);
        // Raises the limit that waiting helpers compare with, so another piece may be taken.
        placed = i + 1;
        placedSignal.notify_all();
    }
    {
        // Reached after success and failure alike. Helpers waiting for room must be woken with
        // stopping set, or the joins below could wait for ever.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        placedSignal.notify_all();
    }
    // The helpers use this function's variables by reference, so they must end before it returns.
    for (std::thread& t : helpers)
        t.join();
    return ok;
}

} // namespace XmlUtils
