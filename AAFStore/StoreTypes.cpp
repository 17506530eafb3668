/*
 * Converts the store's identifiers, ratios, time stamps, versions and strings between their
 * in-memory structs, their stored little-endian bytes and readable text. Multi-byte numbers go
 * through the le helpers or explicit shifts, so the stored layout doesn't depend on struct
 * padding. The fixed-size decoders check the exact length first and return nullopt on a mismatch,
 * while the string decoders take whatever length they get. MobID builds on AUID for its last 16
 * bytes, and Encode for both types wraps their ToBytes. The only state kept between calls that
 * changes is the per-thread cache in TimeStamp::Now.
 */
#include "AAFStore/StoreTypes.h"
#include "AAFStore/CfbFile.h"
#include <cstdio>
#include <ctime>

namespace aafstore {

namespace {
// Returns -1 for a non-hex character, which Parse relies on to reject bad text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<AUID> AUID::FromBytes(ByteView b) {
    if (b.size() != 16) return std::nullopt;
    AUID a;
    a.Data1 = le::Get32(b.data());
    a.Data2 = le::Get16(b.data() + 4);
    a.Data3 = le::Get16(b.data() + 6);
    std::memcpy(a.Data4, b.data() + 8, 8);
    return a;
}

// Collects 16 bytes in the order they are written, then assembles the fields. The text form is
// most significant digit first, unlike the stored form: "0d010201-..." gives Data1 = 0x0d010201,
// which ToBytes stores as 01 02 01 0d.
std::optional<AUID> AUID::Parse(std::string_view text) {
    // Braces come off before the prefix, so "{urn:uuid:...}" parses but "urn:uuid:{...}" fails on
    // the inner brace. The prefix match is case-sensitive.
    if (!text.empty() && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    if (text.size() >= 9 && text.substr(0, 9) == "urn:uuid:") text = text.substr(9);
    uint8_t raw[16];
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        // Dashes are skipped between byte pairs wherever they fall, so text without dashes parses
        // too. A dash inside a pair reaches HexDigit and fails.
        if (text[i] == '-') { ++i; continue; }
        // Rejects a lone last digit, and a 17th byte before it could be written past raw.
        if (i + 1 >= text.size() || n >= 16) return std::nullopt;
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        raw[n++] = uint8_t(hi * 16 + lo);
        i += 2;
    }
    if (n != 16) return std::nullopt;
    AUID a;
    a.Data1 = (uint32_t(raw[0]) << 24) | (uint32_t(raw[1]) << 16) | (uint32_t(raw[2]) << 8) | raw[3];
    a.Data2 = uint16_t((raw[4] << 8) | raw[5]);
    a.Data3 = uint16_t((raw[6] << 8) | raw[7]);
    std::memcpy(a.Data4, raw + 8, 8);
    return a;
}

std::array<uint8_t, 16> AUID::ToBytes() const {
    std::array<uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(Data1 >> (8 * i));
    out[4] = uint8_t(Data2); out[5] = uint8_t(Data2 >> 8);
    out[6] = uint8_t(Data3); out[7] = uint8_t(Data3 >> 8);
    std::memcpy(out.data() + 8, Data4, 8);
    return out;
}

void AUID::AppendTo(Bytes& out) const {
    auto b = ToBytes();
    out.insert(out.end(), b.begin(), b.end());
}

std::string AUID::ToString() const {
    // The text takes 36 characters plus the terminating NUL, so 40 bytes hold it without
    // truncation.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Data1, Data2, Data3,
                  Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return buf;
}

bool AUID::IsNull() const {
    static const AUID zero{};
    return *this == zero;
}

// Hashes the memory image as two 64-bit halves. This agrees with operator==, which compares the
// same 16 bytes, and needs the struct to stay free of padding. memcpy avoids alignment and
// aliasing trouble.
size_t AUIDHash::operator()(const AUID& a) const noexcept {
    uint64_t x, y;
    std::memcpy(&x, &a, 8);
    std::memcpy(&y, reinterpret_cast<const uint8_t*>(&a) + 8, 8);
    x ^= y * 0x9E3779B97F4A7C15ull;
    // Folds high bits into the low ones before the last multiplication, since a product's low bits
    // depend only on the low bits of its factors.
    x ^= x >> 29;
    return size_t(x * 0xBF58476D1CE4E5B9ull);
}

std::optional<MobID> MobID::FromBytes(ByteView b) {
    if (b.size() != 32) return std::nullopt;
    MobID m;
    std::memcpy(m.SMPTELabel, b.data(), 12);
    m.length = b[12];
    m.instanceHigh = b[13];
    m.instanceMid = b[14];
    m.instanceLow = b[15];
    // The dereference can't hit an empty optional: the view was checked to be 32 bytes, so this
    // part is exactly 16.
    m.material = *AUID::FromBytes(b.subspan(16, 16));
    return m;
}

std::array<uint8_t, 32> MobID::ToBytes() const {
    std::array<uint8_t, 32> out{};
    std::memcpy(out.data(), SMPTELabel, 12);
    out[12] = length;
    out[13] = instanceHigh;
    out[14] = instanceMid;
    out[15] = instanceLow;
    auto m = material.ToBytes();
    std::memcpy(out.data() + 16, m.data(), 16);
    return out;
}

void MobID::AppendTo(Bytes& out) const {
    auto b = ToBytes();
    out.insert(out.end(), b.begin(), b.end());
}

// Writes all 32 bytes as hex with a dot after every fourth byte except the last. The material part
// therefore shows Data1 to Data3 in little-endian order, unlike AUID::ToString.
std::string MobID::ToString() const {
    auto b = ToBytes();
    std::string s = "urn:smpte:umid:";
    char buf[4];
    for (size_t i = 0; i < 32; ++i) {
        if (i && i % 4 == 0) s += '.';
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return s;
}

TimeStamp TimeStamp::Now() {
    std::time_t t = std::time(nullptr);
    // Mobs are stamped by the thousand within one second: the broken-down time is kept for it.
    thread_local std::time_t tLast = -1;
    // Being thread_local, the second and its stamp are updated as a pair without a lock.
    thread_local TimeStamp tLastStamp;
    if (t == tLast) return tLastStamp;
    std::tm tm{};
    // gmtime_r fills the caller's tm, so threads don't share a static buffer as with gmtime.
    gmtime_r(&t, &tm);
    TimeStamp ts;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024, month 1.
    ts.year = int16_t(tm.tm_year + 1900);
    ts.month = uint8_t(tm.tm_mon + 1);
    ts.day = uint8_t(tm.tm_mday);
    ts.hour = uint8_t(tm.tm_hour);
    ts.minute = uint8_t(tm.tm_min);
    ts.second = uint8_t(tm.tm_sec);
    // std::time is read in whole seconds, so stamps taken within one second compare equal.
    ts.fraction = 0;
    tLast = t;
    tLastStamp = ts;
    return ts;
}

const char* StoredFormName(StoredForm form) {
    switch (form) {
    case StoredForm::Data: return "data";
    case StoredForm::StrongRef: return "strong reference";
    case StoredForm::StrongRefVector: return "strong reference vector";
    case StoredForm::StrongRefSet: return "strong reference set";
    case StoredForm::WeakRef: return "weak reference";
    case StoredForm::WeakRefVector: return "weak reference vector";
    case StoredForm::WeakRefSet: return "weak reference set";
    case StoredForm::DataStream: return "data stream";
    }
    return "unknown stored form";
}

Bytes Encode(const AUID& v) { auto b = v.ToBytes(); return Bytes(b.begin(), b.end()); }
Bytes Encode(const MobID& v) { auto b = v.ToBytes(); return Bytes(b.begin(), b.end()); }
Bytes Encode(const Rational& v) {
    Bytes b;
    // The unsigned cast keeps the two's complement bits: -1 is stored as FF FF FF FF and
    // DecodeRational casts it back.
    le::Put32(b, uint32_t(v.numerator));
    le::Put32(b, uint32_t(v.denominator));
    return b;
}
Bytes Encode(const TimeStamp& v) {
    Bytes b(8);
    // Low byte first: 2024 is 0x07E8 and is stored as E8 07.
    b[0] = uint8_t(uint16_t(v.year));
    b[1] = uint8_t(uint16_t(v.year) >> 8);
    b[2] = v.month; b[3] = v.day; b[4] = v.hour; b[5] = v.minute; b[6] = v.second; b[7] = v.fraction;
    return b;
}
Bytes Encode(const VersionType& v) { return Bytes{uint8_t(v.major), uint8_t(v.minor)}; }
// Written field by field because the struct's alignment pads it beyond the 9 stored bytes.
Bytes Encode(const ProductVersion& v) {
    Bytes b;
    le::Put16(b, v.major); le::Put16(b, v.minor); le::Put16(b, v.tertiary); le::Put16(b, v.patchLevel);
    b.push_back(v.type);
    return b;
}

// Only the length is checked; a zero denominator is passed through to the caller.
std::optional<Rational> DecodeRational(ByteView b) {
    if (b.size() != 8) return std::nullopt;
    return Rational{int32_t(le::Get32(b.data())), int32_t(le::Get32(b.data() + 4))};
}
std::optional<TimeStamp> DecodeTimeStamp(ByteView b) {
    if (b.size() != 8) return std::nullopt;
    TimeStamp t;
    t.year = int16_t(le::Get16(b.data()));
    t.month = b[2]; t.day = b[3]; t.hour = b[4]; t.minute = b[5]; t.second = b[6]; t.fraction = b[7];
    return t;
}
std::optional<VersionType> DecodeVersionType(ByteView b) {
    if (b.size() != 2) return std::nullopt;
    return VersionType{int8_t(b[0]), int8_t(b[1])};
}
std::optional<ProductVersion> DecodeProductVersion(ByteView b) {
    if (b.size() != 9) return std::nullopt;
    return ProductVersion{le::Get16(b.data()), le::Get16(b.data() + 2), le::Get16(b.data() + 4),
                          le::Get16(b.data() + 6), b[8]};
}

// An embedded NUL is written as is, but DecodeString would stop there, so such text doesn't
// survive a round trip.
Bytes EncodeString(std::u16string_view text) {
    Bytes b;
    b.reserve(text.size() * 2 + 2);
    for (char16_t c : text) le::Put16(b, uint16_t(c));
    le::Put16(b, 0);
    return b;
}

std::u16string DecodeString(ByteView b) {
    std::u16string s;
    size_t n = b.size() / 2;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char16_t c = char16_t(le::Get16(b.data() + 2 * i));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

// An empty string still contributes its terminator and so keeps its place; an empty vector gives
// no bytes.
Bytes EncodeStringArray(const std::vector<std::u16string>& texts) {
    Bytes b;
    for (const auto& t : texts) {
        Bytes one = EncodeString(t);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

std::vector<std::u16string> DecodeStringArray(ByteView b) {
    std::vector<std::u16string> out;
    std::u16string cur;
    // Tells an unterminated last string from a clean end. The bytes 41 00 00 00 42 00 give "A" and
    // "B", while 00 00 gives a single empty string.
    bool open = false;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        char16_t c = char16_t(le::Get16(b.data() + i));
        if (c == 0) {
            out.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it must be cleared before reuse.
            cur.clear();
            open = false;
        } else {
            cur.push_back(c);
            open = true;
        }
    }
    if (open) out.push_back(std::move(cur));
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    return cfb::Utf16ToUtf8(text);
}

// Malformed input never fails the call; U+FFFD is put in its place.
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + len > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Steps over the lead byte only, so the byte that broke the sequence is read afresh: C3 41
        // gives U+FFFD and then "A".
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        i += len;
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

} // namespace aafstore
