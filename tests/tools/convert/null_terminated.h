// The argument and environment lists that posix_spawn takes, pointing into
// strings the caller keeps alive for the call.
#pragma once

#include <string>
#include <vector>

namespace converttest {

inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace converttest
