// The small-block pool: the free blocks of a thread that ends are not stranded.
#include "AAFStore/SmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // A new thread has no free blocks of its own: its first one comes from the ended thread's.
    void* again = nullptr;
    std::thread([&] {
        again = aafstore::pool::Allocate(kSize);
        aafstore::pool::Free(again, kSize);
    }).join();
    EXPECT_NE(std::find(freed.begin(), freed.end(), again), freed.end());
#endif
}
