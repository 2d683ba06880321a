#include "convert/sampled_region.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "effect/effect.h"

namespace {

using Histogram = std::array<std::size_t, 256>;

// The first and last values whose running share of the samples passes the
// rare share from either end.
void CentralRange(const Histogram& counts, int& first, int& last) {
    std::size_t total = 0;
    for (std::size_t count : counts) {
        total += count;
    }
    const auto rare = static_cast<std::size_t>(static_cast<double>(total) * RareSampleShare);
    std::size_t seen = 0;
    first = 0;
    while (seen + counts[first] <= rare) {
        seen += counts[first++];
    }
    seen = 0;
    last = 255;
    while (seen + counts[last] <= rare) {
        seen += counts[last--];
    }
}

}  // namespace

SampledRegion FindSampledRegion() {
    BuildTexCoordMaps();
    Histogram rows{};
    Histogram columns{};
    // Every scroll reads each base row once, so one copy of the row map
    // counts every frame's samples.
    for (std::size_t p = 0; p < FrameBytes; ++p) {
        ++rows[TexRowMap[p]];
        ++columns[TexColMap[p]];
    }
    SampledRegion region;
    CentralRange(rows, region.top, region.bottom);
    CentralRange(columns, region.left, region.right);
    return region;
}
