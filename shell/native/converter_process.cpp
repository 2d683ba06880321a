/*
 * Runs the converter as a child process and turns its outcome into a checked picture or a one-line
 * reason. ConvertInOwnProcess finds the converter beside the running executable and makes a
 * private folder; PlanChild builds every string the child needs before Convert forks. The child's
 * standard error comes back through a pipe that Watch reads until the child ends, an ending signal
 * arrives or the deadline passes. The ending signals stay blocked and are read from a signalfd
 * during the run, and one that arrived is raised again only after the folder is removed.
 */
#include "shell/native/converter_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "convert/conversion_limits.h"
#include "convert/image_input.h"
#include "convert/private_folder.h"
#include "effect/effect.h"

namespace {

namespace fs = std::filesystem;

// Checked before each append of up to 512 bytes, so at most 4607 bytes are kept.
constexpr std::size_t MostMessageBytes = 4096;

// On failure the empty path makes the caller report the converter as not installed.
std::string ConverterPath() {
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : (self.parent_path() / ConverterName).string();
}

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Everything the child needs is made before fork: after it, the child
// only calls what is safe there.
struct ChildPlan {
    std::string tool;
    std::string image;
    std::string output;
    std::vector<std::string> environment;
    // Points into image, output and the two static names below, ending with the null pointer
    // execve needs; envp points into environment the same way.
    std::vector<char*> argv;
    std::vector<char*> envp;
};

ChildPlan PlanChild(const std::string& tool, const std::string& image, const std::string& folder) {
    ChildPlan plan{tool, image, folder + "/picture.rix", {}, {}, {}};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        // Inherited TMPDIR and MAGICK_ variables are dropped, so the two set below are the only
        // ones of those names the child sees.
        if (!entry.starts_with("TMPDIR=") && !entry.starts_with("MAGICK_")) {
            plan.environment.emplace_back(entry);
        }
    }
    // The image library's temporary files, if any, land in the private folder.
    plan.environment.push_back("TMPDIR=" + folder);
    plan.environment.push_back("MAGICK_TEMPORARY_PATH=" + folder);
    for (std::string& variable : plan.environment) {
        plan.envp.push_back(variable.data());
    }
    plan.envp.push_back(nullptr);
    // Static, because argv needs non-const char* and these must outlive the plan.
    static char name[] = "glorp-picture";
    static char ending[] = "--";
    plan.argv = {name, ending, plan.image.data(), plan.output.data(), nullptr};
    return plan;
}

[[noreturn]] void RunChild(const ChildPlan& plan, pid_t parent, int messages,
                           const sigset_t& mask) {
    // Killed with its parent, whatever ends the parent; if the parent has
    // already gone, nobody waits for the picture.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl was called would never send the signal, so the child checks
    // and ends at once.
    if (getppid() != parent) {
        _exit(127);
    }
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    // dup2's copy does not keep O_CLOEXEC, so the pipe survives execve as standard error while the
    // original write end is closed by it.
    dup2(messages, STDERR_FILENO);
    // The mask from before the run, so the converter does not inherit the blocked ending signals.
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    LimitConversionProcess();
    execve(plan.tool.c_str(), plan.argv.data(), plan.envp.data());
    // execve returns only on failure; 127 is the status Outcome reads as "cannot run".
    _exit(127);
}

// Exited also stands for a failed poll and a failed fork; only the other two endings get the child
// killed.
enum class Ending { Exited, Interrupted, TooLong };

