// Where the model's values meet the AAF layer's.
#pragma once
#include "AAFStore/AAFTypes.h"
#include "Model/AAFTypes.h"

// The model and the AAF layer share their value types (Model/AAFTypes.h); these mark where a value
// crosses between them.
inline MobID ToModel(const aafstore::aafMobID_t& id) { return id; }
inline aafstore::aafMobID_t ToLayer(const MobID& id) { return id; }
inline AUID ToModel(const aafstore::aafUID_t& id) { return id; }
inline aafstore::aafUID_t ToLayer(const AUID& id) { return id; }
inline Rational ToModel(const aafstore::aafRational_t& r) { return r; }
inline aafstore::aafRational_t ToLayer(const Rational& r) { return r; }
