// Native programs carry the picture the build was given (GLORP_PICTURE),
// unchanged, as resource 106.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/api/linked_resources.h"

namespace {

// 10 leading bytes, 768 palette bytes and the 256 by 256 texture, the same sum as PictureBytes in
// the baseline.
constexpr std::size_t BlockBytes = 66314;

TEST(Picture, NativeProgramsCarryItAsResource106) {
    std::ifstream in(GLORP_PICTURE_FILE, std::ios::binary);
    // When the file cannot be opened the vector stays empty, so the size assertion below fails.
    const std::vector<std::uint8_t> block(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(LinkedResourceCount, 1u);
    const LinkedResource& resource = LinkedResources[0];
    EXPECT_EQ(resource.type, 10u);  // RT_RCDATA
    EXPECT_EQ(resource.id, 106u);
    ASSERT_EQ(resource.size, BlockBytes);
    ASSERT_EQ(block.size(), BlockBytes);
    // Sizes are asserted first, so the comparison stays within resource.data.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), resource.data));
}

}  // namespace
