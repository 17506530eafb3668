/*
 * Checks that numbers, mob IDs and GUIDs turn into fixed, locale-independent text, and that newly
 * made IDs are well formed and do not repeat. The number test changes both the C++ and the C
 * locale and restores them at its end. The mob ID tests follow the last 16 bytes between the
 * big-endian order of a UMID and the machine order kept in a MobID, which the text form turns
 * back.
 */
#include "Model/MobIDFactory.h"
#include "Model/TextFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <regex>
#include <set>

using kvocore::utility::UTF16ToUTF8;

namespace {

// A stream using this facet would print 1234.5 as 1.234,5. The grouping string holds the byte
// value 3, not the digit.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(TextFormat, NumbersArePlainDecimalInAnyLocale)
{
    // The new locale owns the facet and deletes it. A locale built this way has no name, so making
    // it global leaves the C locale unchanged, and that one has to be set separately.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Returns null where this locale is not installed; the test then runs with only the C++ locale
    // changed.
    const bool cLocaleChanged = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(IntToText(-123456), u"-123456");
    EXPECT_EQ(UIntToText(4294967295u), u"4294967295");
    EXPECT_EQ(Int64ToText(-91445760000000000LL), u"-91445760000000000");
    // The magnitude of INT64_MIN does not fit in int64_t, so code that negates first and then
    // prints digits would overflow.
    EXPECT_EQ(Int64ToText(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(SignedToText(-7), u"-7");
    EXPECT_EQ(UnsignedToText(7), u"7");
    EXPECT_EQ(LongToText(1234567), u"1234567");
    EXPECT_EQ(LongLongToText(254016000000LL), u"254016000000");
    EXPECT_EQ(DoubleToText(0.5), u"0.500000");
    EXPECT_EQ(DoubleToText(-1234.0625), u"-1234.062500");
    EXPECT_EQ(DoubleToText(1.0 / 6.0), u"0.166667");
    EXPECT_EQ(DoubleToText(0.0), u"0.000000");
    if (cLocaleChanged)
        std::setlocale(LC_NUMERIC, "C");
    std::locale::global(saved);
}

TEST(TextFormat, MobIDText)
{
    const uint8_t bytes[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0f, 0x00,
                               0x13, 0x00, 0x00, 0x00,
                               0x78, 0x56, 0x34, 0x12, 0xcd, 0xab, 0x01, 0xef,  // machine order
                               0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xff};
    // The first 12 bytes are joined and the next four stand alone. After that 78 56 34 12 prints
    // as 12345678, cd ab as abcd and 01 ef as ef01, while the last eight bytes keep their order.
    EXPECT_EQ(UTF16ToUTF8(MobIDToText(MobIDFromBytes(bytes))),
              "060a2b340101010101010f00-13-00-00-00-12345678abcdef01800102030405" "06ff");
    EXPECT_EQ(UTF16ToUTF8(MobIDToText(kNullMobID)),
              "000000000000000000000000-00-00-00-00-00000000000000000000000000000000");
}

TEST(TextFormat, GuidTextsAreWellFormedAndUnique)
{
    // The fixed 4 and the choice of 8, 9, a or b are the version and variant marks of a random
    // UUID.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::u16string> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto g = MakeGuidText();
        ASSERT_TRUE(std::regex_match(UTF16ToUTF8(g), form)) << UTF16ToUTF8(g);
        EXPECT_TRUE(seen.insert(g).second);
    }
}

TEST(MobIDFactory, NewMobIDsAreBasicUMIDsAndUnique)
{
    std::set<MobID, MobIDOrder> seen;
    for (int i = 0; i < 1000; ++i) {
        const MobID id = NewMobID();
        uint8_t b[32];
        MobIDToBytes(id, b);
        const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 13, 0x12};
        ASSERT_EQ(0, std::memcmp(b, label, 12));
        // The first 13 bytes are the same in each ID, so uniqueness has to come from the bytes
        // after them.
        EXPECT_EQ(b[12], 0x13);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(MobIDFactory, MaterialNumberTurnsIntoMachineOrder)
{
    MXF::UMID u{};
    // Each byte holds its own index, so the output shows directly where a byte came from.
    for (int i = 0; i < 32; ++i)
        u[i] = static_cast<uint8_t>(i);
    const MobID id = MobIDFromUMID(u);
    uint8_t b[32];
    MobIDToBytes(id, b);
    // One 4-byte field and two 2-byte fields are reversed, each within itself; the last eight
    // bytes are plain bytes and stay put.
    const uint8_t expected[16] = {19, 18, 17, 16, 21, 20, 23, 22, 24, 25, 26, 27, 28, 29, 30, 31};
    EXPECT_EQ(0, std::memcmp(b, u.data(), 16));
    EXPECT_EQ(0, std::memcmp(b + 16, expected, 16));
    // The text shows the material number in its UMID (big-endian) order.
    EXPECT_EQ(UTF16ToUTF8(MobIDToText(id)).substr(37), "101112131415161718191a1b1c1d1e1f");
}

} // namespace
