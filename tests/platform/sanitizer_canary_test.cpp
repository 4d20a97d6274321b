/*
 * Proves that the build runs under AddressSanitizer, by expecting its report on a deliberate read
 * of freed memory.
 */
#include <gtest/gtest.h>

namespace {

int ReadFreed() {
    int* p = new int[4]{1, 2, 3, 4};
    volatile int* q = p;
    delete[] p;
    return q[1];
}

TEST(SanitizerCanary, UseAfterFreeIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ReadFreed(), "heap-use-after-free");
}

}  // namespace
