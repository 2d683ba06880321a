// The native program's own options, taken off the command line before the
// rest goes to WinMain as the screen-saver command line.
#pragma once

#include <string>
#include <vector>

struct NativeArguments {
    bool help = false;
    bool version = false;
    std::string picture;  // empty: the program's own picture
    // The arguments that are not the native program's own, in order: what
    // WinMain receives as its command line.
    std::vector<std::string> rest;
    // One line for each option that is wrong, such as a --picture without a
    // file; the run goes on without it.
    std::vector<std::string> problems;
};

// Reads the arguments after the program name. --help, --version and
// --picture FILE (or --picture=FILE) are the native program's, up to a
// "--" that ends them; everything else, screen-saver tokens, options that screen-saver hosts pass
// such as
// --window-id ID or -root, and options unknown here, is left to WinMain.
NativeArguments SplitNativeArguments(int argc, const char* const* argv);

extern const char NativeUsage[];
