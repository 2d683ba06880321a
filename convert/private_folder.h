// A temporary folder of the converting process's own, for whatever the
// image library writes while it works. Each is named with the pid of the
// process that made it, so one left by a process killed outright (nothing
// can clean up after SIGKILL) is recognised and removed by the next one.
#pragma once

#include <string>

// Makes $TMPDIR/glorp-picture-PID-XXXXXX (or under /tmp), readable by its
// owner only, after removing the folders of that name whose process is
// gone. On failure returns "" with a one-line reason.
std::string MakePrivateFolder(std::string& error);
