// Helpers of the compound-file tests: temporary folders, tree dumps, an independent reader
// (python3-olefile, libgsf's gsf tool) and a small raw parser for corrupting written files.
#pragma once
#include "AAFStore/CfbFile.h"
#include "Platform/kvoString.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace cfbtest {

namespace fs = std::filesystem;
using aafstore::cfb::ClassId;
using aafstore::cfb::Entry;
using aafstore::cfb::EntryType;
using aafstore::cfb::Reader;
using aafstore::cfb::Writer;

using testsupport::U16;
using testsupport::U8;

// A scratch folder whose files are named as paths.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("cfbtest") {}
    std::string File(const std::string& name) const { return (path / name).string(); }
};

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint64_t Fnv64(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// The class id as olefile prints it: empty when all zero.
inline std::string ClsidText(const ClassId& c)
{
    if (std::all_of(c.begin(), c.end(), [](uint8_t b) { return b == 0; })) return "";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  unsigned(c[0] | c[1] << 8 | c[2] << 16 | unsigned(c[3]) << 24), unsigned(c[4] | c[5] << 8),
                  unsigned(c[6] | c[7] << 8), c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15]);
    return buf;
}

// Calls f(id, entry, path) for every entry below the root, path "/a/b" in UTF-8, storages
// before what they hold.
template <class F>
void ForEachBelowRoot(const Reader& r, F&& f)
{
    std::vector<std::pair<uint32_t, std::string>> todo{{0u, std::string()}};
    while (!todo.empty()) {
        auto [id, prefix] = todo.back();
        todo.pop_back();
        for (uint32_t c : r.At(id).children) {
            const Entry& e = r.At(c);
            const std::string path = prefix + "/" + U8(e.name);
            f(c, e, path);
            if (e.type != EntryType::Stream) todo.emplace_back(c, path);
        }
    }
}

