#include "tools/common/temporary_files.h"

#include <unistd.h>

#include <cstring>

// The list is read by the signal handler, so it is plain memory: linked
// nodes with a copy of their path, changed only while the signals are held
// off.
struct ListedTemporaryFile {
    ListedTemporaryFile* next = nullptr;
    ListedTemporaryFile* previous = nullptr;
    char* path = nullptr;
};

namespace {

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

ListedTemporaryFile* listed = nullptr;
void (*alsoRemove)() = nullptr;

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : CleanupSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void RemoveListedAndEnd(int signal) {
    for (ListedTemporaryFile* file = listed; file != nullptr; file = file->next) {
        unlink(file->path);
    }
    if (alsoRemove != nullptr) {
        alsoRemove();
    }
    // End by the same signal: back to its default action, let it through
    // (a handler runs with it blocked) and raise it again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    for (int signal : CleanupSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction cleanup {};
        cleanup.sa_handler = RemoveListedAndEnd;
        // While one signal cleans up, the others wait.
        cleanup.sa_mask = CleanupSignalSet();
        sigaction(signal, &cleanup, nullptr);
    }
}

void AlsoRemoveOnSignals(void (*remove)()) {
    alsoRemove = remove;
}

SignalsHeldOff::SignalsHeldOff() {
    sigset_t set = CleanupSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeldOff::~SignalsHeldOff() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

ListedTemporaryFile* ListTemporaryFile(const std::string& path) {
    auto* file = new ListedTemporaryFile;
    file->path = new char[path.size() + 1];
    std::memcpy(file->path, path.c_str(), path.size() + 1);
    file->next = listed;
    if (listed != nullptr) {
        listed->previous = file;
    }
    listed = file;
    return file;
}

void UnlistTemporaryFile(ListedTemporaryFile* file) {
    if (file->previous != nullptr) {
        file->previous->next = file->next;
    } else {
        listed = file->next;
    }
    if (file->next != nullptr) {
        file->next->previous = file->previous;
    }
    delete[] file->path;
    delete file;
}
