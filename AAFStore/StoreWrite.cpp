// Store: writing the object tree to a compound file.
#include "AAFStore/CfbFile.h"
#include "AAFStore/ObjectStore.h"
#include "AAFStore/ObjectStoreInternal.h"
#include <cstdio>

namespace aafstore {

std::u16string MangledName(std::u16string_view propertyName, uint16_t pid, size_t budget) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", pid);
    std::u16string p;
    for (const char* c = hex; *c; ++c) p.push_back(char16_t(*c));
    size_t max = budget - p.size() - 2;
    std::u16string n(propertyName);
    if (n.size() > max) {
        size_t head = max / 2, tail = max - head - 1;
        n = n.substr(0, head) + u"-" + n.substr(n.size() - tail);
    }
    return n + u"-" + p;
}

namespace {
std::u16string HexKey(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    std::u16string s;
    for (const char* c = buf; *c; ++c) s.push_back(char16_t(*c));
    return s;
}

cfb::ClassId ClassIdOf(const AUID& a) {
    cfb::ClassId c;
    auto b = a.ToBytes();
    std::copy(b.begin(), b.end(), c.begin());
    return c;
}
} // namespace

struct Store::Writing {
    Store& store;
    cfb::Writer& w;
    std::string error;

    std::u16string NameFor(uint16_t pid, size_t budget) {
        const PropertyDef* d = store.Meta().PropertyByPid(pid);
        std::u16string name = d && !d->name.empty() ? d->name : u"Property";
        // Names may not hold characters that the container forbids.
        for (char16_t& c : name)
            if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c < 0x20) c = u'_';
        return MangledName(name, pid, budget);
    }

    bool WriteObject(const Object& o, uint32_t storage) {
        Bytes props;
        uint16_t n = uint16_t(o.mProps.size());
        props.reserve(4 + 6 * n + o.mBytes.size());
        props.push_back(0x4C);
        props.push_back(0x20);
        le::Put16(props, n);
        // Values of references are computed (child names); data values are the object's bytes.
        std::vector<Bytes> computed;
        std::vector<std::pair<int32_t, uint32_t>> where(n); // computed index or -1, and size
        for (size_t i = 0; i < n; ++i) {
            const Object::Prop& p = o.mProps[i];
            Bytes v;
            const Object::Slot* slot = p.slot != kNoSlot ? o.mSlots[p.slot].get() : nullptr;
            bool owning = p.form == uint16_t(StoredForm::StrongRef) || p.form == uint16_t(StoredForm::StrongRefVector) ||
                          p.form == uint16_t(StoredForm::StrongRefSet) || p.form == uint16_t(StoredForm::DataStream);
            // A reference form set by SetRaw owns nothing: its bytes are written as given.
            bool raw = owning && !slot;
            switch (raw ? StoredForm::Data : StoredForm(p.form)) {
            case StoredForm::StrongRef: {
                if (slot->items.empty()) break;
                std::u16string name = NameFor(p.pid, 32);
                const Object& child = *slot->items[0];
                uint32_t id = w.AddStorage(storage, name, ClassIdOf(child.ClassId()));
                if (!WriteObject(child, id)) return false;
                v = EncodeString(name);
                break;
            }
            case StoredForm::StrongRefVector:
            case StoredForm::StrongRefSet: {
                bool isSet = p.form == uint16_t(StoredForm::StrongRefSet);
                std::u16string base = NameFor(p.pid, 22);
                size_t count = slot ? slot->items.size() : 0;
                Bytes index;
                index.reserve((isSet ? 15 : 12) + count * (isSet ? 8u + (slot ? slot->keySize : 0) : 4u));
                le::Put32(index, uint32_t(count));
                le::Put32(index, uint32_t(count));
                le::Put32(index, 0xFFFFFFFF);
                if (isSet) {
                    le::Put16(index, slot ? slot->keyPid : 0);
                    index.push_back(slot ? slot->keySize : 0);
                }
                for (size_t k = 0; k < count; ++k) {
                    le::Put32(index, uint32_t(k));
                    if (isSet) {
                        le::Put32(index, 1);
                        Bytes key = o.KeyOf(*slot, k);
                        index.insert(index.end(), key.begin(), key.end());
                    }
                    const Object& child = *slot->items[k];
                    std::u16string element;
                    element.reserve(base.size() + 10);
                    element.append(base).append(u"{").append(HexKey(uint32_t(k))).append(u"}");
                    uint32_t id = w.AddStorage(storage, std::move(element), ClassIdOf(child.ClassId()));
                    if (!WriteObject(child, id)) return false;
                }
                w.SetStream(w.AddStream(storage, base + u" index"), std::move(index));
                v = EncodeString(base);
                break;
            }
            case StoredForm::WeakRefVector:
            case StoredForm::WeakRefSet: {
                std::u16string base = NameFor(p.pid, 22);
                w.SetStream(w.AddStream(storage, base + u" index"),
                            Bytes(o.mBytes.begin() + p.offset, o.mBytes.begin() + p.offset + p.size));
                v = EncodeString(base);
                break;
            }
            case StoredForm::DataStream: {
                std::u16string name = NameFor(p.pid, 32);
                Bytes data;
                if (slot && slot->stream && !slot->stream->ReadAll(data)) {
                    error = "data stream " + ToUtf8(name) + " could not be read";
                    return false;
                }
                w.SetStream(w.AddStream(storage, name), std::move(data));
                v.push_back(slot && slot->stream ? slot->stream->byteOrder : 0x55);
                Bytes nm = EncodeString(name);
                v.insert(v.end(), nm.begin(), nm.end());
                break;
            }
            default:
                break;
            }
            bool computedValue = !raw && (owning || p.form == uint16_t(StoredForm::WeakRefVector) ||
                                          p.form == uint16_t(StoredForm::WeakRefSet));
            if (!computedValue) {
                where[i] = {-1, p.size};
            } else {
                where[i] = {int32_t(computed.size()), uint32_t(v.size())};
                computed.push_back(std::move(v));
            }
            if (where[i].second > 0xFFFF) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "property 0x%04x is larger than 65535 bytes", p.pid);
                error = buf;
                return false;
            }
            le::Put16(props, p.pid);
            le::Put16(props, p.form);
            le::Put16(props, uint16_t(where[i].second));
        }
        for (size_t i = 0; i < n; ++i) {
            const Object::Prop& p = o.mProps[i];
            if (where[i].first < 0) {
                props.insert(props.end(), o.mBytes.begin() + p.offset, o.mBytes.begin() + p.offset + p.size);
            } else {
                const Bytes& v = computed[size_t(where[i].first)];
                props.insert(props.end(), v.begin(), v.end());
            }
        }
        w.SetStream(w.AddStream(storage, u"properties"), std::move(props));
        return true;
    }
};

