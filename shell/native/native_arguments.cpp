/*
 * Separates glorp's own options from the screen-saver arguments: --help, --version and --picture
 * are taken out, and everything else, including all that follows "--", is kept in order in rest. A
 * --picture without a file becomes a problem message rather than an error.
 */
#include "shell/native/native_arguments.h"

#include <string_view>

const char NativeUsage[] =
    "Usage: glorp [--picture FILE] [/s | /c | /p]\n"
    "A full-screen screen saver: every monitor shows a 256-colour picture warped\n"
    "and shaded as a relief. Any key press or mouse movement ends it.\n"
    "\n"
    "  --picture FILE  shows FILE instead of the built-in picture: a picture made\n"
    "                  by glorp-picture, or an image (PNG, JPEG, GIF, BMP, WebP,\n"
    "                  TIFF) converted at start-up by glorp-picture and\n"
    "                  remembered in ~/.cache/glorp; if it cannot be used, glorp\n"
    "                  says why and shows the built-in picture\n"
    "  /s              runs it (so does no argument, or any other)\n"
    "  /c, /p          end at once: there is no settings dialog and no preview\n"
    "  --help          shows this text\n"
    "  --version       shows the version\n"
    "  --              ends glorp's own options: the rest goes to the screen saver\n"
    "\n"
    "With XSCREENSAVER_WINDOW set to a window id, glorp draws in that window.\n";

NativeArguments SplitNativeArguments(int argc, const char* const* argv) {
    constexpr std::string_view PictureOption = "--picture";
    NativeArguments arguments;
    bool optionsEnded = false;
    // A later --picture replaces an earlier one.
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded) {
            arguments.rest.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else if (argument == PictureOption && i + 1 < argc) {
            arguments.picture = argv[++i];
        } else if (argument == PictureOption || argument == "--picture=") {
            arguments.problems.push_back("--picture needs a file");
        } else if (argument.starts_with("--picture=")) {
            // Skips the option and its "=": "--picture=a.png" gives "a.png".
            arguments.picture = argument.substr(PictureOption.size() + 1);
        } else {
            // Anything unknown, /s, /c and /p among them, goes to the screen saver unchanged.
            arguments.rest.emplace_back(argument);
        }
    }
    return arguments;
}
