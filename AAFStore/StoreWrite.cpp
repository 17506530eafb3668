// Store: writing the object tree to a compound file.
#include "AAFStore/CfbFile.h"
#include "AAFStore/ObjectStore.h"
#include "AAFStore/ObjectStoreInternal.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace aafstore {

// Joins the property name and the hex pid with "-", cutting the middle out of a long name so that
// the result stays at least one unit below budget. With budget 32 and pid 0x4403 the name may take
// 32 - 4 - 2 = 26 units; a longer one keeps its first 13 and last 12 around a "-", and the whole
// is 31 units long. The pid at the end keeps two properties apart even when their shortened names
// are equal. budget must be at least the number of hex digits plus 2, or the unsigned subtraction
// wraps.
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
cfb::ClassId ClassIdOf(const AUID& a) {
    cfb::ClassId c;
    auto b = a.ToBytes();
    std::copy(b.begin(), b.end(), c.begin());
    return c;
}

// A string property value: UTF-16LE with its terminator.
void PutString(Bytes& out, std::u16string_view text) {
    size_t at = out.size();
    out.resize(at + 2 * text.size() + 2);
    uint8_t* p = out.data() + at;
    for (char16_t c : text) {
        *p++ = uint8_t(c);
        *p++ = uint8_t(c >> 8);
    }
    p[0] = p[1] = 0;
}

