// The process's own figures as the system counts them.
#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ResidentMemory, GrowsWithPagesTouched) {
    const std::uint64_t before = os::residentMemoryBytes();
    EXPECT_GT(before, 1u << 20) << "a test program holds more than a megabyte";
    EXPECT_LT(before, 4ull << 30);
    // Every page written is resident: 64 MB more than before, give or take what was freed.
    std::vector<char> pages(64 << 20, 1);
    EXPECT_GT(os::residentMemoryBytes(), before + (48 << 20)) << int(pages.back());
}

} // namespace
