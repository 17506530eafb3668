/*
 * Assembles small WAVE and AIFF/AIFC headers byte by byte and runs them through the header codec,
 * checking parsed fields, rebuilt bytes and result codes. Wave and Form append chunks in call
 * order and return themselves for chaining; Done then fills in the outer size on a copy, counting
 * sound data that is declared but not stored. WAVE cases go through ParseWave, which collects the
 * output arguments in a WaveResult, while the AIFC tests call the codec directly. Several outputs
 * start with junk values so that one the parser fails to write is noticed.
 */
#include "Model/AudioHeaderCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// RIFF numbers are little-endian and AIFF numbers big-endian. Shifting the bytes out makes these
// helpers independent of the host: 0x1234 gives 34 12 here and 12 34 from Be16.
void Le16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Le32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
void Be16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void Be32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (24 - 8 * i))); }
void Id(Bytes& b, const char* id) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i])); }
uint32_t ReadBe32(const Bytes& b, size_t at)
{
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would run into the sign bit.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A WAVE header built chunk by chunk; the RIFF size is fixed up at the end.
struct Wave {
    Bytes b;
    Wave() { Id(b, "RIFF"); Le32(b, 0); Id(b, "WAVE"); }
    // The size field holds the length of the body alone. An odd body gets a zero byte after it
    // that is not counted, so the next chunk starts at an even offset.
    Wave& Chunk(const char* id, const Bytes& body, bool pad = true)
    {
        Id(b, id);
        Le32(b, uint32_t(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        if (pad && body.size() % 2)
            b.push_back(0);
        return *this;
    }
    Wave& Fmt(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits, uint32_t mask = 0, bool ext = false)
    {
        Bytes f;
        // Multiplies before dividing by 8, so sizes below a whole byte are not lost early: 2
        // channels of 20 bits give 40 / 8 = 5 bytes per frame.
        Le16(f, tag); Le16(f, ch); Le32(f, rate); Le32(f, rate * ch * bits / 8); Le16(f, uint16_t(ch * bits / 8)); Le16(f, bits);
        // The extension is 22 bytes after its own length field: valid bits (2), mask (4) and 16
        // filler bytes. Such headers are expected to parse, so the result must not depend on the
        // filler. The body grows from 16 to 40 bytes.
        if (ext) { Le16(f, 22); Le16(f, bits); Le32(f, mask); f.resize(f.size() + 16, 0x11); }
        return Chunk("fmt ", f);
    }
    // Keeps the declared size apart from the bytes really appended, so a header can announce much
    // data without the test storing it.
    Wave& Data(uint32_t declared, size_t present = 0)
    {
        Id(b, "data");
        Le32(b, declared);
        b.resize(b.size() + present, 0);
        return *this;
    }
    Bytes Done(uint32_t dataSize = 0)
    {
        Bytes out = b;
        // The RIFF size leaves out the first 8 bytes. For the canonical header that is 44 - 8 +
        // 4000 = 4036.
        const uint32_t riff = uint32_t(out.size() - 8) + dataSize;
        std::memcpy(out.data() + 4, &riff, 4);
        return out;
    }
};

// Starts with values that no case expects, ext included, so a passing check proves that the parser
// wrote the output.
struct WaveResult {
    int32_t rc;
    uint16_t bits = 0xAAAA, channels = 0xAAAA;
    uint32_t rate = 0xAAAAAAAA, size = 0xAAAAAAAA;
    uint64_t offset = 0xAAAAAAAA;
    bool ext = true;
};

WaveResult ParseWave(const Bytes& b, size_t length)
{
    WaveResult r;
    r.rc = ParseWAVEHeader(b.data(), length, r.bits, r.channels, r.rate, r.offset, r.size, r.ext);
    return r;
}
WaveResult ParseWave(const Bytes& b) { return ParseWave(b, b.size()); }

TEST(WaveHeader, CanonicalHeaderParsesAndRebuilds)
{
    Bytes canonical = Wave().Fmt(1, 2, 48000, 16).Data(4000).Done(4000);
    // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
    ASSERT_EQ(canonical.size(), 44u);
    const WaveResult r = ParseWave(canonical);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.bits, 16);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 48000u);
    EXPECT_EQ(r.offset, 44u);
    EXPECT_EQ(r.size, 4000u);
    EXPECT_FALSE(r.ext);

    uint8_t built[44];
    uint32_t headerSize = 0, dataHeaderSize = 0;
    BuildWAVEHeader(built, 4000, 16, 2, 48000, headerSize);
    // The two builders write adjoining parts: the first fills bytes 0 to 35 and this one the last
    // 8. They have to match the hand-built header byte for byte, sizes and byte rate included.
    BuildWAVEDataChunkHeader(built + 36, 4000, dataHeaderSize);
    EXPECT_EQ(headerSize, 36u);
    EXPECT_EQ(dataHeaderSize, 8u);
    EXPECT_EQ(Bytes(built, built + 44), canonical);
}

TEST(WaveHeader, Cases)
{
    struct Case {
        const char* name;
        Bytes bytes;
        // A fmt chunk is required but a data chunk is not: without one the result is still 0, with
        // offset and size 0. When the header is refused, the checked outputs are all expected to
        // be zero or false.
        int32_t rc;
        uint16_t channels, bits;
        // Written as a sum of the parts before the data. For the LIST case these are 12 + (8 + 26)
        // + (8 + 16) + 8 = 78.
        uint64_t offset;
        uint32_t size;
        // True for an extensible header with a nonzero channel mask; the one whose mask is 0
        // parses but expects false.
        bool ext;
    };
    Bytes fmt16;
    Le16(fmt16, 1); Le16(fmt16, 1); Le32(fmt16, 44100); Le32(fmt16, 88200); Le16(fmt16, 2); Le16(fmt16, 16);
    const Case cases[] = {
        {"LIST before fmt", Wave().Chunk("LIST", Bytes(26, 'x')).Fmt(1, 2, 44100, 24).Data(600).Done(600),
         0, 2, 24, 12 + 34 + 24 + 8, 600, false},
        {"odd-sized chunk and its pad byte", Wave().Chunk("junk", Bytes(5, 'j')).Fmt(1, 1, 8000, 8).Data(9).Done(9),
         0, 1, 8, 12 + 14 + 24 + 8, 9, false},
        {"floating point", Wave().Fmt(3, 2, 96000, 32).Data(8).Done(8), 0, 2, 32, 44, 8, false},
        {"extensible with a channel mask", Wave().Fmt(0xFFFE, 6, 48000, 24, 0x3F, true).Data(72).Done(72),
         0, 6, 24, 12 + 48 + 8, 72, true},
        {"extensible without a channel mask", Wave().Fmt(0xFFFE, 2, 48000, 16, 0, true).Data(4).Done(4),
         0, 2, 16, 12 + 48 + 8, 4, false},
        {"extensible with 20 bits", Wave().Fmt(0xFFFE, 2, 48000, 20, 3, true).Data(4).Done(4),
         kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"compressed format tag", Wave().Fmt(2, 2, 48000, 4).Data(4).Done(4), kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"no fmt chunk", Wave().Data(100).Done(100), kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"fmt chunk too short", Wave().Chunk("fmt ", Bytes(14, 1)).Data(4).Done(4), kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"fmt without data chunk", Wave().Fmt(1, 2, 44100, 16).Done(), 0, 2, 16, 0, 0, false},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0},
         kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"shorter than 20 bytes", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
         kResultNotWAVEHeader, 0, 0, 0, 0, false},
        {"streamed (RIFF size 0)", [] { Bytes b = Wave().Fmt(1, 2, 48000, 16).Data(0).Done(); std::memset(b.data() + 4, 0, 4); return b; }(),
         0, 2, 16, 44, 0, false},
        {"huge chunk size", [] { Bytes b = Wave().Chunk("LIST", {}).Fmt(1, 2, 48000, 16).Done();
                                 // Bytes 16 to 19 are the size of the LIST chunk, here set to the
                                 // largest 32-bit value. Adding it to the position must not wrap
                                 // around and land on the fmt chunk again.
                                 std::memset(b.data() + 16, 0xFF, 4); return b; }(),
         kResultNotWAVEHeader, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer may be shorter than the sizes in it claim: the first case declares 600 data
        // bytes but ends right after the data chunk header, and must parse all the same.
        const WaveResult r = ParseWave(c.bytes);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.bits, c.bits);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.ext, c.ext);
    }
}

