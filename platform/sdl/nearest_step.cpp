#include "platform/sdl/nearest_step.h"

#include <algorithm>
#include <limits>

namespace platform::sdl {

namespace {

constexpr std::int64_t One = 1 << 16;

// The fixed-point position of the first output pixel's centre, as the
// server's transform of the point (1/2, 1/2) rounds it.
std::int64_t Start(std::int64_t step, std::int64_t offset) {
    return offset + ((step * (One / 2) + One / 2) >> 16);
}

// The run from `begin` as long as one offset serves it with this step.
NearestRun LongestRun(std::int64_t step, int begin, int pictureSize, int outputSize) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    int end = begin;
    for (; end < outputSize; ++end) {
        // Sample k wanted: k * One <= start + p * step - 1 < (k + 1) * One.
        const std::int64_t k = CentreSample(pictureSize, outputSize, end);
        const std::int64_t low = std::max(lowest, k * One + 1 - end * step);
        const std::int64_t high = std::min(highest, (k + 1) * One - end * step);
        if (low > high) {
            break;
        }
        lowest = low;
        highest = high;
    }
    // The middle of the range leaves the most room on both sides.
    const std::int64_t start = lowest + (highest - lowest) / 2;
    return NearestRun{begin, end,
                      NearestStep{static_cast<std::int32_t>(step),
                                  static_cast<std::int32_t>(start - Start(step, 0))}};
}

std::vector<NearestRun> RunsWithStep(std::int64_t step, int pictureSize, int outputSize) {
    std::vector<NearestRun> runs;
    for (int begin = 0; begin < outputSize;) {
        runs.push_back(LongestRun(step, begin, pictureSize, outputSize));
        if (runs.back().end == begin) {
            return {};  // not even one position fits: a step far off
        }
        begin = runs.back().end;
    }
    return runs;
}

}  // namespace

int CentreSample(int pictureSize, int outputSize, int position) {
    return static_cast<int>((2 * std::int64_t{position} + 1) * pictureSize /
                            (2 * std::int64_t{outputSize}));
}

int ServerSample(const NearestStep& step, int position) {
    const std::int64_t at = Start(step.step, step.offset) + std::int64_t{position} * step.step - 1;
    return static_cast<int>(at >> 16);
}

std::vector<NearestRun> NearestRuns(int pictureSize, int outputSize) {
    std::vector<NearestRun> best;
    if (pictureSize <= 0 || outputSize <= 0 || pictureSize > (1 << 14)) {
        return best;
    }
    // The rounded ratio and its neighbours; the one with the fewest runs.
    const std::int64_t nearest = (std::int64_t{pictureSize} * One + outputSize / 2) / outputSize;
    for (const std::int64_t delta : {0, 1, -1, 2, -2}) {
        const std::int64_t step = nearest + delta;
        if (step <= 0) {
            continue;
        }
        std::vector<NearestRun> runs = RunsWithStep(step, pictureSize, outputSize);
        if (!runs.empty() && (best.empty() || runs.size() < best.size())) {
            best = std::move(runs);
        }
        if (best.size() == 1) {
            break;
        }
    }
    return best;
}

}  // namespace platform::sdl
