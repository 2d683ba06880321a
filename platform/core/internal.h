// Shared by the parts of the core.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/core/backend.h"

namespace platform {

// Builds the report of one platform call and hands it to the backend.
class CallReport {
public:
    explicit CallReport(const char* name, ApiObject object = ApiObject::None, int device = -1);

    CallReport& Int(const char* key, long long value);
    CallReport& Hex(const char* key, unsigned long long value);
    CallReport& Handle(const char* key, const void* handle);
    CallReport& Text(const char* key, const char* text);
    CallReport& Rect(const char* key, const RECT* rect);
    CallReport& Guid(const char* key, const GUID* guid);
    CallReport& Object(const char* key, ApiObject object);
    // The four arguments of a call that carries a window message.
    CallReport& Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Reports the call; the backend's override of its result, if any.
    std::optional<long long> Intercept() const { return ActiveBackend().Intercept(call_); }

    // Reports the call; the backend's override as the call's own result
    // type (a handle or pointer travels as its integer value), if any. Every
    // entry point begins:
    //     if (const auto result = report.InterceptAs<HRESULT>()) {
    //         return *result;
    //     }
    template <typename Result>
    std::optional<Result> InterceptAs() const {
        const std::optional<long long> value = Intercept();
        if (!value) {
            return std::nullopt;
        }
        if constexpr (std::is_pointer_v<Result>) {
            return reinterpret_cast<Result>(static_cast<std::intptr_t>(*value));
        } else {
            return static_cast<Result>(*value);
        }
    }

private:
    ApiArg& Add(const char* key, ApiArg::Kind kind);
    ApiCall call_;
};

// Windows, for DirectDraw's checks of its cooperative window.
bool IsLiveWindow(HWND window);

// Each part forgets its state, as at process start (see ResetPlatformState).
void ResetWindows();
void ResetMessageQueue();
void ResetDirectDraw();

}  // namespace platform
