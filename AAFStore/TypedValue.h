// Typed views of stored values through the metadictionary's type definitions: integers
// widened to 64 bits, enum names, and the one-line text form aafdump prints.
#pragma once
#include "AAFStore/MetaDict.h"
#include "AAFStore/StoreTypes.h"
#include <optional>
#include <string>

namespace aafstore {

// An integer (or enum, or rename of one) value widened to 64 bits: sign-extended for signed
// integers, zero-filled otherwise. nullopt when the type is not integral or the size is wrong.
std::optional<int64_t> DecodeInteger(const MetaDict& meta, const AUID& type, ByteView bytes);
// The name of an enum or extendible-enum value (empty when not declared).
std::u16string EnumName(const MetaDict& meta, const AUID& type, ByteView bytes);
// Number of elements of a variable array, set or string value (nullopt when the element size
// is unknown or does not divide the value size).
std::optional<size_t> ElementCount(const MetaDict& meta, const AUID& type, ByteView bytes);
// One-line text of a value of the given type: numbers, AUIDs, MobIDs, rationals, timestamps,
// quoted strings, enum names, records as {a, b}, arrays as [..], indirect values with their
// actual type; unknown types as hex bytes. Deterministic, for aafdump and tests.
std::string FormatValue(const MetaDict& meta, const AUID& type, ByteView bytes);
std::string HexBytes(ByteView bytes, size_t max = 64);

} // namespace aafstore