TEST(WaveHeader, TruncatedAtEveryLengthNeverReadsBeyond)
{
    // Each prefix is copied into a buffer of exactly its size, so a read past it is
    // caught by the address sanitizer.
    const Bytes full = Wave().Chunk("LIST", Bytes(7, 'l')).Fmt(0xFFFE, 2, 48000, 16, 3, true).Data(64, 64).Done(64);
    // Covers the empty buffer as well as the complete header.
    for (size_t n = 0; n <= full.size(); ++n) {
        // Allocates one byte for n = 0, so the parser gets a real pointer together with length 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
        std::memcpy(exact.get(), full.data(), n);
        uint16_t bits, ch;
        uint32_t rate, size;
        uint64_t offset;
        bool ext;
        const int32_t rc = ParseWAVEHeader(exact.get(), n, bits, ch, rate, offset, size, ext);
        // Success does not need the whole header: once the fmt chunk is complete, a missing data
        // chunk is accepted. The offset must then still lie within the n bytes given.
        if (rc == 0) {
            EXPECT_EQ(ch, 2) << n;
            EXPECT_LE(offset, n) << n;
        } else {
            EXPECT_EQ(rc, kResultNotWAVEHeader) << n;
            EXPECT_EQ(ch, 0) << n;
        }
    }
}

