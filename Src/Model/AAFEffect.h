// AAF::Effect: an operation group to write or one that was read; owns its parameters.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFParam.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF {

class Effect {
public:
    Effect() = default;
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // The operation definition id.
    const AUID& GetID() const { return mID; }
    void SetID(const AUID& id) { mID = id; }

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(kvocore::UTF16String name) { mName = std::move(name); }

    const std::vector<Param*>& GetParams() const { return mParams; }
    // Takes ownership; null is ignored.
    void AddParam(Param* param);
    // The first parameter with that definition id, or null.

    // 1 for filters, 2 for transitions.
    uint32_t GetNumberInputs() const { return mNumberInputs; }
    void SetNumberInputs(uint32_t n) { mNumberInputs = n; }
    // 1 for speed changes and frame holds, else 0.
    uint32_t GetIsTimeWarp() const { return mIsTimeWarp; }
    void SetIsTimeWarp(uint32_t timeWarp) { mIsTimeWarp = timeWarp; }

private:
    AUID mID{};
    kvocore::UTF16String mName;
    std::vector<Param*> mParams;
    uint32_t mNumberInputs = 1;
    uint32_t mIsTimeWarp = 0;
};

} // namespace AAF
