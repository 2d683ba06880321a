// A program with the native entry: prints what WinMain was given, and the
// picture resource it would show (its size and a checksum), so the test can
// compare them with the command line and the picture it started it with.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"

namespace {

unsigned long long Checksum(const unsigned char* bytes, DWORD size) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (DWORD i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3;
    }
    return hash;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    commandLine[0] = commandLine[0];  // writable
    HRSRC picture = FindResourceA(nullptr, MAKEINTRESOURCEA(106), RT_RCDATA);
    const DWORD size = picture != nullptr ? SizeofResource(nullptr, picture) : 0;
    const auto* bytes =
        picture != nullptr
            ? static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, picture)))
            : nullptr;
    std::printf("instance=%s previous=%s show=%d line=[%s] picture=%lu:%016llx\n",
                instance == GetModuleHandleA(nullptr) && instance != nullptr ? "module" : "other",
                previous == nullptr ? "null" : "set", showCommand, commandLine,
                static_cast<unsigned long>(size), bytes != nullptr ? Checksum(bytes, size) : 0ULL);
    return std::strlen(commandLine) == 0 ? 5 : 0;
}
