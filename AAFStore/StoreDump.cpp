/*
 * Writes an object tree as indented text by recursive descent. DumpStore starts at the store's
 * root; DumpObject prints the class line, then walks the properties by index and picks the text by
 * stored form. Strongly referenced objects are descended into, while weak references are printed
 * as path and key and merely tested for resolution, so links across the tree cause no recursion.
 * Names and value formatting come from the store's MetaDict; where it has no definition, ids, a
 * question mark or hex bytes stand in.
 */
#include "AAFStore/StoreDump.h"
#include "AAFStore/TypedValue.h"
#include <cstdio>

namespace aafstore {

namespace {
std::string Pid(uint16_t pid) {
    // The longest result, such as 0xffff, is six characters plus the terminator, which fits in 8
    // bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04x", pid);
    return buf;
}

std::string PathText(const std::vector<uint16_t>& path) {
    std::string s;
    for (uint16_t p : path) s += (s.empty() ? "" : "/") + Pid(p);
    return s;
}

std::string ClassName(const Object& o) {
    if (o.ClassId() == ids::kRoot) return "Root";
    const ClassDef* c = o.Class();
    return c ? ToUtf8(c->name) : "{" + o.ClassId().ToString() + "}";
}
} // namespace

void DumpObject(const Object& o, std::ostream& out, int indent) {
    std::string pad(size_t(indent) * 2, ' ');
    out << pad << ClassName(o) << "\n";
    const MetaDict& m = o.GetStore().Meta();
    for (size_t i = 0; i < o.PropertyCount(); ++i) {
        uint16_t pid = o.PidAt(i);
        const PropertyDef* def = m.PropertyByPid(pid);
        std::string head = pad + "  " + Pid(pid) + " " + (def ? ToUtf8(def->name) : "?");
        switch (o.FormAt(i)) {
        case StoredForm::Data: {
            auto d = o.Data(pid);
            out << head << " = " << (def ? FormatValue(m, def->type, *d) : HexBytes(*d)) << "\n";
            break;
        }
        case StoredForm::StrongRef:
            out << head << " ->\n";
            // Two levels deeper, because the property line above already sits one level inside
            // this object.
            if (Object* c = o.Child(pid)) DumpObject(*c, out, indent + 2);
            break;
        case StoredForm::StrongRefVector:
        case StoredForm::StrongRefSet: {
            bool set = o.FormAt(i) == StoredForm::StrongRefSet;
            size_t n = o.Count(pid);
            out << head << (set ? " set of " : " vector of ") << n;
            if (set) out << " keyed by " << Pid(o.SetKeyPid(pid));
            out << "\n";
            for (size_t k = 0; k < n; ++k) {
                out << pad << "    [" << k << "]";
                if (set) out << " key " << HexBytes(o.ElementKey(pid, k));
                out << "\n";
                // The "[k]" line is two levels in, so the element itself starts at the third.
                DumpObject(*o.ElementAt(pid, k), out, indent + 3);
            }
            break;
        }
        case StoredForm::WeakRef: {
            auto r = o.Weak(pid);
            if (!r) { out << head << " = bad weak reference\n"; break; }
            out << head << " => " << PathText(r->path) << " key " << HexBytes(r->key);
            // A key of 16 bytes has the size of an AUID, so its text form is added; other sizes
            // stay as hex.
            if (r->key.size() == 16) out << " (" << AUID::FromBytes(r->key)->ToString() << ")";
            out << (o.Resolve(pid) ? "" : " unresolved") << "\n";
            break;
        }
        case StoredForm::WeakRefVector:
        case StoredForm::WeakRefSet: {
            auto a = o.WeakArray(pid);
            if (!a) { out << head << " = bad weak references\n"; break; }
            out << head << " => " << PathText(a->path) << " " << a->keys.size() << " keys";
            // The separator comes before each key: ": " for the first, ", " after that. An empty
            // array therefore ends at "0 keys".
            for (size_t k = 0; k < a->keys.size(); ++k)
                out << (k ? ", " : ": ") << (a->keys[k].size() == 16 ? AUID::FromBytes(a->keys[k])->ToString() : HexBytes(a->keys[k]))
                    << (o.ResolveAt(pid, k) ? "" : " unresolved");
            out << "\n";
            break;
        }
        case StoredForm::DataStream: {
            DataStream* s = o.Stream(pid);
            out << head << " = stream of " << (s ? s->Size() : 0) << " bytes\n";
            break;
        }
        default: {
            // Forms without a case of their own still appear, with their form number and raw
            // bytes.
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%02x", unsigned(o.FormAt(i)));
            out << head << " = form " << buf << " " << HexBytes(o.Raw(pid).value_or(ByteView{})) << "\n";
            break;
        }
        }
    }
}

void DumpStore(const Store& store, std::ostream& out) { DumpObject(store.Root(), out, 0); }

} // namespace aafstore
