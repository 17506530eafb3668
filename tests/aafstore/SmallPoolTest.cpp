// The small-block pool: the free blocks of a thread that ends are not stranded; free chunks go
// back to the system.
#include "AAFStore/SmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

TEST(SmallPool, BlocksOfAnEndedThreadAreTakenByTheNextRefill) {
#ifdef AAFSTORE_POOL_OFF
    GTEST_SKIP() << "the pool is off in sanitizer builds";
#else
    constexpr size_t kSize = 208;
    std::vector<void*> freed;
    std::thread([&] {
        for (int i = 0; i < 100; ++i) freed.push_back(aafstore::pool::Allocate(kSize));
        for (void* p : freed) aafstore::pool::Free(p, kSize);
    }).join();
    // A new thread has no free blocks of its own: it takes the reserve's lists before carving a
    // new chunk, so one of the ended thread's blocks comes back (after the lists of any other
    // thread of this program that ended meanwhile).
    bool found = false;
    std::thread([&] {
        std::vector<void*> taken;
        for (size_t i = 0; i < (size_t(1) << 20) && !found; ++i) {
            taken.push_back(aafstore::pool::Allocate(kSize));
            found = std::find(freed.begin(), freed.end(), taken.back()) != freed.end();
        }
        for (void* p : taken) aafstore::pool::Free(p, kSize);
    }).join();
    EXPECT_TRUE(found);
#endif
}

// Chunks whose blocks are all free go back to the system; a chunk with a live block, or with
// free blocks in the list of a thread still running, stays, and its blocks stay usable.
TEST(SmallPool, FreeChunksAreReleasedAndUsedOnesKept) {
#ifdef AAFSTORE_POOL_OFF
    GTEST_SKIP() << "the pool is off in sanitizer builds";
#else
    namespace pool = aafstore::pool;
    constexpr size_t kSize = 48;
    constexpr size_t kBlocks = 4 * 256 * 1024 / kSize; // about four chunks
    (void)pool::ReleaseFreeChunks();

    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(pool::Allocate(kSize)));
        std::memset(blocks.back(), int(i & 0x7F), kSize);
    }
    char* live = blocks[kBlocks / 2];
    for (char* b : blocks)
        if (b != live) pool::Free(b, kSize);
    EXPECT_GE(pool::ReleaseFreeChunks(), 2u * 256 * 1024);
    EXPECT_EQ(live[0], char((kBlocks / 2) & 0x7F));
    EXPECT_EQ(live[kSize - 1], char((kBlocks / 2) & 0x7F));
    pool::Free(live, kSize);

    // Another thread's free blocks keep their chunks while it runs; they are released once it ends.
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::vector<char*> theirs;
    std::thread other([&] {
        for (size_t i = 0; i < kBlocks; ++i) theirs.push_back(static_cast<char*>(pool::Allocate(kSize)));
        for (char* b : theirs) pool::Free(b, kSize);
        std::unique_lock<std::mutex> lock(m);
        stage = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return stage == 2; });
        // The same blocks again, written: their chunks must still be there.
        for (size_t i = 0; i < kBlocks; ++i) std::memset(pool::Allocate(kSize), 1, kSize);
        // (left allocated: this thread's chunks stay until the process ends)
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stage == 1; });
    }
    (void)pool::ReleaseFreeChunks();
    {
        std::lock_guard<std::mutex> lock(m);
        stage = 2;
    }
    cv.notify_all();
    other.join();
    // Blocks freed after use by one thread and another, then all free: released once more.
    std::vector<void*> again;
    for (size_t i = 0; i < kBlocks; ++i) again.push_back(pool::Allocate(kSize));
    std::thread([&] { for (void* p : again) pool::Free(p, kSize); }).join();
    EXPECT_GE(pool::ReleaseFreeChunks(), 256u * 1024);
#endif
}
