/*
 * Joins every argument by single spaces into one writable command line and returns what WinMain
 * makes of it.
 */
#include <string>
#include <vector>

#include "platform/api/native_entry.h"
#include "platform/win32.h"

int EnterWinMain(const std::vector<std::string>& arguments) {
    std::string commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        commandLine += i == 0 ? "" : " ";
        commandLine += arguments[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
