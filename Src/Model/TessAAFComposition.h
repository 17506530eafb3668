// TessAAF::Composition: a composition with host times and names.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFComposition.h"

namespace TessAAF {

class Composition : public AAF::Composition {
public:
    // Frame rate and duration ticks from the (default) edit rate and length.
    Composition();
    ~Composition() override = default;

    // Frame rate = edit rate as a double, duration ticks = the length (ticks),
    // sequence name = name. The import calls it once the reader filled
    // the composition.
    void UpdateDerived();

    const kvocore::UTF16String& GetSequenceName() const { return mSequenceName; }
    void SetSequenceName(const kvocore::UTF16String& name) { mSequenceName = name; }

    int64_t GetDurationTicks() const { return mDurationTicks; }
    void SetDurationTicks(int64_t ticks) { mDurationTicks = ticks; }
    int64_t GetEndTicks() const { return mEndTicks; }
    void SetEndTicks(int64_t ticks) { mEndTicks = ticks; }

    const std::vector<kvocore::UTF16String>& GetNestedSequenceIDs() const { return mNestedSequenceIDs; }
    void AddNestedSequenceID(const kvocore::UTF16String& id) { mNestedSequenceIDs.push_back(id); }

    double GetFrameRate() const { return mFrameRate; }
    void SetFrameRate(double rate) { mFrameRate = rate; }
    Ratio GetPixelAspectRatio() const { return mPixelAspectRatio; }

private:
    int64_t mDurationTicks = 0;
    int64_t mEndTicks = 0;
    double mFrameRate = 0.0;
    Ratio mPixelAspectRatio{1, 1};
    std::vector<kvocore::UTF16String> mNestedSequenceIDs;
    kvocore::UTF16String mSequenceName;
};

} // namespace TessAAF
