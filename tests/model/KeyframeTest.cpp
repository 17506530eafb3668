/*
 * Checks how keyframes turn into text and back, how a KeyframeList sorts them, and how two curves
 * merge into one list of value pairs. The list tests hand over keyframes made with new and compare
 * the encoded text with literal strings. The curve tests run a table of small curves through
 * MergeKeyframeCurves and compare the result in ExpectPairs. Start keyframe and listed keyframes
 * are separate things in a list, and several checks depend on that difference.
 */
#include "Model/KeyframeCurves.h"
#include "Model/KeyframeList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Keyframe, Texts)
{
    // With nothing added, the start text is built from the constructor's value at time
    // -91445760000000000, while the list text stays empty because the start keyframe is not one of
    // the listed ones.
    KeyframeList plain(u"100.0");
    EXPECT_EQ(plain.GetStartKeyframeText(),
              u"-91445760000000000,100.0,0,0,0.000000,0.166667,0.000000,0.166667;");
    EXPECT_EQ(plain.GetKeyframesText(), u"");

    // A Point keyframe carries six more fields than a plain one: 5, 4 and four zeros after the
    // last 0.166667.
    Keyframe point(u"0.5:0.5", u"Point", 0);
    EXPECT_EQ(point.GetEncodedText(),
              u"0,0.5:0.5,0,0,0.000000,0.166667,0.000000,0.166667,5,4,0.000000,0.000000,0.000000,0.000000;");

    KeyframeList list(u"50.0");
    list.AddKeyframe(new Keyframe(u"10.0", {}, 8475667200));
    // Time -5 is earlier than 8475667200 but was added later. Both texts follow the order of
    // adding until a sort is asked for, so the start text comes from 10.0, and no longer from the
    // constructor's 50.0.
    list.AddKeyframe(new Keyframe(u"20.0", {}, -5));
    EXPECT_EQ(list.GetStartKeyframeText(), u"8475667200,10.0,0,0,0.000000,0.166667,0.000000,0.166667;");
    EXPECT_EQ(list.GetKeyframesText(),
              u"8475667200,10.0,0,0,0.000000,0.166667,0.000000,0.166667;"
              u"-5,20.0,0,0,0.000000,0.166667,0.000000,0.166667;");

    list.SetStartKeyframe(new Keyframe(u"75.0", {}, -91445760000000000LL));
    EXPECT_EQ(list.GetStartKeyframe()->GetValue(), u"75.0");
}

TEST(Keyframe, SortByTime)
{
    KeyframeList list(u"0.5");
    list.AddKeyframe(new Keyframe(u"a", {}, 100));
    list.AddKeyframe(new Keyframe(u"b", {}, -91445760000000000LL));
    list.AddKeyframe(new Keyframe(u"c", {}, 0));
    list.AddKeyframe(new Keyframe(u"d", {}, -91445760000000000LL));
    list.AddKeyframe(new Keyframe(u"e", {}, 0));
    list.SortKeyframesByTime();
    std::u16string order;
    for (const Keyframe* k : list.GetKeyframes())
        order += k->GetValue();
    EXPECT_EQ(order, u"bdcea");  // equal times keep the order they were added in
    // Sorting moves only the listed keyframes; the start keyframe is still the one built by the
    // constructor.
    EXPECT_EQ(list.GetStartKeyframe()->GetValue(), u"0.5");
}

TEST(Keyframe, TextsReadBack)
{
    KeyframeList list(u"0.5:0.5", u"Point");
    list.AddKeyframe(new Keyframe(u"0.25:0.75", u"Point", 254016000000));
    list.AddKeyframe(new Keyframe(u"0.1:0.2", u"Point", -91445760000000000LL));
    // Only time and value come back from each record. The list was not sorted, so the later time
    // 254016000000 must still be first.
    const auto parsed = KeyframeList::ParseKeyframesText(list.GetKeyframesText());
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].first, 254016000000);
    EXPECT_EQ(parsed[0].second, u"0.25:0.75");
    EXPECT_EQ(parsed[1].first, -91445760000000000LL);
    EXPECT_EQ(parsed[1].second, u"0.1:0.2");

    int64_t t = 0;
    kvocore::UTF16String v;
    EXPECT_TRUE(Keyframe::ParseText(u"42,7.5,0", t, v));
    EXPECT_EQ(t, 42);
    EXPECT_EQ(v, u"7.5");
    EXPECT_FALSE(Keyframe::ParseText(u"", t, v));
    EXPECT_FALSE(Keyframe::ParseText(u"x1,7.5", t, v));
    // The number has 20 digits and the largest int64_t has 19, so the parser must report failure
    // instead of wrapping or clamping.
    EXPECT_FALSE(Keyframe::ParseText(u"99999999999999999999,1", t, v));  // out of range
}

