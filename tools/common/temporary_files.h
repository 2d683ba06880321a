// Temporary files that an interrupted run must not leave behind. SIGINT,
// SIGTERM and SIGHUP remove every listed file, then end the program by the
// same signal, so a shell sees the usual 128 + signal status.
#pragma once

#include <csignal>
#include <string>

// Installs the handlers; a signal the program was started with ignored (as
// under nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();

// Has the signal handler also call remove, which must be safe in a signal
// handler: for files that a library makes and keeps a list of itself.
void AlsoRemoveOnSignals(void (*remove)());

// Holds the three signals off while in scope, so that a file is never
// created, renamed or removed without the list knowing.
class SignalsHeldOff {
public:
    SignalsHeldOff();
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;
    ~SignalsHeldOff();

private:
    sigset_t previous_;
};

struct ListedTemporaryFile;

// Both only while the signals are held off.
ListedTemporaryFile* ListTemporaryFile(const std::string& path);
void UnlistTemporaryFile(ListedTemporaryFile* file);
