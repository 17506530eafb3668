/*
 * Turns stored bytes into integers, names and one line of text, guided by the type definitions of
 * a MetaDict. FormatValue enters Format, which picks a form by type category and calls itself for
 * renamed types, record members, array elements and indirect values. Enums go through EnumName and
 * DecodeInteger, which follow renames down to the underlying integer. Bytes that do not fit their
 * type are not an error: the text falls back to hex, and the decoding functions return nullopt or
 * an empty name. Nothing is kept between calls.
 */
#include "AAFStore/TypedValue.h"
#include "AAFStore/ObjectStore.h"
#include <cstdio>

namespace aafstore {

// Cuts off after max bytes and then gives the full length: 70 bytes with max 64 print 128 digits
// and "...(70 bytes)".
std::string HexBytes(ByteView b, size_t max) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size() && i < max; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    if (b.size() > max) s += "...(" + std::to_string(b.size()) + " bytes)";
    return s;
}

namespace {
// Narrows to the signed type before widening, so the byte 0xFF gives -1 when signed and 255 when
// not. An unsigned 8-byte value above the signed range comes out negative, which Format undoes by
// casting back.
std::optional<int64_t> RawInt(ByteView b, bool isSigned) {
    switch (b.size()) {
    case 1: return isSigned ? int64_t(int8_t(b[0])) : int64_t(b[0]);
    case 2: return isSigned ? int64_t(int16_t(le::Get16(b.data()))) : int64_t(le::Get16(b.data()));
    case 4: return isSigned ? int64_t(int32_t(le::Get32(b.data()))) : int64_t(le::Get32(b.data()));
    case 8: return int64_t(le::Get64(b.data()));
    default: return std::nullopt;
    }
}

std::string Quote(std::u16string_view s) {
    std::string out = "\"";
    // Works on UTF-8 bytes. The bytes of a multi-byte character never equal an ASCII one, so they
    // pass through whole, while escaped line breaks keep the text on one line.
    for (char c : ToUtf8(s)) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') { out += "\\n"; continue; }
        if (c == '\r') { out += "\\r"; continue; }
        out += c;
    }
    return out + "\"";
}

std::string Format(const MetaDict& m, const AUID& typeId, ByteView b, int depth) {
    const TypeDef* t = m.Type(typeId);
    // The depth limit ends type definitions that refer to themselves and indirect values nested in
    // each other.
    if (!t || depth > 16) return HexBytes(b);
    switch (t->category) {
    case TypeCategory::Int: {
        auto v = RawInt(b, t->isSigned);
        if (!v || b.size() != t->size) return HexBytes(b);
        if (!t->isSigned && t->size == 8) return std::to_string(uint64_t(*v));
        return std::to_string(*v);
    }
    case TypeCategory::Character:
        if (b.size() == 2) return Quote(std::u16string(1, char16_t(le::Get16(b.data()))));
        return HexBytes(b);
    case TypeCategory::Enum: {
        std::u16string name = EnumName(m, typeId, b);
        auto v = DecodeInteger(m, typeId, b);
        if (!v) return HexBytes(b);
        return name.empty() ? std::to_string(*v) : ToUtf8(name) + "(" + std::to_string(*v) + ")";
    }
    case TypeCategory::ExtEnum: {
        auto a = AUID::FromBytes(b);
        if (!a) return HexBytes(b);
        std::u16string name = EnumName(m, typeId, b);
        return name.empty() ? a->ToString() : ToUtf8(name) + "{" + a->ToString() + "}";
    }
    case TypeCategory::Rename:
        return Format(m, t->elementType, b, depth + 1);
    case TypeCategory::String:
        return Quote(DecodeString(b));
    case TypeCategory::Record: {
        // These two records print in their usual text form; if the bytes do not convert, the
        // members are listed as for other records.
        if (t->name == u"AUID") {
            if (auto a = AUID::FromBytes(b)) return a->ToString();
        }
        if (t->name == u"MobIDType") {
            if (auto id = MobID::FromBytes(b)) return id->ToString();
        }
        std::string s = "{";
        size_t off = 0;
        for (size_t i = 0; i < t->members.size(); ++i) {
            auto sz = m.FixedSize(t->members[i].second);
            // A member that has no fixed size or runs past the end turns the whole record into
            // hex, and so do bytes left over after the last member.
            if (!sz || off + *sz > b.size()) return HexBytes(b);
            if (i) s += ", ";
            s += ToUtf8(t->members[i].first) + "=" + Format(m, t->members[i].second, b.subspan(off, *sz), depth + 1);
            off += *sz;
        }
        if (off != b.size()) return HexBytes(b);
        return s + "}";
    }
    case TypeCategory::FixedArray:
    case TypeCategory::VariableArray:
    case TypeCategory::Set: {
        const TypeDef* e = m.ResolveRename(m.Type(t->elementType));
        // Strings vary in length, so they are split up before the fixed element size is asked for.
        if (e && e->category == TypeCategory::String) {
            std::string s = "[";
            auto names = DecodeStringArray(b);
            for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + Quote(names[i]);
            return s + "]";
        }
        if (e && e->category == TypeCategory::Int && e->size == 1 && !e->isSigned) return HexBytes(b, 256);
        auto sz = m.FixedSize(t->elementType);
        // The zero test must come before the remainder, which would otherwise divide by zero.
        if (!sz || *sz == 0 || b.size() % *sz) return HexBytes(b);
        std::string s = "[";
        for (size_t i = 0; i * *sz < b.size(); ++i) {
            if (i) s += ", ";
            if (i >= 64) { s += "..."; break; }
            s += Format(m, t->elementType, b.subspan(i * *sz, *sz), depth + 1);
        }
        return s + "]";
    }
    case TypeCategory::Indirect:
    case TypeCategory::Opaque: {
        // The value carries its own type, which is printed in front, as in "Name:value".
        auto v = DecodeIndirect(b);
        if (!v) return HexBytes(b);
        const TypeDef* actual = m.Type(v->type);
        std::string tn = actual ? ToUtf8(actual->name) : v->type.ToString();
        return tn + ":" + Format(m, v->type, v->data, depth + 1);
    }
    default:
        return HexBytes(b);
    }
}
} // namespace

