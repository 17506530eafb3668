// Compound file (structured storage) container: reading and writing.
#pragma once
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

struct Entry {
    std::u16string name;
    EntryType type = EntryType::Empty;
    ClassId clsid{};
    uint64_t size = 0;              // stream size in bytes
    std::vector<uint32_t> children; // entry ids, sorted by the compound-file name order
};

// Reads a whole compound file. Every size, offset, chain and name is checked when the file is
// opened; a damaged file fails to open with a message, never reads out of bounds.
class Reader {
public:
    static std::unique_ptr<Reader> Open(const std::u16string& path, std::string* error);
    static std::unique_ptr<Reader> FromMemory(std::vector<uint8_t> bytes, std::string* error);
    ~Reader();

    uint32_t RootId() const { return 0; }
    const Entry& At(uint32_t id) const;
    size_t Count() const;
    std::optional<uint32_t> Child(uint32_t storage, std::u16string_view name) const;

    // Whole stream, or a part of it from offset; false only for a chain that is damaged.
    bool ReadStream(uint32_t id, std::vector<uint8_t>& out, std::string* error) const;
    bool ReadStreamAt(uint32_t id, uint64_t offset, void* buffer, size_t size, size_t* got) const;

    unsigned SectorSize() const;
    uint16_t MajorVersion() const;
    const ClassId& HeaderClassId() const; // the header's class id field (the AAF signature)

private:
    Reader();
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Builds a compound file in memory and writes it in one pass. Any number of streams may be
// open for writing at once.
class Writer {
public:
    explicit Writer(unsigned sectorSize = 4096); // 4096 (version 4) or 512 (version 3)
    ~Writer();

    uint32_t RootId() const { return 0; }
    uint32_t AddStorage(uint32_t parent, std::u16string name, const ClassId& clsid = {});
    uint32_t AddStream(uint32_t parent, std::u16string name);
    void SetClassId(uint32_t entry, const ClassId& clsid);
    void SetHeaderClassId(const ClassId& clsid);
    void Append(uint32_t stream, const void* data, size_t size);
    void SetStream(uint32_t stream, std::vector<uint8_t> data);

    bool Save(const std::u16string& path, std::string* error);
    bool SaveToMemory(std::vector<uint8_t>& out, std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace aafstore::cfb
