// Building scripts and reading scenario results.
#include "platform/double/test_double.h"

#include "platform/core/backend.h"

namespace testdouble {

using platform::InputKind;

// Only the first field depends on i: MonitorGuid(2) has 0x67C10002 there and the rest constant, so
// small indices give distinct GUIDs.
GUID MonitorGuid(int i) {
    return GUID{0x67C10000u + static_cast<std::uint32_t>(i),
                0x0000,
                0x4000,
                {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
}

// FormatGuid fills a fixed GuidTextSize buffer, and the string is built from it up to its
// terminator.
std::string GuidText(const GUID& guid) {
    char text[platform::GuidTextSize];
    platform::FormatGuid(guid, text);
    return text;
}

// Replaces the whole monitor list rather than adding to it.
Script& Script::Monitors(std::vector<Monitor> monitors) {
    data_.monitors = std::move(monitors);
    return *this;
}

// Each GUID gets Monitor's default size and refresh; an empty list leaves no monitors.
Script& Script::Monitors(std::initializer_list<GUID> guids) {
    data_.monitors.clear();
    for (const GUID& guid : guids) {
        data_.monitors.push_back(Monitor{guid});
    }
    return *this;
}

Script& Script::WithoutGuidlessEntry() {
    data_.guidlessEntry = false;
    return *this;
}

Script& Script::PrimaryScreen(int width, int height) {
    data_.primaryWidth = width;
    data_.primaryHeight = height;
    return *this;
}

// Appends a single-result rule. Rules stack, and at run time the earliest one that yields a result
// for a call wins.
Script& Script::Fail(const Call& call, long long result, int times) {
    data_.rules.push_back(Rule{call, {}, result, times, false});
    return *this;
}

// A sequence rule; its `result` and `times` fields are ignored by the double.
Script& Script::Results(const Call& call, std::vector<long long> results) {
    data_.rules.push_back(Rule{call, std::move(results), 0, 0, true});
    return *this;
}

Script& Script::LoseSurfaces(int device, When when) {
    // The device is set after construction, because aggregate order would put input before it.
    Event event{EventKind::LoseSurfaces, std::move(when)};
    event.device = device;
    data_.events.push_back(std::move(event));
    return *this;
}

// Events are kept in the order added, and those sharing a trigger fire in that order, queuing
// input first-in first-out.
Script& Script::Input(const platform::InputEvent& input, When when) {
    data_.events.push_back(Event{EventKind::Input, std::move(when), input});
    return *this;
}

Script& Script::KeyDown(int virtualKey, When when) {
    // Designated initializers leave every other InputEvent field at its default.
    return Input({.kind = InputKind::KeyDown, .key = virtualKey}, std::move(when));
}

Script& Script::SysKeyDown(int virtualKey, When when) {
    return Input({.kind = InputKind::SysKeyDown, .key = virtualKey}, std::move(when));
}

Script& Script::KeyUp(int virtualKey, When when) {
    return Input({.kind = InputKind::KeyUp, .key = virtualKey}, std::move(when));
}

Script& Script::MouseMove(int x, int y, When when) {
    return Input({.kind = InputKind::MouseMove, .x = x, .y = y}, std::move(when));
}

Script& Script::LeftButtonDown(int x, int y, When when) {
    // Button 0 is the button the name calls left.
    return Input({.kind = InputKind::ButtonDown, .x = x, .y = y, .button = 0}, std::move(when));
}

Script& Script::Activate(When when, WORD state, bool minimized) {
    return Input({.kind = InputKind::Activate, .state = state, .minimized = minimized},
                 std::move(when));
}

Script& Script::Deactivate(When when, bool minimized) {
    return Input({.kind = InputKind::Deactivate, .minimized = minimized}, std::move(when));
}

Script& Script::Close(When when) {
    return Input({.kind = InputKind::Close}, std::move(when));
}

Script& Script::ShowDoesNotActivate() {
    data_.showActivates = false;
    return *this;
}

Script& Script::Clock(DWORD start, DWORD stepPerVerticalBlank) {
    data_.clockStart = start;
    data_.clockStep = stepPerVerticalBlank;
    return *this;
}

Script& Script::SetClock(DWORD milliseconds, When when) {
    Event event{EventKind::SetClock, std::move(when)};
    event.clock = milliseconds;
    data_.events.push_back(std::move(event));
    return *this;
}

Script& Script::MessageBoxAnswers(std::vector<int> answers) {
    data_.messageBoxAnswers = std::move(answers);
    return *this;
}

Script& Script::MaxVerticalBlanks(int count) {
    data_.maxVerticalBlanks = count;
    return *this;
}

Script& Script::Unlogged(std::vector<std::string> names) {
    // Appends, so repeated calls accumulate names, unlike Monitors, which replaces.
    data_.unlogged.insert(data_.unlogged.end(), names.begin(), names.end());
    return *this;
}

Script& Script::Silent() {
    // Only the initial flag; SetLogging in the body can still switch logging on.
    data_.logging = false;
    return *this;
}

// Whole-line equality, so a prefix of a line does not count.
bool ScenarioResult::Has(std::string_view line) const {
    for (const std::string& entry : log) {
        if (entry == line) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ScenarioResult::Lines(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : log) {
        // An empty prefix matches every line.
        if (entry.starts_with(prefix)) {
            found.push_back(entry);
        }
    }
    return found;
}

int ScenarioResult::Count(std::string_view prefix) const {
    // Builds the matching lines only to count them.
    return static_cast<int>(Lines(prefix).size());
}

int ScenarioResult::Find(std::string_view prefix, int from) const {
    // A negative `from` starts at 0; one past the end finds nothing and returns -1.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(log.size()); ++i) {
        if (log[i].starts_with(prefix)) {
            return i;
        }
    }
    return -1;
}

std::string ScenarioResult::Text() const {
    std::string text;
    // Every line, the last included, ends with a newline; an empty log gives an empty string.
    for (const std::string& entry : log) {
        text += entry;
        text += '\n';
    }
    return text;
}

}  // namespace testdouble