std::optional<int64_t> DecodeInteger(const MetaDict& m, const AUID& type, ByteView b) {
    const TypeDef* t = m.ResolveRename(m.Type(type));
    // An enum's element type can itself be a rename or an enum. The bound of 8 stops definitions
    // that form a circle.
    for (int i = 0; t && t->category == TypeCategory::Enum && i < 8; ++i) t = m.ResolveRename(m.Type(t->elementType));
    if (!t || t->category != TypeCategory::Int || b.size() != t->size) return std::nullopt;
    return RawInt(b, t->isSigned);
}

std::u16string EnumName(const MetaDict& m, const AUID& type, ByteView b) {
    const TypeDef* t = m.ResolveRename(m.Type(type));
    if (!t) return {};
    if (t->category == TypeCategory::Enum) {
        // Compares widened values, so the stored size must match the underlying integer; if it
        // does not, the name is empty.
        auto v = DecodeInteger(m, type, b);
        if (!v) return {};
        for (const auto& e : t->enumElements)
            if (e.second == *v) return e.first;
    } else if (t->category == TypeCategory::ExtEnum) {
        auto a = AUID::FromBytes(b);
        if (!a) return {};
        for (const auto& e : t->extEnumElements)
            if (e.second == *a) return e.first;
    }
    return {};
}

std::optional<size_t> ElementCount(const MetaDict& m, const AUID& type, ByteView b) {
    const TypeDef* t = m.ResolveRename(m.Type(type));
    if (!t) return std::nullopt;
    if (t->category != TypeCategory::VariableArray && t->category != TypeCategory::Set &&
        t->category != TypeCategory::String && t->category != TypeCategory::FixedArray)
        return std::nullopt;
    auto sz = m.FixedSize(t->elementType);
    if (!sz || *sz == 0 || b.size() % *sz) return std::nullopt;
    // An empty value counts as 0 elements, distinct from nullopt. For a string of 2-byte
    // characters a stored terminator counts too: "ab" with it has 6 bytes and gives 3.
    return b.size() / *sz;
}

std::string FormatValue(const MetaDict& meta, const AUID& type, ByteView bytes) { return Format(meta, type, bytes, 0); }

} // namespace aafstore
