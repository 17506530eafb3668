/*
 * Holds keyframes as raw pointers that the list deletes, so a keyframe handed over must sit in one
 * place only: the start slot or a single list entry. Adding does not sort; call
 * SortKeyframesByTime when time order matters, since the text output follows list order.
 */
#include "Model/KeyframeList.h"

#include <algorithm>

#include "Model/TimeConversion.h"

using kvocore::UTF16String;

KeyframeList::KeyframeList(const UTF16String& startValue, std::u16string_view valueType)
    : mStart(new Keyframe(startValue, valueType, kStartKeyframeTicks)), mValueType(valueType)
{
}

KeyframeList::~KeyframeList()
{
    for (Keyframe* k : mKeyframes)
        delete k;
    delete mStart;
}

void KeyframeList::SetStartKeyframe(Keyframe* keyframe)
{
    // Without the second test, passing the current start keyframe would delete it and then keep
    // the dangling pointer.
    if (!keyframe || keyframe == mStart)
        return;
    delete mStart;
    mStart = keyframe;
}

void KeyframeList::AddKeyframe(Keyframe* keyframe)
{
    if (keyframe)
        mKeyframes.push_back(keyframe);
}

void KeyframeList::SortKeyframesByTime()
{
    std::stable_sort(mKeyframes.begin(), mKeyframes.end(),
                     [](const Keyframe* a, const Keyframe* b) { return a->GetTime() < b->GetTime(); });
}

UTF16String KeyframeList::GetKeyframesText() const
{
    UTF16String text;
    // No separator is added here; the semicolons ParseKeyframesText splits at have to come from
    // the encoded texts.
    for (const Keyframe* k : mKeyframes)
        text += k->GetEncodedText();
    return text;
}

UTF16String KeyframeList::GetStartKeyframeText() const
{
    // front() is the first in list order, not necessarily the earliest.
    return mKeyframes.empty() ? mStart->GetEncodedText() : mKeyframes.front()->GetEncodedText();
}

std::vector<std::pair<int64_t, UTF16String>> KeyframeList::ParseKeyframesText(std::u16string_view text)
{
    std::vector<std::pair<int64_t, UTF16String>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(u';', pos);
        // A last piece without a semicolon runs to the end of the text; pos then becomes size + 1
        // and the loop stops.
        if (end == std::u16string_view::npos)
            end = text.size();
        int64_t t;
        UTF16String v;
        if (Keyframe::ParseText(text.substr(pos, end - pos), t, v))
            out.emplace_back(t, std::move(v));
        pos = end + 1;
    }
    return out;
}
