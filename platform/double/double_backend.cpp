// The test double: a Backend that plays a script and records every call.
//
// Nothing here allocates per call unless logging is on: counters live in the
// script's rules and events, ready input waits in a fixed ring, and shown
// frames are copied into buffers sized once per device.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/core.h"
#include "platform/double/test_double.h"

namespace testdouble {

namespace {

// Bounds the per-device arrays (loss flags, shown frames, pixel buffers). OpenDevice refuses any
// device number at or above it with NoRoom. Show, SurfacesLost, Restore tracking and LoseSurfaces
// events ignore numbers outside 0..15.
constexpr int MaxDevices = 16;
// Size of the ring of ready input. Once 256 events are waiting, Ready drops any further ones until
// PollInput takes some.
constexpr int ReadyCapacity = 256;

// An empty object and AnyDevice act as wildcards. The name must always be equal, and the object is
// compared through platform::ObjectName of the call's object.
bool Matches(const Call& pattern, const platform::ApiCall& call) {
    return pattern.name() == call.name &&
           (pattern.device() == AnyDevice || pattern.device() == call.device) &&
           (pattern.object().empty() || pattern.object() == platform::ObjectName(call.object));
}

// Log lines travel to the parent one per line; a newline inside one is
// written as "\n".
void WriteAll(int fd, const char* data, std::size_t size) {
    // A write may take fewer bytes than asked, so the loop advances by what it took. EINTR retries
    // the write. Any other failure, or a zero-byte write, drops the rest of the data without
    // reporting it.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Counts matching calls per rule, so each rule's Nth and times are measured against its own
// matches, not against all calls.
struct RuleState {
    Script::Rule rule;
    int seen = 0;
};

// `seen` counts matching calls only while the event is unfired. `fired` makes every event take
// effect at most once.
struct EventState {
    Script::Event event;
    int seen = 0;
    bool fired = false;
};

class DoubleBackend final : public platform::Backend {
public:
    // Resets every counter, the ready ring, the clock, loss flags, shown frames and the log, so a
    // second Install in the same process starts from nothing.
    void Install(const Script& script) {
        const Script::Data& data = script.data();
        data_ = data;
        rules_.clear();
        for (const Script::Rule& rule : data.rules) {
            rules_.push_back(RuleState{rule});
        }
        events_.clear();
        for (const Script::Event& event : data.events) {
            events_.push_back(EventState{event});
        }
        readyHead_ = 0;
        readyCount_ = 0;
        clock_ = data.clockStart;
        verticalBlanks_ = 0;
        messageBoxes_ = 0;
        lost_.fill(false);
        for (int i = 0; i < MaxDevices; ++i) {
            shown_[i] = ShownFrame{};
            shownPixels_[i].clear();
        }
        log_.clear();
        logging_ = data.logging;
        // Start events fire last, after the clock and ring are reset. So a SetClock at Start
        // overrides clockStart, and Start input is queued in script order ahead of any triggered
        // input.
        for (EventState& state : events_) {
            if (state.event.when.atStart()) {
                Fire(state);
            }
        }
    }

    void SetOutput(int fd) { output_ = fd; }
    void SetLogging(bool on) { logging_ = on; }
    const std::vector<std::string>& log() const { return log_; }
    // An out-of-range device gets a shared, never-written empty frame instead of an out-of-bounds
    // index.
    const ShownFrame& Shown(int device) const {
        static const ShownFrame none;
        return device >= 0 && device < MaxDevices ? shown_[device] : none;
    }

    void Note(std::string_view line) { Record(std::string(line)); }

    // Ends the scenario: in a child, reports the end and exits; in the
    // calling process, throws.
    [[noreturn]] void End(Ending ending, int exitCode) {
        // A negative output_ means no pipe was set (Install without RunScenario), so the end
        // reaches the caller as an exception. A child writes "#end <ending> <live DirectDraw
        // objects>" for Collect to parse, then _exit leaves without running atexit handlers or
        // static destructors.
        if (output_ < 0) {
            throw ScenarioEnded{ending};
        }
        char line[96];
        const int n = std::snprintf(line, sizeof line, "#end %d %d\n", static_cast<int>(ending),
                                    platform::LiveDirectDrawObjects());
        WriteAll(output_, line, static_cast<std::size_t>(n));
        ::close(output_);
        ::_exit(exitCode);
    }

    // ---- Backend ----

    int MonitorCount() override { return static_cast<int>(data_.monitors.size()); }

    // An out-of-range index yields a default MonitorInfo. Names count from 1, so index 0 is
    // reported as \\.\DISPLAY1.
    platform::MonitorInfo Monitor(int index) override {
        platform::MonitorInfo info;
        if (index < 0 || index >= MonitorCount()) {
            return info;
        }
        const testdouble::Monitor& monitor = data_.monitors[index];
        info.guid = monitor.guid;
        info.width = monitor.width;
        info.height = monitor.height;
        info.refresh = monitor.refresh;
        std::snprintf(info.description, sizeof info.description, "Test monitor %d", index);
        std::snprintf(info.name, sizeof info.name, "\\\\.\\DISPLAY%d", index + 1);
        return info;
    }

    bool ReportsGuidlessEntry() override { return data_.guidlessEntry; }

    // Precedence is an explicit PrimaryScreen size, then the first monitor, then 640x480. Only the
    // width is tested, so a positive width is taken together with whatever height was scripted.
    void PrimaryScreenSize(int& width, int& height) override {
        if (data_.primaryWidth > 0) {
            width = data_.primaryWidth;
            height = data_.primaryHeight;
        } else if (!data_.monitors.empty()) {
            width = data_.monitors[0].width;
            height = data_.monitors[0].height;
        } else {
            width = 640;
            height = 480;
        }
    }

    // Devices 0 through 15 open; 16 and above report NoRoom.
    platform::Outcome OpenDevice(int device, int) override {
        return device < MaxDevices ? platform::Outcome::Done : platform::Outcome::NoRoom;
    }
    platform::Outcome TakeMonitor(int, HWND, platform::ShowIn) override {
        return platform::Outcome::Done;
    }
    platform::Outcome ShareMonitor(int) override { return platform::Outcome::Done; }
    platform::Outcome SetMode(int, int, int) override { return platform::Outcome::Done; }

    void Show(int device, const platform::ShownSurface& surface) override {
        // A surface that goes shows nothing new; the last picture is kept.
        if (device < 0 || device >= MaxDevices || surface.pixels == nullptr) {
            return;
        }
        ShownFrame& shown = shown_[device];
        std::vector<std::uint8_t>& pixels = shownPixels_[device];
        // Bytes to copy are rows times pitch, e.g. 480 rows at pitch 640 give 307200. The buffer
        // is resized only when that size changes, so frames of a steady size reuse one allocation.
        const std::size_t size =
            static_cast<std::size_t>(surface.height) * static_cast<std::size_t>(surface.pitch);
        if (pixels.size() != size) {
            pixels.resize(size);
        }
        std::copy(surface.pixels, surface.pixels + size, pixels.begin());
        // The frame points into this device's own buffer. The pointer stays valid until a Show of
        // a different size resizes it or Install clears it.
        shown.pixels = pixels.data();
        shown.width = surface.width;
        shown.height = surface.height;
        shown.pitch = surface.pitch;
        // Without a palette, the previous palette bytes remain in the frame but hasPalette reads
        // false.
        shown.hasPalette = surface.palette != nullptr;
        if (surface.palette != nullptr) {
            std::copy(surface.palette, surface.palette + 256, shown.palette);
        }
        ++shown.presents;
    }

    // The clock moves by clockStep on each call. Since the test is count greater than max, exactly
    // maxVerticalBlanks calls return. With the default of 1000, the 1001st ends the scenario.
    void WaitForVerticalBlank(int) override {
        ++verticalBlanks_;
        clock_ += data_.clockStep;
        if (verticalBlanks_ > data_.maxVerticalBlanks) {
            End(Ending::FrameLimit, FrameLimitExitCode);
        }
    }

    bool SurfacesLost(int device) override {
        return device >= 0 && device < MaxDevices && lost_[device];
    }
    void CloseDevice(int) override {}

    // Takes from the head, so input comes out in the order Ready queued it.
    bool PollInput(platform::InputEvent& event) override {
        if (readyCount_ == 0) {
            return false;
        }
        event = ready_[readyHead_];
        readyHead_ = (readyHead_ + 1) % ReadyCapacity;
        --readyCount_;
        return true;
    }

    // Input comes only from the script, and the script only moves when the
    // program calls in: with nothing ready, nothing ever will be.
    void WaitForInput() override {
        if (readyCount_ == 0) {
            End(Ending::Blocked, BlockedExitCode);
        }
    }

    bool GrantActivation(HWND) override { return data_.showActivates; }
    void SetCursorVisible(bool) override {}

    // The counter rises on every call, and answer n (from 0) goes to the nth box. With answers
    // {IDCANCEL}, the first box gets IDCANCEL and every later one IDOK.
    int ShowMessageBox(HWND, const char*, const char*, UINT) override {
        const std::size_t answer = static_cast<std::size_t>(messageBoxes_++);
        return answer < data_.messageBoxAnswers.size() ? data_.messageBoxAnswers[answer] : IDOK;
    }

    DWORD Milliseconds() override { return clock_; }

    std::optional<long long> Intercept(const platform::ApiCall& call) override {
        // The line is recorded before any event or rule acts, so the log shows the call even when
        // a rule then fails it.
        if (logging_ && !Unlogged(call.name)) {
            char line[512];
            call.Format(line, sizeof line);
            Record(line);
        }
        // The flag is cleared before events run. A LoseSurfaces triggered at this same Restore
        // therefore sets it again.
        if (std::strcmp(call.name, "Restore") == 0 && call.device >= 0 &&
            call.device < MaxDevices) {
            lost_[call.device] = false;
        }
        // The && order increments `seen` only for unfired, call-triggered, matching events. With
        // Nth(3), the third matching call fires the event before that call runs.
        for (EventState& state : events_) {
            if (!state.fired && !state.event.when.atStart() &&
                Matches(state.event.when.call(), call) &&
                ++state.seen == state.event.when.call().nth()) {
                Fire(state);
            }
        }
        // Every matching rule counts the call even after an earlier rule chose a result, keeping
        // each rule's Nth accurate. The first rule in script order that yields a result wins.
        std::optional<long long> result;
        for (RuleState& state : rules_) {
            if (!Matches(state.rule.call, call)) {
                continue;
            }
            // Index is zero-based from the Nth match. With Nth(2), the first match gives -1 and is
            // skipped, and the second gives 0.
            const int index = ++state.seen - state.rule.call.nth();
            if (result || index < 0) {
                continue;
            }
            const Script::Rule& rule = state.rule;
            // A sequence answers only while index is within results and the entry is not Pass;
            // otherwise a later rule may still answer. A single result with times 2 covers indices
            // 0 and 1, and times 0 never runs out.
            if (rule.sequence) {
                if (static_cast<std::size_t>(index) < rule.results.size() &&
                    rule.results[index] != Pass) {
                    result = rule.results[index];
                }
            } else if (rule.times == 0 || index < rule.times) {
                result = rule.result;
            }
        }
        return result;
    }

private:
    bool Unlogged(const char* name) const {
        for (const std::string& unlogged : data_.unlogged) {
            if (unlogged == name) {
                return true;
            }
        }
        return false;
    }

    // In a child, each line goes down the pipe with embedded newlines written as the two
    // characters backslash-n, ended by a real newline so Collect can split it. The line is also
    // kept in log_ for CurrentLog.
    void Record(std::string line) {
        if (output_ >= 0) {
            std::string wire;
            for (char c : line) {
                if (c == '\n') {
                    wire += "\\n";
                } else {
                    wire += c;
                }
            }
            wire += '\n';
            WriteAll(output_, wire.data(), wire.size());
        }
        log_.push_back(std::move(line));
    }

    // The tail slot wraps around the ring, e.g. head 250 with 10 waiting writes slot 4.
    void Ready(const platform::InputEvent& event) {
        if (readyCount_ == ReadyCapacity) {
            return;
        }
        ready_[(readyHead_ + readyCount_) % ReadyCapacity] = event;
        ++readyCount_;
    }

    // Marked fired before acting. A LoseSurfaces for an out-of-range device is consumed without
    // effect.
    void Fire(EventState& state) {
        state.fired = true;
        const Script::Event& scripted = state.event;
        switch (scripted.kind) {
        case Script::EventKind::Input:
            Ready(scripted.input);
            break;
        case Script::EventKind::SetClock:
            clock_ = scripted.clock;
            break;
        case Script::EventKind::LoseSurfaces:
            if (scripted.device >= 0 && scripted.device < MaxDevices) {
                lost_[scripted.device] = true;
            }
            break;
        }
    }

    Script::Data data_;
    std::vector<RuleState> rules_;
    std::vector<EventState> events_;
    platform::InputEvent ready_[ReadyCapacity];
    // Index of the oldest waiting event; readyCount_ is how many follow it, so both must change
    // together.
    int readyHead_ = 0;
    int readyCount_ = 0;
    DWORD clock_ = 0;
    int verticalBlanks_ = 0;
    int messageBoxes_ = 0;
    std::array<bool, MaxDevices> lost_{};
    ShownFrame shown_[MaxDevices];
    std::vector<std::uint8_t> shownPixels_[MaxDevices];
    std::vector<std::string> log_;
    bool logging_ = true;
    // Write end of the pipe in a RunScenario child; -1 otherwise, which makes End throw and Record
    // skip the pipe.
    int output_ = -1;
};

// One double per process, built on first use; ActiveBackend hands this same object to the platform
// layer.
DoubleBackend& Double() {
    static DoubleBackend backend;
    return backend;
}

// Reads the child's lines until it closes the pipe.
void Collect(int fd, ScenarioResult& result, bool& ended) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = pending.substr(start, end - start);
            int ending = 0;
            int live = 0;
            if (std::sscanf(line.c_str(), "#end %d %d", &ending, &live) == 2) {
                result.ending = static_cast<Ending>(ending);
                result.liveObjects = live;
                ended = true;
            } else {
                result.log.push_back(line);
            }
        }
        // Keeps only the unfinished tail, so a line split across reads is joined on the next pass.
        pending.erase(0, start);
    }
}

}  // namespace