// Little-endian on any host. The caller must have sized the buffer, as nothing is checked here.
void Put16At(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32At(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The name of a collection element: base + "{" + hex index + "}".
void ElementName(std::u16string& out, std::u16string_view base, uint32_t k) {
    out.assign(base);
    out.push_back(u'{');
    char16_t hex[8];
    int n = 0;
    do {
        unsigned d = k & 0xF;
        hex[n++] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
        k >>= 4;
    } while (k);
    while (n) out.push_back(hex[--n]);
    out.push_back(u'}');
}

// These forms keep their value in a slot of the object. Weak references are not among them: their
// index bytes lie in the object's own bytes.
bool Owning(uint16_t form) {
    return form == uint16_t(StoredForm::StrongRef) || form == uint16_t(StoredForm::StrongRefVector) ||
           form == uint16_t(StoredForm::StrongRefSet) || form == uint16_t(StoredForm::DataStream);
}

// Collections with at least this many elements are laid out by several threads.
constexpr size_t kElementsApart = 512;
} // namespace

// The state of one pass over the object tree. WriteObject recurses through it on one thread;
// WriteElementsApart makes a further Writing for each thread, so the scratch buffers, name cache
// and collected definitions need no locks.
struct Store::Writing {
    Writing(Store& s, cfb::Writer* writer) : store(s), w(writer) {}
    Store& store;
    cfb::Writer* w; // where the entries go
    std::string error;
    // Stays 1 in the Writing of a worker thread, so a large collection nested inside another is
    // written in sequence and starts no more threads.
    unsigned threads = 1;              // for the elements of large collections
    std::mutex* streamMutex = nullptr; // data streams are read one at a time while threads work

    // Scratch buffers of one level of the object tree, kept for the next object at that level.
    struct Level {
        Bytes values;  // values computed for references (child names)
        Bytes index;   // a collection's index stream
        // Per property: offset into values and size, or kNoSlot for the object's own bytes.
        std::vector<std::pair<uint32_t, uint32_t>> where;
        std::u16string element;
    };
    // Held by pointer because WriteObject keeps a reference to its Level while deeper calls make
    // this vector grow.
    std::vector<std::unique_ptr<Level>> levels;
    // References to the strings stay valid when more are added, which WriteObject relies on: it
    // holds a name across the recursion into the children.
    std::unordered_map<uint32_t, std::u16string> names; // by pid and budget

    // The budget is part of the key because the same pid is shortened differently for a single
    // name (32) and for a collection base (22). With 22 and a four-digit pid the base has at most
    // 21 units, so "{", eight hex digits and "}" bring it to 31, the longest name a compound file
    // entry can have.
    const std::u16string& NameFor(uint16_t pid, size_t budget) {
        auto [it, fresh] = names.try_emplace(uint32_t(pid) | uint32_t(budget) << 16);
        if (fresh) {
            // A pid without a definition or a name still gets a distinct entry name: 0x8001
            // becomes "Property-8001".
            const PropertyDef* d = store.Meta().PropertyByPid(pid);
            std::u16string name = d && !d->name.empty() ? d->name : u"Property";
            // Names may not hold characters that the container forbids.
            for (char16_t& c : name)
                if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c < 0x20) c = u'_';
            it->second = MangledName(name, pid, budget);
        }
        return it->second;
    }

    // While collecting: the classes and pids of the objects written, for the metadictionary.
    bool collecting = false;
    UsedDefinitions used;
    // Must be sized to 0x10000 before collecting is set, since Collect indexes it by pid without a
    // check.
    std::vector<uint8_t> pidsSeen; // by pid
    AUID recentClasses[64];

    // Notes the class and pids of one object. The small table of recent classes skips the set
    // insertion for ids just seen; two ids that share a place only push each other out and cost a
    // repeated insertion. A null id never takes the shortcut, so a place not yet filled cannot
    // hide it.
    void Collect(const Object& o) {
        const AUID& id = o.ClassId();
        // Standard class ids differ in the high byte of Data3.
        const uint32_t h = id.Data1 ^ (id.Data1 >> 16) ^ id.Data2 ^ id.Data3 ^ (id.Data3 >> 8) ^ id.Data4[7];
        AUID& recent = recentClasses[h % std::size(recentClasses)];
        if (!(recent == id) || id.IsNull()) {
            used.classes.insert(id);
            recent = id;
        }
        for (const Object::Prop& p : o.mProps) pidsSeen[p.pid] = 1;
    }
    void CompleteMetaDictionary() {
        // Cleared first, so the metadictionary's own objects, written after this, are not
        // collected and Build does not complete it a second time.
        collecting = false;
        for (size_t pid = 0; pid < pidsSeen.size(); ++pid)
            if (pidsSeen[pid]) used.pids.insert(uint16_t(pid));
        store.CompleteMetaDictionary(used);
    }

    // Writes one object into a storage that already exists. Children and streams go first, each
    // leaving the name of its entry in L.values, and the properties stream goes last because it
    // holds those names. depth selects the scratch buffers, so a child must be written with depth
    // + 1 or it would overwrite its parent's. On false, error holds the reason.
    bool WriteObject(const Object& o, uint32_t storage, size_t depth) {
        while (levels.size() <= depth) levels.push_back(std::make_unique<Level>());
        Level& L = *levels[depth];
        const size_t n = o.mProps.size();
        L.values.clear();
        L.where.assign(n, {kNoSlot, 0});
        if (collecting && depth > 0) Collect(o);
        // Root, with the metadictionary to complete: the MetaDictionary goes last, completed
        // from what the objects written before it use.
        size_t metaAt = n;
        if (collecting && depth == 0)
            for (size_t i = 0; i < n; ++i)
                if (o.mProps[i].pid == pids::kRootMetaDictionary) metaAt = i;
        for (size_t step = 0; step < n; ++step) {
            size_t i = step;
            if (metaAt < n) {
                // With five properties and the MetaDictionary at 2, the steps visit 0, 1, 3, 4 and
                // then 2. The count n and L.where were set up beforehand, so completing the
                // metadictionary must leave the number of Root's properties as it is.
                i = step < metaAt ? step : step + 1;
                if (step + 1 == n) {
                    i = metaAt;
                    CompleteMetaDictionary();
                }
            }
            const Object::Prop& p = o.mProps[i];
            const Object::Slot* slot = p.slot != kNoSlot ? o.mSlots[p.slot].get() : nullptr;
            // A reference form set by SetRaw owns nothing: its bytes are written as given.
            bool raw = Owning(p.form) && !slot;
            // Kept as an offset and not a pointer, because L.values may move when later properties
            // append to it.
            const size_t at = L.values.size();
            switch (raw ? StoredForm::Data : StoredForm(p.form)) {
            case StoredForm::StrongRef: {
                if (slot->items.empty()) {
                    // An empty reference is stored as a value of size 0 and gets no storage.
                    // Leaving kNoSlot here would write the property's own bytes instead.
                    L.where[i] = {uint32_t(at), uint32_t(L.values.size() - at)};
                    break;
                }
                const std::u16string& name = NameFor(p.pid, 32);
                const Object& child = *slot->items[0];
                uint32_t id = w->AddStorage(storage, name, ClassIdOf(child.ClassId()));
                if (!WriteObject(child, id, depth + 1)) return false;
                PutString(L.values, name);
                L.where[i] = {uint32_t(at), uint32_t(L.values.size() - at)};
                break;
            }
            case StoredForm::StrongRefVector:
            case StoredForm::StrongRefSet: {
                bool isSet = p.form == uint16_t(StoredForm::StrongRefSet);
                const std::u16string& base = NameFor(p.pid, 22);
                size_t count = slot ? slot->items.size() : 0;
                uint8_t keySize = isSet && slot ? slot->keySize : 0;
                Bytes& index = L.index;
                // The header takes 12 bytes, or 15 for a set with its key pid and key size. Each
                // element adds 4 bytes in a vector, or 8 plus the key in a set: three elements
                // with 16-byte keys need 15 + 3 * 24 = 87 bytes, and as a vector 12 + 3 * 4 = 24.
                index.resize((isSet ? 15 : 12) + count * (isSet ? 8u + keySize : 4u));
                uint8_t* q = index.data();
                Put32At(q, uint32_t(count));
                Put32At(q + 4, uint32_t(count));
                Put32At(q + 8, 0xFFFFFFFF);
                q += 12;
                if (isSet) {
                    Put16At(q, slot ? slot->keyPid : 0);
                    q[2] = keySize;
                    q += 3;
                }
                for (size_t k = 0; k < count; ++k) {
                    // The same k goes into the element's storage name below, in both ways of
                    // writing the elements, and so ties the index entry to its storage.
                    Put32At(q, uint32_t(k));
                    q += 4;
                    if (isSet) {
                        Put32At(q, 1);
                        ByteView key = Object::KeyView(*slot, k);
                        if (!key.empty()) std::memcpy(q + 4, key.data(), key.size());
                        q += 4 + keySize;
                    }
                }
                // The last condition makes sure that there is a window for every piece: with 4
                // threads WriteElementsApart uses up to 32. When it fails, the elements are
                // written here one after another.
                if (threads > 1 && count >= kElementsApart && w->WindowsLeft() >= threads * 8u) {
                    if (!WriteElementsApart(*slot, storage, base, depth)) return false;
                } else {
                    for (size_t k = 0; k < count; ++k) {
                        const Object& child = *slot->items[k];
                        ElementName(L.element, base, uint32_t(k));
                        uint32_t id = w->AddStorage(storage, L.element, ClassIdOf(child.ClassId()));
                        if (!WriteObject(child, id, depth + 1)) return false;
                    }
                }
                L.element.assign(base).append(u" index");
                w->SetStream(w->AddStream(storage, L.element), index.data(), index.size());
                // The property value is the bare base name, from which both the index and the
                // element names are formed.
                PutString(L.values, base);
                L.where[i] = {uint32_t(at), uint32_t(L.values.size() - at)};
                break;
            }
            case StoredForm::WeakRefVector:
            case StoredForm::WeakRefSet: {
                const std::u16string& base = NameFor(p.pid, 22);
                L.element.assign(base).append(u" index");
                // The property's bytes are already in index form, so they become the stream
                // unchanged and the property itself keeps only the base name.
                w->SetStream(w->AddStream(storage, L.element), o.mBytes.data() + p.offset, p.size);
                PutString(L.values, base);
                L.where[i] = {uint32_t(at), uint32_t(L.values.size() - at)};
                break;
            }
            case StoredForm::DataStream: {
                const std::u16string& name = NameFor(p.pid, 32);
                const DataStream* stream = slot ? slot->stream.get() : nullptr;
                // The callback holds a plain pointer and runs after Build has returned, when the
                // writer saves. The stream must therefore stay alive and unchanged until then.
                if (stream && stream->Size() >= DataStream::kSpillSize) {
                    // Large streams are read piece by piece while the file is written.
                    w->SetStreamSource(w->AddStream(storage, name), stream->Size(),
                                      [stream](uint64_t at, void* buffer, size_t size) {
                                          size_t got = 0;
                                          // A short read counts as a failure, since the size was
                                          // already promised to the writer.
                                          return stream->Read(at, buffer, size, &got) && got == size;
                                      });
                } else {
                    Bytes data;
                    std::unique_lock<std::mutex> one;
                    if (streamMutex) one = std::unique_lock<std::mutex>(*streamMutex);
                    // A slot without a stream gives an empty stream entry and the byte order 0x55
                    // below.
                    if (stream && !stream->ReadAll(data)) {
                        error = "data stream " + ToUtf8(name) + " could not be read";
                        return false;
                    }
                    w->SetStream(w->AddStream(storage, name), std::move(data));
                }
                // One byte order byte comes before the name: for "Data-2702" the value has 1 + 2 *
                // 9 + 2 = 21 bytes.
                L.values.push_back(slot && slot->stream ? slot->stream->byteOrder : 0x55);
                PutString(L.values, name);
                L.where[i] = {uint32_t(at), uint32_t(L.values.size() - at)};
                break;
            }
            default:
                break;
            }
        }
        // Sizes, then the properties stream: byte order, count, (pid, form, size) each, values.
        size_t total = 4 + 6 * n;
        for (size_t i = 0; i < n; ++i) {
            const Object::Prop& p = o.mProps[i];
            size_t size = L.where[i].first == kNoSlot ? p.size : L.where[i].second;
            // The size field has 16 bits. Checking here, before any space is taken, keeps a
            // truncated size out of the table.
            if (size > 0xFFFF) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "property 0x%04x is larger than 65535 bytes", p.pid);
                error = buf;
                return false;
            }
            total += size;
        }
        // Laid out straight into the writer's copy of the stream.
        uint8_t* q = w->SetStreamSpace(w->AddStream(storage, u"properties"), total);
        if (!q) {
            error = w->Error();
            return false;
        }
        q[0] = 0x4C;
        q[1] = 0x20;
        Put16At(q + 2, uint16_t(n));
        // q walks the table while v walks the values behind it; with three properties the values
        // start at 4 + 18 = 22. Both loops choose the size in the same way, so v ends exactly at
        // total.
        uint8_t* v = q + 4 + 6 * n;
        q += 4;
        // Goes by position and not in the order of the steps above, so a MetaDictionary written
        // last keeps its place in the table.
        for (size_t i = 0; i < n; ++i) {
            const Object::Prop& p = o.mProps[i];
            const uint8_t* from;
            size_t size;
            if (L.where[i].first == kNoSlot) {
                from = o.mBytes.data() + p.offset;
                size = p.size;
            } else {
                from = L.values.data() + L.where[i].first;
                size = L.where[i].second;
            }
            Put16At(q, p.pid);
            Put16At(q + 2, p.form);
            Put16At(q + 4, uint16_t(size));
            q += 6;
            if (size) std::memcpy(v, from, size);
            v += size;
        }
        return true;
    }

    // The entries WriteObject makes below an object's storage.
    static size_t EntriesBelow(const Object& o) {
        size_t n = 1; // its properties
        for (const Object::Prop& p : o.mProps) {
            const Object::Slot* slot = p.slot != kNoSlot ? o.mSlots[p.slot].get() : nullptr;
            if (Owning(p.form) && !slot) continue; // written as data
            switch (StoredForm(p.form)) {
            case StoredForm::StrongRef:
                if (!slot->items.empty()) n += 1 + EntriesBelow(*slot->items[0]);
                break;
            case StoredForm::StrongRefVector:
            case StoredForm::StrongRefSet:
                for (const auto& e : slot->items) n += 1 + EntriesBelow(*e);
                n += 1; // the index
                break;
            case StoredForm::WeakRefVector:
            case StoredForm::WeakRefSet:
            case StoredForm::DataStream:
                n += 1;
                break;
            default:
                break;
            }
        }
        return n;
    }

    // The elements of a large collection, in pieces that several threads lay out at once, each
    // into a window of the entries: counted first, so that each piece's entries have their
    // places, then written there. The entries are the ones of one pass.
    bool WriteElementsApart(const Object::Slot& slot, uint32_t storage, const std::u16string& base, size_t depth) {
        const size_t count = slot.items.size();
        struct Piece {
            size_t from = 0, to = 0, entries = 0;
            std::unique_ptr<cfb::Writer> window;
            std::string error;
            bool ok = true;
        };
        std::vector<Piece> pieces(std::min<size_t>(count, size_t(threads) * 8));
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Neighbouring pieces share a bound, so no element is left out or taken twice, and
            // none is empty as there are never more pieces than elements. 1000 elements in 32
            // pieces give 0 to 31, 31 to 62 and so on, up to 968 to 1000.
            pieces[i].from = count * i / pieces.size();
            pieces[i].to = count * (i + 1) / pieces.size();
        }
        // Runs job(piece, thread) for every piece on this thread (0) and the helpers there are.
        auto share = [&](auto job) {
            std::atomic<size_t> next{0};
            auto work = [&](unsigned t) {
                // The counter hands out each index once, so a piece belongs to a single thread and
                // its fields need no lock.
                for (size_t i; (i = next.fetch_add(1)) < pieces.size();) job(pieces[i], t);
            };
            std::vector<std::thread> helpers;
            for (unsigned t = 1; t < threads; ++t) {
                try {
                    helpers.emplace_back(work, t);
                } catch (...) {
                    break; // fewer threads: the pieces are shared among those there are
                }
            }
            // The calling thread takes part, so all pieces get done even if no helper could be
            // started. The joins make the results visible before the code after share reads them.
            work(0);
            for (auto& h : helpers) h.join();
        };
        share([&](Piece& piece, unsigned) {
            for (size_t k = piece.from; k < piece.to; ++k) piece.entries += 1 + EntriesBelow(*slot.items[k]);
        });
        size_t total = 0;
        for (const Piece& piece : pieces) total += piece.entries;
        // One block is reserved and cut up in piece order, so where an entry lands does not depend
        // on which thread writes it. With first = 100 and pieces of 5, 7 and 4 entries the windows
        // start at 100, 105 and 112.
        uint32_t first = w->Reserve(total);
        for (Piece& piece : pieces) {
            piece.window = w->Window(first, piece.entries);
            first += uint32_t(piece.entries);
        }
        // One writing per thread, for its scratch and what it collects.
        std::mutex streams;
        std::vector<std::unique_ptr<Writing>> workers(threads);
        share([&](Piece& piece, unsigned t) {
            // An exception that left a helper thread would end the process, so it is turned into
            // an error of the piece.
            try {
                if (!workers[t]) {
                    // Made when the thread takes its first piece and kept for its later ones. It
                    // has no writer yet, because each piece sets its own window.
                    auto made = std::make_unique<Writing>(store, nullptr);
                    made->streamMutex = &streams;
                    made->collecting = collecting;
                    if (collecting) made->pidsSeen.assign(0x10000, 0);
                    workers[t] = std::move(made);
                }
                Writing* sub = workers[t].get();
                sub->w = piece.window.get();
                std::u16string name;
                for (size_t k = piece.from; k < piece.to; ++k) {
                    const Object& child = *slot.items[k];
                    ElementName(name, base, uint32_t(k));
                    // Within a window the elements hang below the window's own root; the real
                    // storage is named only in Adopt.
                    const uint32_t id = sub->w->AddStorage(sub->w->RootId(), name, ClassIdOf(child.ClassId()));
                    if (!sub->WriteObject(child, id, depth + 1)) {
                        piece.ok = false;
                        piece.error = std::move(sub->error);
                        sub->error.clear();
                        break;
                    }
                }
                // Linked while its entries are at hand.
                if (piece.ok) piece.window->LinkEntries();
            } catch (const std::exception& e) {
                // Kept for the save to fail with, as on one thread.
                piece.ok = false;
                piece.error = e.what();
            }
        });
        // The threads have been joined, so what they collected can be merged without locks. It has
        // to happen before CompleteMetaDictionary reads the result.
        for (const auto& sub : workers) {
            if (!sub || !collecting) continue;
            for (size_t pid = 0; pid < sub->pidsSeen.size(); ++pid)
                if (sub->pidsSeen[pid]) pidsSeen[pid] = 1;
            used.classes.insert(sub->used.classes.begin(), sub->used.classes.end());
        }
        // All pieces have run by now, even after a failure. Going through them in order reports
        // the failure nearest the start of the collection, whichever thread met it first.
        for (Piece& piece : pieces) {
            if (!piece.ok) {
                error = piece.error;
                return false;
            }
            w->Adopt(storage, std::move(piece.window));
        }
        return true;
    }
};

