// The table of the renderer's paths, fastest first. A path is a file of its
// own that defines its rows and says whether the processor runs them, their
// declaration in renderer_paths.h, and one row here; tools, tests and
// benchmarks enumerate the paths from this table.
#include "effect/renderer_paths.h"

namespace {

bool RunsEverywhere() {
    return true;
}

constexpr RenderPath Paths[] = {
#if GLORP_AVX_PATHS
    {"avx512", Avx512Runs, &Avx512Rows},
    {"avx2", Avx2Runs, &Avx2Rows},
#endif
#if GLORP_SSE2_PATH
    {"sse2", Sse2Runs, &Sse2Rows},
#endif
    // Last: a frame falls back to it when the vector paths cannot be exact.
    {"tables", RunsEverywhere, &TablesRows},
};

}  // namespace

std::span<const RenderPath> RenderPaths() {
    return Paths;
}

const RenderPath& TablesPath() {
    return RenderPaths().back();
}
