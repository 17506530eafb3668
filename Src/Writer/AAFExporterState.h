// Private parts of the writer's steps: the error convention (a failing result is thrown as its
// 32-bit value and caught where a step ends), the cached data definitions and the plans that are
// made for a source before any of its mobs is written.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include <cstring>
#include "Model/TimeConversion.h"
#include "Writer/AAFExporter.h"

namespace AAF::writer {

using aafstore::Ptr;
using kvocore::UTF16String;

// The model and the AAF layer share their value types; these mark where a value crosses.
inline MobID ToModel(const aafstore::aafMobID_t& id) { return id; }
inline aafstore::aafMobID_t ToLayer(const MobID& id) { return id; }
inline AUID ToModel(const aafstore::aafUID_t& id) { return id; }
inline aafstore::aafUID_t ToLayer(const AUID& id) { return id; }
inline Rational ToModel(const aafstore::aafRational_t& r) { return r; }
inline aafstore::aafRational_t ToLayer(const Rational& r) { return r; }

inline void Check(aafstore::AAFRESULT hr)
{
    if (hr < 0)
        throw static_cast<int32_t>(hr);
}

// A required interface that is missing: a text, which no writer step catches.
[[noreturn]] inline void MissingInterface(const char* what)
{
    throw std::runtime_error(std::string("A NULL interface pointer has been dereferenced: ") + what);
}

template <class T, class U> Ptr<T> As(U* object)
{
    Ptr<T> r;
    if (object)
        (void)object->QueryInterface(T::kIID, r.outv());
    return r;
}
template <class T, class U> Ptr<T> As(const Ptr<U>& object) { return As<T>(object.get()); }

// A new object of a class through the dictionary; failures are thrown.
template <class T> Ptr<T> Create(aafstore::IAAFDictionary* dictionary, const aafstore::aafUID_t& classID)
{
    if (!dictionary)
        MissingInterface("dictionary");
    Ptr<T> p;
    Check(dictionary->CreateInstance(classID, T::kIID, reinterpret_cast<aafstore::IUnknown**>(p.out())));
    if (!p)
        MissingInterface("new object");
    return p;
}
template <class T> Ptr<T> Create(const Ptr<aafstore::IAAFDictionary>& dictionary, const aafstore::aafUID_t& classID)
{
    return Create<T>(dictionary.get(), classID);
}

// The segment, component or object view of an interface.
template <class T, class U> Ptr<T> Need(U* object)
{
    Ptr<T> r = As<T>(object);
    if (!r)
        MissingInterface("query");
    return r;
}
template <class T, class U> Ptr<T> Need(const Ptr<U>& object) { return Need<T>(object.get()); }

inline bool IsPictureText(const UTF16String& kind)
{
    // Compared with "Picture" and its terminating zero: every other text means sound.
    return kind == Exporter::kPicture;
}

// 32 UMID bytes as lower-case hexadecimal text.
UTF16String UMIDText(const std::array<uint8_t, 32>& umid);

// The AUID of an MXF label: its two 8-byte halves swapped, read as AUID fields.
AUID AUIDFromLabel(const std::array<uint8_t, 16>& label);

// The 58-byte AIFC summary: channels, sample frames, bits and the 10-byte rate as given.
std::vector<uint8_t> AIFCSummary(uint16_t channels, uint32_t frames, uint16_t bits, const uint8_t rate[10]);
// The constant one: 0 channels, 0 frames, 16 bits, 48000 Hz.
std::vector<uint8_t> ConstantAIFCSummary();
// The canonical 44-byte PCM WAVE header.
std::vector<uint8_t> CanonicalWAVESummary(uint16_t channels, uint32_t sampleRate, uint16_t bits);

} // namespace AAF::writer

namespace AAF {

struct Exporter::Definitions {
    aafstore::Ptr<aafstore::IAAFDataDef> picture, sound, timecode, legacyPicture, legacySound;
};

// What the audio embedding of a source will copy, decided before any mob is written.
struct Exporter::EmbedPlan {
    bool embed = false;
    bool wave = false;                 // else AIFC
    std::vector<uint8_t> summary;      // describes the file
    uint16_t channels = 0;
};

struct Exporter::SourcePlan {
    bool hasBottom = false;
    MobID bottom{};
    // Slot ids of the bottom mob's audio channels are the channel plus this (its picture slot).
    uint32_t bottomAudioOffset = 0;
    uint32_t channelsPerFile = 1;
    // Audio channels kept in files of their own: the import mob of the channel's file and its
    // slot there, by channel (the footage's own file is the bottom mob above).
    std::map<uint32_t, std::pair<MobID, uint32_t>> channelBottoms;
    EmbedPlan embed;
};

} // namespace AAF

namespace AAF::writer {

// Host ticks as edit units at a rational rate: the exact conversion the reader shares.
inline int64_t TicksToEditUnits(int64_t ticks, Rational rate) { return TicksToUnits(ticks, rate); }

// Sample rates, not frame rates: 100, 119.88 and 120 fps are frame rates (the shared split).
inline bool IsAudioRate(Rational rate)
{
    return rate.denominator != 0 && ::IsAudioRate(double(rate.numerator) / double(rate.denominator));
}

// The mob id of a source clip that refers to no mob.
inline constexpr MobID kNoMobID = {
    {0x06, 0x0C, 0x2B, 0x34, 0x02, 0x05, 0x11, 0x01, 0x01, 0x04, 0x10, 0x00}, 0x13, 0x00, 0x00, 0x00,
    {0x00000000, 0x0000, 0x0000, {0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80}}};
inline constexpr int64_t kNoMobLength = 10368000;
inline constexpr int64_t kTapeLength = 12947040;
inline constexpr int64_t kTapeLengthPulldown = 12960000;

inline UTF16String Decimal(uint64_t v)
{
    return kvocore::utility::AsciiToUTF16(std::to_string(v));
}

} // namespace AAF::writer
