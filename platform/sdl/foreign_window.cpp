#include "platform/sdl/foreign_window.h"

#include <charconv>
#include <cstring>

namespace platform::sdl {

std::optional<unsigned long> ParseWindowId(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const char* first = text;
    const char* last = text + std::strlen(text);
    int base = 10;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
    }
    unsigned long id = 0;
    // from_chars takes no sign and no prefix of its own, so "-1", "+1" and
    // "0x0x1" are refused.
    const auto [end, error] = std::from_chars(first, last, id, base);
    if (first == last || error != std::errc{} || end != last || id == 0) {
        return std::nullopt;
    }
    return id;
}

}  // namespace platform::sdl