// AIFC/AIFF headers.
Bytes Extended(double rate)
{
    // Normalised 80-bit extended, enough for sample rates.
    int e = 0;
    double m = std::frexp(rate, &e);  // rate = m * 2^e, 0.5 <= m < 1
    // m lies in [0.5, 1), so scaling by 2^64 sets the top bit, which this format stores
    // explicitly. For 48000, m is 0.732421875 and e is 16, and the mantissa starts with the bytes
    // BB 80.
    const uint64_t mant = uint64_t(std::ldexp(m, 64));
    // One less than e, because the format counts its mantissa from 1 up to 2 while frexp returns
    // half of that. For 48000 this is 16 - 1 + 16383 = 0x400E.
    const uint16_t exp = uint16_t(e - 1 + 16383);
    Bytes b;
    Be16(b, exp);
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(mant >> (56 - 8 * i)));
    return b;
}

// The big-endian counterpart of Wave, with the same chaining and the same late filling-in of the
// outer size.
struct Form {
    Bytes b;
    explicit Form(const char* type = "AIFC") { Id(b, "FORM"); Be32(b, 0); Id(b, type); }
    Form& Chunk(const char* id, const Bytes& body)
    {
        Id(b, id);
        Be32(b, uint32_t(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        if (body.size() % 2)
            b.push_back(0);
        return *this;
    }
    // The body has 2 + 4 + 2 + 10 = 18 bytes, and AIFC adds a four-letter type and one zero byte.
    // Those 23 bytes are odd and get a pad byte, so the chunk takes 32 bytes in AIFC and 26 in
    // AIFF.
    Form& Comm(uint16_t ch, uint16_t bits, double rate, bool aifc = true)
    {
        Bytes c;
        // The frame count is fixed at 1000 whatever the sound data size, so the expected sizes
        // must come from the SSND chunk.
        Be16(c, ch); Be32(c, 1000); Be16(c, bits);
        const Bytes r = Extended(rate);
        c.insert(c.end(), r.begin(), r.end());
        if (aifc) { Id(c, "NONE"); c.push_back(0); }
        return Chunk("COMM", c);
    }
    Form& Ssnd(uint32_t sampleBytes)
    {
        Id(b, "SSND");
        // The chunk size includes the two 4-byte fields written below, which precede the samples.
        // The samples themselves are not appended.
        Be32(b, sampleBytes + 8);
        Be32(b, 0);
        Be32(b, 0);
        return *this;
    }
    Bytes Done(uint32_t rest = 0)
    {
        Bytes out = b;
        // rest stands for the sample bytes that SSND declares but the buffer does not hold.
        const uint32_t size = uint32_t(out.size() - 8 + rest);
        out[4] = uint8_t(size >> 24); out[5] = uint8_t(size >> 16); out[6] = uint8_t(size >> 8); out[7] = uint8_t(size);
        return out;
    }
};

TEST(AifcHeader, Cases)
{
    struct Case {
        const char* name;
        Bytes bytes;
        // On refusal all outputs are expected to be 0. The shortened COMM case keeps 10 of the 23
        // body bytes, so it ends inside the sample rate.
        int32_t rc;
        uint16_t channels, bits;
        uint32_t rate;
        // Points just behind the SSND chunk header, at its two leading fields and not at the first
        // sample. The size counts these fields too: 400 sample bytes give 408, and none give 8.
        uint64_t offset;
        uint32_t size;
    };
    const Case cases[] = {
        {"AIFF 44100", Form("AIFF").Comm(2, 16, 44100, false).Ssnd(400).Done(400), 0, 2, 16, 44100, 12 + 26 + 8, 408},
        {"AIFC 48000 with odd COMM", Form().Comm(1, 24, 48000).Ssnd(30).Done(30), 0, 1, 24, 48000, 12 + 32 + 8, 38},
        {"FVER first", Form().Chunk("FVER", Bytes(4, 0)).Comm(2, 16, 22050).Ssnd(0).Done(), 0, 2, 16, 22050, 12 + 12 + 32 + 8, 8},
        {"no COMM", Form().Ssnd(10).Done(10), kResultNotAIFCHeader, 0, 0, 0, 0, 0},
        {"COMM cut short", [] { Bytes b = Form().Comm(2, 16, 48000).Done(); b.resize(12 + 8 + 10); return b; }(),
         kResultNotAIFCHeader, 0, 0, 0, 0, 0},
        {"not FORM", Bytes{'F', 'O', 'R', 'N', 0, 0, 0, 4, 'A', 'I', 'F', 'C'}, kResultNotAIFCHeader, 0, 0, 0, 0, 0},
        {"WAVE given as AIFC", Wave().Fmt(1, 2, 48000, 16).Done(), kResultNotAIFCHeader, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nonzero on purpose, so the zeros expected after a refusal must have been written by the
        // parser.
        uint16_t bits = 0xAAAA, ch = 0xAAAA;
        uint32_t rate = 1, size = 1;
        uint64_t offset = 1;
        EXPECT_EQ(ParseAIFCHeader(c.bytes.data(), c.bytes.size(), bits, ch, rate, offset, size), c.rc);
        EXPECT_EQ(ch, c.channels);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(size, c.size);
    }
    // The exponent is 0x400E - 16383 = 15. The mantissa starts with AC 44, which is 44100 when its
    // top bit counts as 2^15.
    const uint8_t r44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedToDouble(r44100), 44100.0);
    // The top bit of the first byte is the sign. The remaining exponent 0x4000 - 16383 is 1 and
    // the mantissa is 1.0, which makes -(1.0 * 2).
    const uint8_t negative[10] = {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0};  // -2
    EXPECT_EQ(ExtendedToDouble(negative), -2.0);
}

TEST(AifcHeader, PatchRewritesSizesWithinTheHeader)
{
    Bytes header = Form().Comm(1, 16, 48000).Ssnd(0).Done();
    header.resize(header.size());  // ends at the SSND body's offset and block size
    // The SSND chunk starts behind the 12-byte form header and the padded COMM chunk, at 44; its
    // body starts at 52.
    const size_t ssnd = 12 + 32;
    const size_t bodyOffset = ssnd + 8;
    // The header that extraction writes ends where the sound data starts.
    Bytes exact(header.begin(), header.begin() + bodyOffset);
    // 4008 is the SSND chunk size, so it already includes the 8 bytes in front of the samples. The
    // buffer stops before the body, hence the patch may touch nothing from byte 52 on.
    ASSERT_EQ(PatchAIFCHeader(exact.data(), exact.size(), 4008, 2), 0);
    // The COMM body starts 8 bytes into its chunk with the channel count, high byte first, so 2
    // channels are stored as 0, 2.
    EXPECT_EQ(exact[12 + 8], 0);
    EXPECT_EQ(exact[12 + 9], 2);                      // channels
    EXPECT_EQ(ReadBe32(exact, ssnd + 4), 4008u);      // SSND size
    // 52 + 4008 - 8 = 4052.
    EXPECT_EQ(ReadBe32(exact, 4), bodyOffset + 4008 - 8);  // FORM size without "FORM" and itself

    // The patched header parses back.
    Bytes whole = exact;
    // Zero bytes stand in for the sound data, so the buffer has the length that the patched sizes
    // describe.
    whole.resize(bodyOffset + 4008, 0);
    uint16_t bits, ch;
    uint32_t rate, size;
    uint64_t offset;
    EXPECT_EQ(ParseAIFCHeader(whole.data(), whole.size(), bits, ch, rate, offset, size), 0);
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(size, 4008u);
    EXPECT_EQ(offset, bodyOffset);
}

TEST(AifcHeader, PatchRefusesWhatItCannotPatch)
{
    struct Case { const char* name; Bytes bytes; };
    // This header is 60 bytes long. Cut to 48 it ends after the SSND id but before its size field,
    // and cut to 10 it ends inside the form type.
    const Bytes good = Form().Comm(1, 16, 48000).Ssnd(0).Done();
    const Case cases[] = {
        {"AIFF", Form("AIFF").Comm(1, 16, 48000, false).Ssnd(0).Done()},
        {"SSND beyond the header", Bytes(good.begin(), good.begin() + 12 + 32 + 4)},
        {"no COMM", Form().Ssnd(0).Done()},
        {"too short", Bytes(good.begin(), good.begin() + 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Patching works in place, so it gets a copy and the row keeps the bytes to compare with.
        Bytes b = c.bytes;
        EXPECT_EQ(PatchAIFCHeader(b.data(), b.size(), 100, 2), kResultNotAIFCHeader);
        // All checks have to come before the first write: with SSND cut off, the COMM chunk could
        // still be patched, yet nothing may change.
        EXPECT_EQ(b, c.bytes);  // unchanged
    }
}

} // namespace
