/*
 * Applies the process caps from conversion_limits.h through setrlimit: processor time always, and
 * address space only when the build has no address sanitizer.
 */
#include "convert/conversion_limits.h"

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool CapAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool CapAddressSpace = false;
#else
constexpr bool CapAddressSpace = true;
#endif
#else
constexpr bool CapAddressSpace = true;
#endif

// Lowers the limit only: a cap already tighter stays.
void Cap(int resource, rlim_t value) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0) {
        return;
    }
    // An unlimited hard maximum never lowers value; a finite one below value becomes the cap,
    // since an unprivileged process cannot raise it. A failing setrlimit is ignored.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value) {
        value = limit.rlim_max;
    }
    limit.rlim_cur = value;
    limit.rlim_max = value;
    setrlimit(resource, &limit);
}

}  // namespace

void LimitConversionProcess() {
    if (CapAddressSpace) {
        Cap(RLIMIT_AS, ProcessAddressSpaceBytes);
    }
    Cap(RLIMIT_CPU, ProcessCpuSeconds);
}
