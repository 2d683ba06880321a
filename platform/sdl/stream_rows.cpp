/*
 * Copies rows with non-temporal SSE2 stores where the compiler targets SSE2, and with memcpy
 * otherwise. Streamed stores are weakly ordered, so FinishStreams must follow the last row before
 * the buffer is handed on.
 */
#include "platform/sdl/stream_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::sdl {

#if defined(__SSE2__)

void StreamRow(void* to, const void* from, std::size_t bytes) {
    auto* out = static_cast<std::uint8_t*>(to);
    const auto* in = static_cast<const std::uint8_t*>(from);
    // Up to the first 16-byte boundary of the destination, plainly.
    const std::size_t head =
        std::min<std::size_t>(bytes, (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16);
    std::memcpy(out, in, head);
    out += head;
    in += head;
    bytes -= head;
    for (; bytes >= 64; bytes -= 64, out += 64, in += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 48), d);
    }
    for (; bytes >= 16; bytes -= 16, out += 16, in += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    }
    // Fewer than 16 bytes remain.
    std::memcpy(out, in, bytes);
}

void FinishStreams() {
    _mm_sfence();
}

#else

void StreamRow(void* to, const void* from, std::size_t bytes) {
    std::memcpy(to, from, bytes);
}

void FinishStreams() {}

#endif

}  // namespace platform::sdl
