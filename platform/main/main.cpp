// The process entry of native programs. The C runtime of a Windows program
// hands WinMain the command line after the program name; here the arguments
// after the program name, less the native program's own options, are joined
// by single spaces into a writable string, and WinMain's result becomes the
// exit status.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/api/native_entry.h"
#include "platform/main/native_arguments.h"
#include "platform/win32.h"

namespace {

// A screen saver shows something: what is wrong is said on one line, and
// the program runs on with its own picture.
void SayProblem(const std::string& problem) {
    std::string line = problem;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    std::fprintf(stderr, "%s: %s; showing the built-in picture\n", program_invocation_short_name,
                 line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    NativeArguments arguments = SplitNativeArguments(argc - 1, argv + 1);
    if (arguments.help) {
        std::fputs(NativeUsage, stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("%s %s\n", program_invocation_short_name, GLORP_VERSION);
        return 0;
    }
    for (const std::string& problem : arguments.problems) {
        SayProblem(problem);
    }
    std::string error;
    if (!arguments.picture.empty() && !UsePictureFile(arguments.picture.c_str(), error)) {
        SayProblem(error);
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, arguments.commandLine.data(),
                   SW_SHOWDEFAULT);
}
