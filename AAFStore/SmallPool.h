// Small blocks of the store's objects and of the interface objects, kept in per-thread free
// lists by size (16-byte steps up to 256 bytes): a file's tens of thousands of objects are made
// and freed without a trip through the general allocator each. Blocks go back to their list;
// once a file is gone, the chunks whose blocks are all free go back to the system. A thread that ends hands its
// free blocks to a shared reserve, which the next refill of any thread takes first, so that
// threads that come and go (an import each) do not strand memory. Sanitizer builds use the
// general allocator, so that every block keeps its bounds and lifetime checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

namespace aafstore::pool {

#if defined(__SANITIZE_ADDRESS__)
#define AAFSTORE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define AAFSTORE_POOL_OFF 1
#endif
#endif

constexpr size_t kStep = 16;
constexpr size_t kClasses = 16;

struct Block {
    Block* next;
};

struct Lists { // trivial, so that a thread reaches its lists without an initialization check
    Block* heads[kClasses] = {};
};

inline thread_local Lists tLists;

// Makes sure this thread's free blocks go to the shared reserve when it ends.
void HandBackAtExit();
// Takes the shared reserve of class c or carves a new chunk into blocks, and returns one of
// them (defined in ObjectStore.cpp).
void* Refill(size_t c);
// Hands back to the system every chunk whose blocks are all free in this thread's lists or the
// shared reserve (a file's objects once it is closed); the bytes released.
size_t ReleaseFreeChunks();
// The same on a helper thread, with this thread's free blocks handed to the shared reserve first:
// the caller does not wait for it.
void ReleaseFreeChunksLater();
// Runs drop (freeing a file's objects) on that helper thread before it hands chunks back.
void FreeLater(std::function<void()> drop);
// Waits until the helper thread has handed back what it was given.
void AwaitRelease();

inline void* Allocate(size_t size) {
#ifdef AAFSTORE_POOL_OFF
    return ::operator new(size);
#else
    const size_t c = (size + kStep - 1) / kStep - 1;
    if (size == 0 || c >= kClasses) return ::operator new(size);
    Block*& head = tLists.heads[c];
    if (Block* b = head) {
        head = b->next;
        return b;
    }
    return Refill(c);
#endif
}

inline void Free(void* p, size_t size) noexcept {
#ifdef AAFSTORE_POOL_OFF
    ::operator delete(p);
    (void)size;
#else
    if (!p) return;
    const size_t c = (size + kStep - 1) / kStep - 1;
    if (size == 0 || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    Block* b = static_cast<Block*>(p);
    if (!tLists.heads[c]) HandBackAtExit(); // a thread may only ever free (a tree made elsewhere)
    b->next = tLists.heads[c];
    tLists.heads[c] = b;
#endif
}

// An allocator over the pool, for node-based containers.
template <class T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

// The same for buffers that are always filled after they grow: elements made without a value
// are left as they are (a byte buffer's resize writes no zeros first).
template <class T> struct RawAllocator : Allocator<T> {
    using value_type = T;
    template <class U> struct rebind { using other = RawAllocator<U>; };
    RawAllocator() = default;
    template <class U> RawAllocator(const RawAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...); }
};

// Byte copies into a vector over the pool in one memcpy (the generic element-wise copy the
// library uses for other allocators is byte by byte). p must not point into v.
template <class V> void AssignBytes(V& v, const uint8_t* p, size_t n) {
    v.resize(n);
    if (n) std::memcpy(v.data(), p, n);
}
template <class V> void AppendBytes(V& v, const uint8_t* p, size_t n) {
    const size_t at = v.size();
    v.resize(at + n);
    if (n) std::memcpy(v.data() + at, p, n);
}

} // namespace aafstore::pool

// Class-level allocation through the pool, for a class and its subclasses (with a virtual
// destructor the size freed is the dynamic type's).
#define AAFSTORE_POOLED                                                                            \
    static void* operator new(size_t size) { return ::aafstore::pool::Allocate(size); }           \
    static void operator delete(void* p, size_t size) noexcept { ::aafstore::pool::Free(p, size); }
