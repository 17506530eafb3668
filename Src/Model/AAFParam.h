// AAF::Param: base of effect parameters, by parameter definition id.
#pragma once
#include <cstdint>
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF {

class Param {
public:
    Param() = default;
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    // The value's type definition; kRationalTypeID marks a rational value.
    AUID& ValueTypeID() { return mValueTypeID; }
    const AUID& ValueTypeID() const { return mValueTypeID; }
    void SetValueTypeID(const AUID& id) { mValueTypeID = id; }
    const AUID& GetValueTypeID() const { return mValueTypeID; }

    AUID& ParameterDefID() { return mParameterDefID; }
    const AUID& ParameterDefID() const { return mParameterDefID; }
    const AUID& GetParameterDefID() const { return mParameterDefID; }
    void SetParameterDefID(const AUID& id) { mParameterDefID = id; }
    // The id as its four 32-bit words (see MakeAUID).
    void SetParameterDefID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(kvocore::UTF16String name) { mName = std::move(name); }

private:
    AUID mValueTypeID{};
    AUID mParameterDefID{};
    kvocore::UTF16String mName;
};

} // namespace AAF
