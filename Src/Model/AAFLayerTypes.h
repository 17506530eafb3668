// Conversions between the model's value types and the AAF layer's (same layouts).
#pragma once
#include <cstring>
#include "AAFStore/AAFTypes.h"
#include "Model/AAFTypes.h"

inline MobID ToModel(const aafstore::aafMobID_t& id)
{
    static_assert(sizeof(MobID) == sizeof(aafstore::aafMobID_t));
    MobID m;
    std::memcpy(&m, &id, sizeof m);
    return m;
}

inline aafstore::aafMobID_t ToLayer(const MobID& id)
{
    aafstore::aafMobID_t m;
    std::memcpy(&m, &id, sizeof m);
    return m;
}

inline AUID ToModel(const aafstore::aafUID_t& id)
{
    static_assert(sizeof(AUID) == sizeof(aafstore::aafUID_t));
    AUID a;
    std::memcpy(&a, &id, sizeof a);
    return a;
}

inline aafstore::aafUID_t ToLayer(const AUID& id)
{
    aafstore::aafUID_t a;
    std::memcpy(&a, &id, sizeof a);
    return a;
}

inline Rational ToModel(const aafstore::aafRational_t& r) { return Rational{r.numerator, r.denominator}; }
inline aafstore::aafRational_t ToLayer(const Rational& r) { return aafstore::aafRational_t{r.numerator, r.denominator}; }