void Install(const Script& script) {
    // The platform state is reset before the double takes the script, so both start fresh
    // together.
    platform::ResetPlatformState();
    Double().Install(script);
}

const std::vector<std::string>& CurrentLog() {
    return Double().log();
}

void Note(std::string_view line) {
    Double().Note(line);
}

void SetLogging(bool on) {
    Double().SetLogging(on);
}

const ShownFrame& Shown(int device) {
    return Double().Shown(device);
}

ScenarioResult RunScenario(const Script& script, std::function<int()> body) {
    ScenarioResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.log.push_back("#pipe failed");
        return result;
    }
    // Flushes stdio so buffered output is not written a second time by the child's copy of the
    // buffers.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.log.push_back("#fork failed");
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        Install(script);
        Double().SetOutput(fds[1]);
        const int code = body();
        // End never returns: the child _exits here rather than falling back into the caller's test
        // code.
        Double().End(Ending::Returned, code);
    }
    ::close(fds[1]);
    bool ended = false;
    // The parent closed its write end first. Without that, read would never see end of file and
    // Collect would block after the child exits.
    Collect(fds[0], result, ended);
    ::close(fds[0]);
    int status = 0;
    // Retries waitpid when a signal interrupts it. For a child ended by a signal, exitCode keeps
    // its -1 default.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // A child that exited without writing "#end", e.g. by calling exit itself, counts as Crashed
    // whatever its exit code.
    if (!ended) {
        result.ending = Ending::Crashed;
    }
    return result;
}

}  // namespace testdouble

namespace platform {

Backend& ActiveBackend() {
    return testdouble::Double();
}

}  // namespace platform
