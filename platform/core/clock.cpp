// The multimedia clock: the backend's milliseconds.
#include "platform/core/internal.h"

using platform::CallReport;

DWORD timeGetTime() {
    if (const auto result = CallReport("timeGetTime").InterceptAs<DWORD>()) {
        return *result;
    }
    return platform::ActiveBackend().Milliseconds();
}
