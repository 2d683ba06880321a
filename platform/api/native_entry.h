// How a native program's own main() starts the program written for Windows.
// A Windows program's runtime hands WinMain the command line after the
// program name; natively the program's main() takes its own options off
// and hands the rest over here.
#pragma once

#include <string>
#include <vector>

// Joins the arguments by single spaces into a writable command line, as a
// Windows runtime would (empty arguments included), calls WinMain with the
// program's module handle and SW_SHOWDEFAULT, and returns its result, which
// becomes the exit status.
int EnterWinMain(const std::vector<std::string>& arguments);