bool Store::Build(cfb::Writer& w, std::string* error, const SaveOptions& options) {
    if (options.completeMetaDictionary) CompleteMetaDictionary();
    w.SetHeaderClassId(ClassIdOf(options.sectorSize == 4096 ? ids::kSignature4096 : ids::kSignature512));
    w.SetClassId(w.RootId(), ClassIdOf(ids::kRoot));
    Bytes refs;
    refs.push_back(0x4C);
    le::Put16(refs, uint16_t(mPaths.size()));
    uint32_t pidCount = 0;
    for (const auto& p : mPaths) pidCount += uint32_t(p.size() + 1);
    le::Put32(refs, pidCount);
    for (const auto& p : mPaths) {
        for (uint16_t pid : p) le::Put16(refs, pid);
        le::Put16(refs, 0);
    }
    w.SetStream(w.AddStream(w.RootId(), u"referenced properties"), std::move(refs));
    Writing wr{*this, w, {}};
    if (!wr.WriteObject(*mRoot, w.RootId())) {
        if (error) *error = wr.error;
        return false;
    }
    return true;
}

static bool CheckOptions(const SaveOptions& options, std::string* error) {
    if (options.sectorSize != 4096 && options.sectorSize != 512) {
        if (error) *error = "sector size must be 512 or 4096";
        return false;
    }
    return true;
}

bool Store::SaveToMemory(Bytes& out, std::string* error, const SaveOptions& options) {
    if (!CheckOptions(options, error)) return false;
    cfb::Writer w(options.sectorSize);
    if (!Build(w, error, options)) return false;
    std::string err;
    if (!w.SaveToMemory(out, &err)) {
        if (error) *error = err.empty() ? "cannot write the compound file" : err;
        return false;
    }
    return true;
}

bool Store::Save(const std::u16string& path, std::string* error, const SaveOptions& options) {
    if (!CheckOptions(options, error)) return false;
    cfb::Writer w(options.sectorSize);
    if (!Build(w, error, options)) return false;
    // Written beside the target and renamed, so a failed save leaves no half-written file.
    std::u16string tmp = path + u".tmp";
    std::string err;
    if (!w.Save(tmp, &err)) {
        std::remove(ToUtf8(tmp).c_str());
        if (error) *error = err.empty() ? "cannot write " + ToUtf8(path) : err;
        return false;
    }
    if (std::rename(ToUtf8(tmp).c_str(), ToUtf8(path).c_str()) != 0) {
        std::remove(ToUtf8(tmp).c_str());
        if (error) *error = "cannot write " + ToUtf8(path);
        return false;
    }
    return true;
}

} // namespace aafstore
