// AAF::Marker: a named position on a composition, with a comment.
#pragma once
#include <cstdint>
#include "Platform/kvoString.h"

namespace AAF {

// Holds the values as given: nothing checks the position, so a negative one or one past the end of
// the composition is kept too.
class Marker {
public:
    // Both strings come in by value and are moved into the members, so a temporary argument is
    // passed on rather than copied.
    Marker(kvocore::UTF16String name, int64_t position, kvocore::UTF16String comment)
        : mName(std::move(name)), mPosition(position), mComment(std::move(comment)) {}

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }
    // Position in ticks.
    int64_t GetPosition() const { return mPosition; }
    void SetPosition(int64_t position) { mPosition = position; }
    const kvocore::UTF16String& GetComment() const { return mComment; }
    void SetComment(const kvocore::UTF16String& comment) { mComment = comment; }

private:
    kvocore::UTF16String mName;
    int64_t mPosition = 0;
    kvocore::UTF16String mComment;
};

} // namespace AAF