using Curve = std::vector<CurvePoint>;
using Pairs = std::vector<CurvePointPair>;

void ExpectPairs(const Pairs& got, const Pairs& want)
{
    // A failed ASSERT leaves this function only, which keeps the loop from indexing past the
    // shorter vector while the caller goes on to its next case.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got[i].time, want[i].time);
        EXPECT_DOUBLE_EQ(got[i].first, want[i].first);
        EXPECT_DOUBLE_EQ(got[i].second, want[i].second);
        EXPECT_FALSE(std::isnan(got[i].first) || std::isnan(got[i].second));
    }
}

TEST(KeyframeCurves, Merge)
{
    struct Case {
        const char* name;
        bool firstConstant, secondConstant;
        double firstValue, secondValue;
        Curve first, second;
        Pairs want;
    };
    // The wanted times are the union of both curves' times, and a side without a point there is
    // interpolated linearly: at 5, between {0, 1} and {10, 2}, it gives 1.5. A constant side adds
    // no times and its points are ignored, which is why {0, 100} leaves no trace in the "second
    // constant" case.
    const Case cases[] = {
        {"inserts between and skips shared times", false, false, 0, 0,
         {{0, 1}, {10, 2}}, {{0, 10}, {5, 20}, {10, 30}},
         {{0, 1, 10}, {5, 1.5, 20}, {10, 2, 30}}},
        {"after the first curve's end: its last value", false, false, 0, 0,
         {{0, 1}, {10, 2}}, {{0, 10}, {20, 40}},
         {{0, 1, 10}, {10, 2, 25}, {20, 2, 40}}},
        {"first constant", true, false, 7, 0,
         {}, {{0, 1}, {4, 3}},
         {{0, 7, 1}, {4, 7, 3}}},
        {"second constant", false, true, 0, 9,
         {{1, 2}, {3, 4}}, {{0, 100}},
         {{1, 2, 9}, {3, 4, 9}}},
        {"before the second curve's start: its first value", false, false, 0, 0,
         {{0, 1}, {10, 2}}, {{5, 50}, {20, 80}},
         {{0, 1, 50}, {5, 1.5, 50}, {10, 2, 60}, {20, 2, 80}}},
        {"before the first curve's start: its first value", false, false, 0, 0,
         {{10, 3}, {20, 4}}, {{0, 5}, {15, 6}},
         {{0, 3, 5}, {10, 3, 5 + 1.0 / 15 * 10}, {15, 3.5, 6}, {20, 4, 6}}},
        {"empty second curve: the constant value", false, false, 0, 42,
         {{0, 1}, {5, 2}}, {},
         {{0, 1, 42}, {5, 2, 42}}},
        {"empty first curve: the constant value", false, false, -3, 0,
         {}, {{0, 1}, {5, 2}},
         {{0, -3, 1}, {5, -3, 2}}},
        {"unordered input comes out in time order", false, false, 0, 0,
         {{10, 2}, {0, 1}}, {{7, 70}, {3, 30}},
         {{0, 1, 30}, {3, 1.3, 30}, {7, 1.7, 70}, {10, 2, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs out;
        MergeKeyframeCurves(c.firstConstant, c.secondConstant, c.firstValue, c.secondValue, c.first,
                            c.second, out);
        ExpectPairs(out, c.want);
    }
}

TEST(KeyframeCurves, MergeAppendsAfterWhatTheListHeld)
{
    Pairs out{{100, 0, 0}};
    // Time -1 lies before the first curve, which gives its first value 1, and time 0 lies after
    // the second, which gives its last value 5. The old pair at 100 stays in front, so only the
    // new pairs are in time order.
    MergeKeyframeCurves(false, false, 0, 0, {{0, 1}}, {{-1, 5}}, out);
    ExpectPairs(out, {{100, 0, 0}, {-1, 1, 5}, {0, 1, 5}});
}

} // namespace
