// Formatting and building of call reports.
#include <cstdio>

#include "platform/core/internal.h"

namespace platform {

// Maps each ApiObject to its report name; every non-primary surface reads "backSurface", and None
// or any unlisted value falls through to "null".
const char* ObjectName(ApiObject object) {
    switch (object) {
    case ApiObject::DirectDraw:
        return "directDraw";
    case ApiObject::PrimarySurface:
        return "primarySurface";
    case ApiObject::Surface:
        return "backSurface";
    case ApiObject::Palette:
        return "palette";
    case ApiObject::None:
        break;
    }
    return "null";
}

// The pattern is a fixed 38 characters: two braces, 8 hex digits for Data1, 4 each for Data2 and
// Data3, the first two Data4 bytes as 4 digits, the last six as 12, and four dashes; with the
// terminator that is GuidTextSize, 39.
void FormatGuid(const GUID& g, char (&text)[GuidTextSize]) {
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
}

namespace {

// Appends to a fixed buffer, counting what did not fit, like snprintf.
class Writer {
public:
    // The buffer reads as an empty string even if nothing is ever put; a size of 0 leaves it
    // untouched.
    Writer(char* out, std::size_t size) : out_(out), size_(size) {
        if (size_ > 0) {
            out_[0] = '\0';
        }
    }
    template <typename... Args>
    void Put(const char* format, Args... args) {
        // Once used_ reaches size_, room is 0 and snprintf gets a null buffer, so it writes
        // nothing but still returns the length; used_ therefore keeps counting the full text.
        // Example: size 8 and "primarySurface" make used_ 14 while the buffer holds the first 7
        // characters and a terminator.
        const std::size_t room = used_ < size_ ? size_ - used_ : 0;
        const int n = std::snprintf(room > 0 ? out_ + used_ : nullptr, room, format, args...);
        // A negative result (an encoding error) adds nothing.
        if (n > 0) {
            used_ += static_cast<std::size_t>(n);
        }
    }
    // May exceed the buffer size; a caller compares the two to see that the text was cut.
    std::size_t used() const { return used_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Writes " key=value"; an argument without a value prints "null" whatever its kind.
void PutArg(Writer& w, const ApiArg& arg) {
    w.Put(" %s=", arg.key);
    if (!arg.present) {
        w.Put("null");
        return;
    }
    switch (arg.kind) {
    case ApiArg::Kind::Int:
    case ApiArg::Kind::Handle:
        // Handles print as signed decimal, like plain integers.
        w.Put("%lld", arg.value);
        break;
    case ApiArg::Kind::Hex:
        // Hex values are stored as long long, so they are cast back to unsigned to print their
        // full bit pattern.
        w.Put("0x%llx", static_cast<unsigned long long>(arg.value));
        break;
    case ApiArg::Kind::Text:
        w.Put("\"%s\"", arg.text);
        break;
    case ApiArg::Kind::Rect:
        w.Put("(%ld,%ld,%ld,%ld)", static_cast<long>(arg.rect.left),
              static_cast<long>(arg.rect.top), static_cast<long>(arg.rect.right),
              static_cast<long>(arg.rect.bottom));
        break;
    case ApiArg::Kind::Guid: {
        char text[GuidTextSize];
        FormatGuid(arg.guid, text);
        w.Put("%s", text);
        break;
    }
    case ApiArg::Kind::Object:
        // For Object arguments value holds the ApiObject, turned back into its report name.
        w.Put("%s", ObjectName(static_cast<ApiObject>(arg.value)));
        break;
    }
}

}  // namespace

std::size_t ApiCall::Format(char* out, std::size_t size) const {
    Writer w(out, size);
    w.Put("%s", name);
    // The object is left out for plain functions, and the device whenever it is negative.
    if (object != ApiObject::None) {
        w.Put(" %s", ObjectName(object));
    }
    if (device >= 0) {
        w.Put(" device=%d", device);
    }
    for (int i = 0; i < argCount; ++i) {
        PutArg(w, args[i]);
    }
    // The needed length, not what fit, so a result of size or more means the text was cut.
    return w.used();
}

CallReport::CallReport(const char* name, ApiObject object, int device) {
    call_.name = name;
    call_.object = object;
    call_.device = device;
}

// When all MaxArgs slots are used, further arguments overwrite the last slot and argCount stays at
// MaxArgs.
ApiArg& CallReport::Add(const char* key, ApiArg::Kind kind) {
    // Every report names its arguments statically, far below the limit.
    ApiArg& arg =
        call_.args[call_.argCount < ApiCall::MaxArgs ? call_.argCount++ : ApiCall::MaxArgs - 1];
    arg.key = key;
    arg.kind = kind;
    return arg;
}

CallReport& CallReport::Int(const char* key, long long value) {
    Add(key, ApiArg::Kind::Int).value = value;
    return *this;
}

CallReport& CallReport::Hex(const char* key, unsigned long long value) {
    Add(key, ApiArg::Kind::Hex).value = static_cast<long long>(value);
    return *this;
}

// The pointer's bits go through intptr_t, so a handle prints as a number.
CallReport& CallReport::Handle(const char* key, const void* handle) {
    Add(key, ApiArg::Kind::Handle).value =
        static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
    return *this;
}

// A null text is kept as absent and prints as null rather than being passed to %s.
CallReport& CallReport::Text(const char* key, const char* text) {
    ApiArg& arg = Add(key, ApiArg::Kind::Text);
    arg.text = text;
    arg.present = text != nullptr;
    return *this;
}

// The rectangle is copied, so the report does not depend on the caller's RECT afterwards; a null
// pointer is recorded as absent.
CallReport& CallReport::Rect(const char* key, const RECT* rect) {
    ApiArg& arg = Add(key, ApiArg::Kind::Rect);
    arg.present = rect != nullptr;
    if (rect != nullptr) {
        arg.rect = *rect;
    }
    return *this;
}

CallReport& CallReport::Guid(const char* key, const GUID* guid) {
    ApiArg& arg = Add(key, ApiArg::Kind::Guid);
    arg.present = guid != nullptr;
    if (guid != nullptr) {
        arg.guid = *guid;
    }
    return *this;
}

CallReport& CallReport::Object(const char* key, ApiObject object) {
    Add(key, ApiArg::Kind::Object).value = static_cast<long long>(object);
    return *this;
}

// Reports a window message as four arguments; lParam is signed, so it is cast to unsigned and a
// negative value prints as its full two's-complement hex.
CallReport& CallReport::Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Handle("hwnd", window)
        .Hex("message", message)
        .Hex("wParam", wParam)
        .Hex("lParam", static_cast<unsigned long long>(lParam));
}

}  // namespace platform
