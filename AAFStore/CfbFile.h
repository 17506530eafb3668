// Compound file (structured storage) container: reading and writing.
#pragma once
#include <functional>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aafstore::cfb {

// A class id as the 16 bytes stored in a directory entry.
using ClassId = std::array<uint8_t, 16>;

enum class EntryType : uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr size_t kMaxNameLength = 31;      // UTF-16 code units, without the terminator
constexpr uint64_t kMiniStreamCutoff = 4096; // streams below this size live in the mini stream

struct Entry {
    std::u16string name;
    EntryType type = EntryType::Empty;
    ClassId clsid{};
    uint64_t size = 0;              // stream size in bytes
    std::vector<uint32_t> children; // entry ids, sorted by the compound-file name order
    uint32_t parent = kNoEntry;     // kNoEntry for the root
};

// The compound-file order of sibling names: a shorter name first, then code unit by code unit
// after upper-casing. Returns <0, 0 or >0. Names that differ only in case compare equal.
int CompareNames(std::u16string_view a, std::u16string_view b);

// UTF-16 to UTF-8, lone surrogates as U+FFFD: the bytes the file system takes for a path, and
// the text of names in messages.
std::string Utf16ToUtf8(std::u16string_view text);

// Reads a compound file. Every size, offset, chain and name is checked when the file is
// opened; a damaged file fails to open with a message, never reads out of bounds.
// Entry ids are dense: 0 is the root, and every id below Count() is a storage or a stream
// reached from the root. The directory is kept compactly; At() builds the full entry of an id
// on first use (not safe to call from several threads at once).
class Reader {
public:
    static std::unique_ptr<Reader> Open(const std::u16string& path, std::string* error);
    static std::unique_ptr<Reader> FromMemory(std::vector<uint8_t> bytes, std::string* error);
    ~Reader();

    uint32_t RootId() const { return 0; }
    const Entry& At(uint32_t id) const; // an empty entry for an id out of range
    size_t Count() const;
    // Compact accessors of one entry (empty or zero for an id out of range).
    EntryType TypeOf(uint32_t id) const;
    uint64_t SizeOf(uint32_t id) const;
    const ClassId& ClassIdOf(uint32_t id) const;
    std::u16string_view NameOf(uint32_t id) const;
    std::optional<uint32_t> Child(uint32_t storage, std::u16string_view name) const;
    // The same look-up, first trying the sibling at *hint (a position among the storage's
    // children in name order); *hint becomes the position after the one found. Looking up
    // names in their order (collection elements) then costs no search.
    std::optional<uint32_t> Child(uint32_t storage, std::u16string_view name, uint32_t* hint) const;

    // Whole stream, or a part of it from offset; false for an id that is not a stream or a
    // read that fails (a file changed on disk after ReleaseExcept).
    // ReadStreamAt gives fewer bytes at the end of the stream and 0 at or past its end.
    bool ReadStream(uint32_t id, std::vector<uint8_t>& out, std::string* error) const;
    bool ReadStreamAt(uint32_t id, uint64_t offset, void* buffer, size_t size, size_t* got) const;

    // Drops the file's bytes and the directory, keeping only what reading the streams `keep`
    // needs: for a file opened by path, those streams are then read from the file on demand.
    // Every other id then reads as absent.
    void ReleaseExcept(const std::vector<uint32_t>& keep);

    unsigned SectorSize() const;
    uint16_t MajorVersion() const;
    const ClassId& HeaderClassId() const; // the header's class id field (the AAF signature)

private:
    Reader();
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Builds a compound file in memory and writes it in one pass. Any number of streams may be
// open for writing at once. Misuse (an unknown parent, a stream used as a storage, a name
// that is empty, too long or holds '/', '\\', ':', '!' or NUL, two siblings of the same name)
// is recorded; Save then fails with the first such message.
class Writer {
public:
    explicit Writer(unsigned sectorSize = 4096); // 4096 (version 4) or 512 (version 3)
    ~Writer();

    uint32_t RootId() const; // of a window: the storage its top entries go below
    uint32_t AddStorage(uint32_t parent, std::u16string_view name, const ClassId& clsid = {});
    uint32_t AddStream(uint32_t parent, std::u16string_view name);
    void SetClassId(uint32_t entry, const ClassId& clsid);
    void SetHeaderClassId(const ClassId& clsid);
    void Append(uint32_t stream, const void* data, size_t size);
    void SetStream(uint32_t stream, std::vector<uint8_t> data);
    // Replaces the stream's bytes with a copy of size bytes at data.
    void SetStream(uint32_t stream, const void* data, size_t size);
    // Replaces the stream's bytes with size bytes for the caller to fill, at the returned
    // address (valid until the writer goes); nullptr when stream is not a stream or size is 0.
    uint8_t* SetStreamSpace(uint32_t stream, size_t size);
    // The stream's bytes read from source while the file is written, in pieces: (offset, buffer,
    // size) -> true when all size bytes were read. The source must outlive the save.
    using StreamSource = std::function<bool(uint64_t, void*, size_t)>;
    void SetStreamSource(uint32_t stream, uint64_t size, StreamSource source);
    uint64_t StreamSize(uint32_t stream) const;

    // Entries built apart, e.g. on other threads. Reserve makes room for the next count entries
    // and returns the first one's id. Window gives a writer that fills count of them from first
    // (windows of one writer may be filled at once, each by one thread), its RootId() standing
    // for the storage its top entries go below. Adopt then makes those the last children of
    // parent, as if they had been added here one by one; a window left short, or a misuse in it,
    // is a misuse here. WindowsLeft: how many more windows this writer can take.
    uint32_t Reserve(size_t count);
    std::unique_ptr<Writer> Window(uint32_t first, size_t count);
    void Adopt(uint32_t parent, std::unique_ptr<Writer> window);
    size_t WindowsLeft() const;
    // In a window once it is filled: links the trees of its storages' children on the calling
    // thread, so that the save does not link them again.
    void LinkEntries();

    // The first recorded misuse, empty when there is none.
    const std::string& Error() const;

    // Save writes to a temporary file beside path and renames it, so a failed save leaves no
    // half-written file behind.
    bool Save(const std::u16string& path, std::string* error);
    bool SaveToMemory(std::vector<uint8_t>& out, std::string* error);

private:
    struct WindowTag {};
    explicit Writer(WindowTag);
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace aafstore::cfb
