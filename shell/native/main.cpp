// glorp's process entry on Linux: its own options (--help, --version,
// --picture FILE) are taken here, and the rest is handed to WinMain as the
// screen-saver command line.
#include <cstdio>
#include <string>

#include "platform/api/native_entry.h"
#include "platform/message/one_line.h"
#include "shell/native/native_arguments.h"
#include "shell/native/picture_option.h"

namespace {

// A screen saver shows something: what is wrong is said on one line, and
// the program runs on with its own picture.
void SayProblem(const std::string& problem) {
    SayLine("%s; showing the built-in picture", problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const NativeArguments arguments = SplitNativeArguments(argc - 1, argv + 1);
    if (arguments.help) {
        std::fputs(NativeUsage, stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("%s %s\n", ProgramName(), GLORP_VERSION);
        return 0;
    }
    for (const std::string& problem : arguments.problems) {
        SayProblem(problem);
    }
    std::string error;
    if (!arguments.picture.empty() && !UsePictureFile(arguments.picture, error)) {
        SayProblem(error);
    }
    return EnterWinMain(arguments.rest);
}