// Collects the child's messages until it closes them (it ends), an ending
// signal arrives, or the time is up.
Ending Watch(int messages, int signals, std::string& said, int& signal) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(ConversionWaitSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return Ending::TooLong;
        }
        pollfd watched[] = {{messages, POLLIN, 0}, {signals, POLLIN, 0}};
        // EINTR just goes round again; any other poll failure stops watching, and the caller then
        // waits for the child without killing it.
        if (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return Ending::Exited;
        }
        // The signal is looked at first, so one that arrives together with messages ends the watch
        // at once.
        if (watched[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signals, &info, sizeof info) == sizeof info) {
                signal = static_cast<int>(info.ssi_signo);
                return Ending::Interrupted;
            }
        }
        // POLLHUP counts too: once the child's end is closed, read returns 0 and the watch ends.
        if (watched[0].revents & (POLLIN | POLLHUP)) {
            char chunk[512];
            const ssize_t got = read(messages, chunk, sizeof chunk);
            if (got <= 0) {
                return Ending::Exited;
            }
            // The pipe is read even past the cap, so the child never blocks on a full pipe.
            if (said.size() < MostMessageBytes) {
                said.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
}

// The converter's own one-line reason, less its name.
std::string ReasonFrom(std::string said) {
    // Keeps the first line only; "glorp-picture: not an image\nmore" gives "not an image", and an
    // empty said gives an empty reason.
    said = said.substr(0, said.find('\n'));
    const std::string prefix = std::string(ConverterName) + ": ";
    return said.starts_with(prefix) ? said.substr(prefix.size()) : said;
}

std::string Outcome(int status, const std::string& said) {
    // RunChild's own failures exit with 127, and so does a converter that exits with it itself.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        return "cannot run " + std::string(ConverterName);
    }
    if (WIFEXITED(status)) {
        return ReasonFrom(said);
    }
    const int signal = WTERMSIG(status);
    // SIGXCPU is what the kernel sends when a process passes its processor-time limit.
    if (signal == SIGXCPU) {
        return "the conversion took more than " + std::to_string(ProcessCpuSeconds) +
               " s of processor time";
    }
    return std::string(ConverterName) + " ended by signal " + std::to_string(signal) + " (" +
           strsignal(signal) + ")";
}

// Runs the converter and waits for it; the folder is the caller's to remove.
// interruption is the ending signal that arrived meanwhile, or 0.
bool Convert(const ChildPlan& plan, std::vector<std::uint8_t>& picture, std::string& error,
             int& interruption) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const sigset_t ending = EndingSignals();
    sigset_t previous;
    // Blocked before the signalfd is made and before the fork, so a signal during the run is
    // queued for Watch instead of ending glorp with the child and folder left behind.
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const int signals = signalfd(-1, &ending, SFD_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        RunChild(plan, parent, pipeEnds[1], previous);
    }
    // With the parent's write end closed, the pipe reports end of file once the child's copies are
    // gone.
    close(pipeEnds[1]);
    std::string said;
    const Ending how = child < 0 ? Ending::Exited : Watch(pipeEnds[0], signals, said, interruption);
    // On interruption or deadline the child is killed, so the waitpid below returns promptly.
    if (child > 0 && how != Ending::Exited) {
        kill(child, SIGKILL);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    close(pipeEnds[0]);
    close(signals);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // Checked before waited, so an interrupted run always reports "interrupted".
    if (how == Ending::Interrupted) {
        error = "interrupted";
        return false;
    }
    if (!waited) {
        error = std::strerror(child < 0 ? errno : ECHILD);
        return false;
    }
    // A child killed for the deadline has a status of no use, so it is not looked at.
    if (how == Ending::TooLong) {
        error = "the conversion took more than " + std::to_string(ConversionWaitSeconds) + " s";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = Outcome(status, said);
        return false;
    }
    if (!ReadImageFile(plan.output, picture, error)) {
        return false;
    }
    // A null result means the picture is fine; otherwise the phrase completes "made a picture that
    // ...".
    if (const char* problem = PictureProblem(picture.data(), picture.size())) {
        error = std::string(ConverterName) + " made a picture that " + problem;
        return false;
    }
    return true;
}

}  // namespace

bool ConvertInOwnProcess(const std::string& path, std::vector<std::uint8_t>& picture,
                         std::string& error) {
    const std::string tool = ConverterPath();
    if (tool.empty() || access(tool.c_str(), X_OK) != 0) {
        error = "cannot convert '" + path + "': " + ConverterName +
                " is not installed beside glorp (Debian package glorp-picture)";
        return false;
    }
    const std::string folder = MakePrivateFolder(error);
    if (folder.empty()) {
        error = "cannot convert '" + path + "': " + error;
        return false;
    }
    int interruption = 0;
    // The folder is removed below whatever the conversion's outcome.
    const bool converted = Convert(PlanChild(tool, path, folder), picture, error, interruption);
    std::error_code failed;
    fs::remove_all(folder, failed);
    // Raised only after the folder is removed, with the earlier signal mask already back in place.
    if (interruption != 0) {
        // The signal that came during the conversion takes its course now
        // that nothing is left behind: it ends glorp, unless it is ignored.
        raise(interruption);
    }
    // Every other reason gets the file named in front: "interrupted" becomes "cannot convert
    // 'x.png': interrupted".
    if (!converted && !error.starts_with("cannot convert")) {
        error = "cannot convert '" + path + "': " + error;
    }
    return converted;
}
