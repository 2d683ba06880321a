// Rows written to a frame buffer that this program will not read back: the
// stores go around the cache where the processor allows, so a large frame
// does not push the tables of the next one out of it.
#pragma once

#include <cstddef>

namespace platform::sdl {

// Copies `bytes` bytes from `from` (a row in the cache) to `to`.
void StreamRow(void* to, const void* from, std::size_t bytes);

// Orders the streamed stores before whatever follows (handing the frame
// buffer to the display).
void FinishStreams();

}  // namespace platform::sdl
