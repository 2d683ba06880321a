// The X server scales with 16.16 fixed-point arithmetic: output position p
// of a composite (counted from the fitted rectangle's edge) samples picture
// position (start + p * step - 1) >> 16, where start is the transform's
// offset plus the step applied, rounded, to the centre of the first output
// pixel. Our own scaler shows at each output position the picture pixel
// under its centre; for the common monitor sizes one step and offset
// reproduce that at every position, and for any size a few runs of
// positions, each with its own offset, do. The server's scaling is then
// pixel for pixel the same as our scaler's.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::sdl {

struct NearestStep {
    std::int32_t step = 0;    // picture pixels per output pixel, 16.16
    std::int32_t offset = 0;  // added before sampling, 16.16
};

// Output positions [begin, end) and the step that samples them.
struct NearestRun {
    int begin = 0;
    int end = 0;
    NearestStep step;
};

// The fewest runs (sharing one step) under which every one of outputSize
// positions samples the picture position under its centre. Allocates.
std::vector<NearestRun> NearestRuns(int pictureSize, int outputSize);

// The picture position that the server samples for output position p.
int ServerSample(const NearestStep& step, int position);

// The picture position under the centre of output position p.
int CentreSample(int pictureSize, int outputSize, int position);

}  // namespace platform::sdl