// One line per entry below the root, sorted: path, type, class id, size, FNV-1a of the bytes;
// the root line carries the root class id.
inline std::vector<std::string> DumpTree(const Reader& r)
{
    std::vector<std::string> lines;
    lines.push_back("<root>\t" + ClsidText(r.At(0).clsid));
    ForEachBelowRoot(r, [&](uint32_t id, const Entry& e, const std::string& path) {
        if (e.type == EntryType::Stream) {
            std::vector<uint8_t> data;
            std::string err;
            const bool ok = r.ReadStream(id, data, &err);
            lines.push_back(path + "\tstream\t\t" + std::to_string(e.size) + "\t" +
                            (ok ? std::to_string(Fnv64(data)) : "unreadable"));
        } else {
            lines.push_back(path + "\tstorage\t" + ClsidText(e.clsid) + "\t0\t");
        }
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::string Python()
{
    // Debian's python3 carries python3-olefile; a python3 earlier in PATH may not.
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline bool HaveOlefile()
{
    static const bool have = std::system((Python() + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0;
    return have;
}

inline bool HaveGsf()
{
    static const bool have = std::system("gsf --help >/dev/null 2>&1") == 0;
    return have;
}

inline int Run(const std::string& cmd, std::string& out)
{
    out.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using testsupport::Quote;

// Dumps of several files by olefile in the DumpTree format, keyed by path.
inline std::map<std::string, std::vector<std::string>> OlefileDumps(const std::vector<std::string>& files,
                                                                    const TempDir& tmp)
{
    static const char* kScript = R"PY(
import sys, olefile
def fnv(b):
    h = 0xcbf29ce484222325
    for x in b:
        h = ((h ^ x) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
for path in sys.argv[1:]:
    print("== " + path)
    ole = olefile.OleFileIO(path)
    lines = ["<root>\t" + ole.root.clsid]
    todo = [(ole.root, "", [])]
    while todo:
        node, prefix, parts = todo.pop()
        for kid in node.kids:
            p = prefix + "/" + kid.name
            if kid.entry_type == olefile.STGTY_STREAM:
                data = ole.openstream(parts + [kid.name]).read()
                lines.append("%s\tstream\t\t%d\t%d" % (p, kid.size, fnv(data)))
            else:
                lines.append("%s\tstorage\t%s\t0\t" % (p, kid.clsid))
                todo.append((kid, p, parts + [kid.name]))
    for l in sorted(lines):
        sys.stdout.buffer.write((l + "\n").encode("utf-8"))
    ole.close()
)PY";
    const std::string script = tmp.File("olefile_dump.py");
    {
        std::ofstream s(script);
        s << kScript;
    }
    std::string cmd = Python() + " " + Quote(script);
    for (const auto& f : files) cmd += " " + Quote(f);
    std::string out;
    std::map<std::string, std::vector<std::string>> dumps;
    if (Run(cmd + " 2>&1", out) != 0) {
        dumps["<error>"].push_back(out);
        return dumps;
    }
    std::vector<std::string>* cur = nullptr;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("== ", 0) == 0)
            cur = &dumps[line.substr(3)];
        else if (cur)
            cur->push_back(line);
    }
    return dumps;
}

// libgsf's listing of a file: "type size path" per entry, sorted.
inline std::vector<std::string> GsfList(const std::string& file)
{
    std::string out;
    std::vector<std::string> lines;
    if (Run("gsf list " + Quote(file) + " 2>&1", out) != 0) {
        lines.push_back("gsf failed: " + out);
        return lines;
    }
    size_t pos = out.find('\n') + 1; // first line names the file
    while (pos < out.size() && pos != 0) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        // "d  2024-01-07 14:55:05           0 path": the type, perhaps a date and a time, the
        // size (the first all-digit word), then the path, which may hold spaces.
        const char type = line[0];
        size_t i = 1;
        std::string size;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t j = line.find(' ', i);
            if (j == std::string::npos) j = line.size();
            const std::string w = line.substr(i, j - i);
            i = j;
            if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                size = w;
                break;
            }
        }
        if (i < line.size()) ++i; // the one space before the path
        const std::string path = line.substr(std::min(i, line.size()));
        if (path == "*root*") continue;
        lines.push_back(std::string(1, type) + " " + (type == 'f' ? size : "0") + " /" + path);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Our listing in GsfList's form. libgsf lists a storage without children as a 0-byte file.
inline std::vector<std::string> OurList(const Reader& r)
{
    std::vector<std::string> lines;
    ForEachBelowRoot(r, [&](uint32_t, const Entry& e, const std::string& path) {
        if (e.type == EntryType::Stream || e.children.empty())
            lines.push_back("f " + std::to_string(e.size) + " " + path);
        else
            lines.push_back("d 0 " + path);
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A raw view of a compound file for the corruption tests: the header, the FAT (header DIFAT
// only, enough for test files) and the directory entries by name.
struct RawCfb {
    std::vector<uint8_t>& bytes;
    unsigned sectorSize = 512;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> dirSectors;

    explicit RawCfb(std::vector<uint8_t>& b) : bytes(b)
    {
        sectorSize = 1u << Get16(30);
        const uint32_t numFat = Get32(44);
        for (uint32_t i = 0; i < numFat && i < 109; ++i) fatSectors.push_back(Get32(76 + 4 * i));
        for (uint32_t s = Get32(48); s < 0xFFFFFFFAu && dirSectors.size() < 100000; s = Fat(s)) dirSectors.push_back(s);
    }
    uint16_t Get16(size_t off) const { return uint16_t(bytes[off] | bytes[off + 1] << 8); }
    uint32_t Get32(size_t off) const
    {
        return uint32_t(bytes[off]) | uint32_t(bytes[off + 1]) << 8 | uint32_t(bytes[off + 2]) << 16 |
               uint32_t(bytes[off + 3]) << 24;
    }
    void Put32(size_t off, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[off + i] = uint8_t(v >> (8 * i));
    }
    void Put16(size_t off, uint16_t v)
    {
        bytes[off] = uint8_t(v);
        bytes[off + 1] = uint8_t(v >> 8);
    }
    size_t SectorOffset(uint32_t s) const { return (size_t(s) + 1) * sectorSize; }
    size_t FatEntryOffset(uint32_t s) const
    {
        const uint32_t per = sectorSize / 4;
        return SectorOffset(fatSectors.at(s / per)) + 4 * (s % per);
    }
    uint32_t Fat(uint32_t s) const { return Get32(FatEntryOffset(s)); }
    size_t EntryOffset(uint32_t id) const
    {
        const uint32_t per = sectorSize / 128;
        return SectorOffset(dirSectors.at(id / per)) + 128 * (id % per);
    }
    size_t EntryCount() const { return dirSectors.size() * (sectorSize / 128); }
    std::u16string Name(uint32_t id) const
    {
        const size_t off = EntryOffset(id);
        const uint16_t len = Get16(off + 64);
        std::u16string n;
        for (size_t i = 0; i + 2 < len && i < 62; i += 2) n.push_back(char16_t(Get16(off + i)));
        return n;
    }
    // The directory id of the first entry of that name (type != 0).
    uint32_t Find(const std::u16string& name) const
    {
        for (uint32_t i = 0; i < EntryCount(); ++i)
            if (bytes[EntryOffset(i) + 66] != 0 && Name(i) == name) return i;
        return 0xFFFFFFFFu;
    }
};

inline ClassId MakeClsid(uint8_t seed)
{
    ClassId c{};
    for (size_t i = 0; i < c.size(); ++i) c[i] = uint8_t(seed * 31 + i * 7 + 1);
    return c;
}

} // namespace cfbtest