// Fills the writer with the whole tree but does not save it. Completing the metadictionary changes
// the store itself, so its additions remain even if the save fails later.
bool Store::Build(cfb::Writer& w, std::string* error, const SaveOptions& options) {
    w.SetHeaderClassId(ClassIdOf(options.sectorSize == 4096 ? ids::kSignature4096 : ids::kSignature512));
    w.SetClassId(w.RootId(), ClassIdOf(ids::kRoot));
    // Its bytes come last: completing the metadictionary may add paths.
    const uint32_t refsStream = w.AddStream(w.RootId(), u"referenced properties");
    Writing wr(*this, &w);
    // Zero threads means choose here: between 1 and 4, where the lower bound also covers
    // hardware_concurrency returning 0 for unknown.
    wr.threads = options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    if (options.completeMetaDictionary) {
        // With a MetaDictionary object in the tree, completion waits until the other objects have
        // shown what they use. Otherwise it is done before anything is written.
        if (MetaDictionaryObject()) {
            wr.collecting = true;
            wr.pidsSeen.assign(0x10000, 0);
        } else {
            CompleteMetaDictionary();
        }
    }
    if (!wr.WriteObject(*mRoot, w.RootId(), 0)) {
        if (error) *error = wr.error;
        return false;
    }
    if (wr.collecting) {
        // A Root without properties: nothing but the metadictionary to complete.
        wr.CompleteMetaDictionary();
    }
    // Holds a byte order byte, the number of paths, the number of pids with terminators, and then
    // the paths, each ended by a 0. Paths of 2 and 3 pids count 3 + 4 = 7 and make 1 + 2 + 4 + 14
    // = 21 bytes.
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
    w.SetStream(refsStream, std::move(refs));
    return true;
}

static bool CheckOptions(const SaveOptions& options, std::string* error) {
    // Checked before a writer exists, since Build treats every size other than 4096 as 512.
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
    // The target is touched only here, after the temporary file has been written in full. If the
    // rename fails, the temporary file is removed.
    if (std::rename(ToUtf8(tmp).c_str(), ToUtf8(path).c_str()) != 0) {
        std::remove(ToUtf8(tmp).c_str());
        if (error) *error = "cannot write " + ToUtf8(path);
        return false;
    }
    return true;
}

} // namespace aafstore
