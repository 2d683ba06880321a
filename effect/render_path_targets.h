// Which of the renderer's vector paths the compiler's target can build.
// effect/CMakeLists.txt asks this header too, so the build compiles exactly
// the path files that the table of paths names.
#pragma once

// SSE2: every x86-64 processor has it, and so does WebAssembly built with
// -msse2 -msimd128, where the SSE2 intrinsics become wasm SIMD.
#if defined(__SSE2__)
#define GLORP_SSE2_PATH 1
#else
#define GLORP_SSE2_PATH 0
#endif

// AVX2 and AVX-512: x86 alone. Their functions carry target attributes of
// their own, so any x86 compiler builds them, and they run only where the
// processor reports the extensions.
#if GLORP_SSE2_PATH && (defined(__x86_64__) || defined(__i386__))
#define GLORP_AVX_PATHS 1
#else
#define GLORP_AVX_PATHS 0
#endif
