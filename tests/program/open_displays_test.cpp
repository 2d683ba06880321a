// Opening, palettes and release of the display devices.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/device_table.h"
#include "effect/effect.h"
#include "effect/effect_entry.h"
#include "tests/program/scenario.h"

namespace {

using programtest::CallsOf;
using programtest::IndexOf;
using programtest::OpenWindowAndDisplays;
using testdouble::Call;
using testdouble::Ending;
using testdouble::MonitorGuid;
using testdouble::ScenarioResult;
using testdouble::Script;

// The five opening steps of a device, as the log shows them.
enum Step { Create, Cooperate, Mode, Primary, Back, StepCount };

// Builds the log lines of a device's opening steps from Create up to and including `through`,
// using the Step value as the index into the list. For example, through = Mode (2) gives three
// lines: create, cooperate and mode. Primary and Back both log as CreateSurface, so only their
// position tells them apart.
std::vector<std::string> StepCalls(int device, int through) {
    const std::string d = " device=" + std::to_string(device);
    const std::vector<std::string> all = {
        "DirectDrawCreateEx" + d, "SetCooperativeLevel directDraw" + d,
        "SetDisplayMode directDraw" + d, "CreateSurface directDraw" + d,
        "CreateSurface directDraw" + d};
    // One more than `through`, because the step named by `through` is itself included; through =
    // Back (4) takes all five lines.
    return std::vector<std::string>(all.begin(), all.begin() + through + 1);
}

// What a device holds after its steps up to `through` succeeded, in the order
// of release: primary surface, back surface, DirectDraw object.
std::vector<std::string> ReleaseCalls(int device, int through) {
    // The caller passes the last step that succeeded, so a device that failed at Create is passed
    // -1 and none of the checks below hold, giving no release at all.
    const std::string d = " device=" + std::to_string(device);
    std::vector<std::string> calls;
    // The order of the checks sets the expected release order: primary surface first, then back
    // surface, then the DirectDraw object. A device that got through Cooperate or Mode holds only
    // its DirectDraw object, because no surface exists yet.
    if (through >= Primary) {
        calls.push_back("Release primarySurface" + d);
    }
    if (through >= Back) {
        calls.push_back("Release backSurface" + d);
    }
    if (through >= Create) {
        calls.push_back("Release directDraw" + d);
    }
    return calls;
}

// The window and every device, each with the picture's palette installed.
bool OpenWithPicturePalette() {
    PALETTEENTRY entries[256] = {};
    if (!OpenWindowAndDisplays() || !LoadImageResource(entries)) {
        return false;
    }
    InstallPalette(entries);
    return true;
}

// Which device fails, at which opening step, and the text the message box must then show.
struct OpenFailureCase {
    int device;
    Step step;
    const char* text;
};

std::string Describe(const OpenFailureCase& c) {
    // Indexed by the Step value, so the names must stay in the enum's order; the result, for
    // example "PrimaryOnDevice1", also names the generated test.
    static const char* const names[] = {"Create", "Cooperate", "Mode", "Primary", "Back"};
    return std::string(names[c.step]) + "OnDevice" + std::to_string(c.device);
}

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << Describe(c);
}

class OpenFailureTest : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailureTest, ReleasesEverythingThenReportsAndDestroysTheWindow) {
    const OpenFailureCase c = GetParam();
    // Indexed by Step like the enum. Primary and Back both call CreateSurface, so a Back failure
    // is scripted on the second CreateSurface of that device.
    static const char* const callNames[] = {"DirectDrawCreateEx", "SetCooperativeLevel",
                                            "SetDisplayMode", "CreateSurface", "CreateSurface"};
    Script script;
    // Three monitors, so that whichever of devices 0 and 1 fails, at least one later device exists
    // that must never be opened.
    script.Monitors({MonitorGuid(0), MonitorGuid(1), MonitorGuid(2)})
        .Fail(Call(callNames[c.step]).Device(c.device).Nth(c.step == Back ? 2 : 1), DDERR_GENERIC);

    const ScenarioResult result = programtest::RunProgram(script);

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    // A failed opening still ends the program with exit code 0.
    EXPECT_EQ(result.exitCode, 0);

    // Every earlier device completely, the failing one up to the failing
    // call, nothing of a later device; then the releases, the box and the
    // destruction of the window, whose own release finds nothing left.
    std::vector<std::string> expected;
    for (int device = 0; device < c.device; ++device) {
        for (const std::string& call : StepCalls(device, Back)) {
            expected.push_back(call);
        }
    }
    for (const std::string& call : StepCalls(c.device, c.step)) {
        expected.push_back(call);
    }
    for (int device = 0; device < c.device; ++device) {
        for (const std::string& call : ReleaseCalls(device, Back)) {
            expected.push_back(call);
        }
    }
    // The failing step produced nothing, so the failing device releases only what the steps before
    // it made. For example, failing at Primary on device 1 passes Mode, which leaves only "Release
    // directDraw device=1".
    for (const std::string& call : ReleaseCalls(c.device, c.step - 1)) {
        expected.push_back(call);
    }
    expected.push_back("MessageBoxA");
    expected.push_back("DestroyWindow");
    // Filters the log down to these calls and keeps their order, so the comparison checks the
    // order of opening, release, box and window destruction together.
    EXPECT_EQ(CallsOf(result, {"DirectDrawCreateEx", "SetCooperativeLevel", "SetDisplayMode",
                               "CreateSurface", "Release", "MessageBoxA", "DestroyWindow"}),
              expected)
        << result.Text();

    // The box is owned by the window the double handed out as handle 1, the same handle that is
    // destroyed next.
    EXPECT_TRUE(result.Has(std::string("MessageBoxA owner=1 text=\"") + c.text +
                           "\" caption=\"Glorp 1.1\" type=0x0"))
        << result.Text();
    EXPECT_TRUE(result.Has("DestroyWindow hwnd=1"));
    // Every object the double created was released again.
    EXPECT_EQ(result.liveObjects, 0);
    // Start-up goes no further.
    EXPECT_EQ(result.Count("FindResourceA"), 0);
    EXPECT_EQ(result.Count("PeekMessageA"), 0);
}

// All five steps fail once on device 0 and once on device 1. Device 2 never fails, because it is
// only there to show that later devices stay unopened.
INSTANTIATE_TEST_SUITE_P(
    Steps, OpenFailureTest,
    testing::Values(OpenFailureCase{0, Create, "DirectDrawCreateEx FAILED"},
                    OpenFailureCase{0, Cooperate, "SetCooperativeLevel FAILED"},
                    OpenFailureCase{0, Mode, "SetDisplayMode FAILED"},
                    OpenFailureCase{0, Primary, "CreateSurface FAILED"},
                    OpenFailureCase{0, Back, "CreateSurface FAILED"},
                    OpenFailureCase{1, Create, "DirectDrawCreateEx FAILED"},
                    OpenFailureCase{1, Cooperate, "SetCooperativeLevel FAILED"},
                    OpenFailureCase{1, Mode, "SetDisplayMode FAILED"},
                    OpenFailureCase{1, Primary, "CreateSurface FAILED"},
                    OpenFailureCase{1, Back, "CreateSurface FAILED"}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) { return Describe(info.param); });

// Three monitors with GUIDs, opened without the effect or the message loop, so the log holds only
// window and device set-up.
TEST(OpenDisplays, OpensEveryDeviceWithAGuidInEnumerationOrder) {
    Script script;
    script.Monitors({MonitorGuid(0), MonitorGuid(1), MonitorGuid(2)});

    const ScenarioResult result =
        testdouble::RunScenario(script, [] { return OpenWindowAndDisplays() ? 0 : 1; });

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.Has("DirectDrawEnumerateExA flags=0x1"));
    // The entry without a GUID is never opened.
    EXPECT_EQ(result.Count("DirectDrawCreateEx "), 3);
    for (int device = 0; device < 3; ++device) {
        const std::string d = " device=" + std::to_string(device);
        EXPECT_TRUE(result.Has("DirectDrawCreateEx" + d +
                               " guid=" + testdouble::GuidText(MonitorGuid(device))))
            << result.Text();
        // Device 0 lets Ctrl+Alt+Del through; the others get device windows.
        EXPECT_TRUE(result.Has("SetCooperativeLevel directDraw" + d +
                               " hwnd=1 flags=" + (device == 0 ? "0x13" : "0x291")))
            << result.Text();
        // Each device is switched to the same 640 by 480 mode at 8 bits a pixel.
        EXPECT_TRUE(result.Has("SetDisplayMode directDraw" + d +
                               " width=640 height=480 bpp=8 refresh=0 flags=0x0"));
        // The primary surface is requested without a size of its own, while the back surface below
        // is given the full 640 by 480 frame size.
        EXPECT_TRUE(
            result.Has("CreateSurface directDraw" + d + " flags=0x1 caps=0x200 width=0 height=0"))
            << result.Text();
        EXPECT_TRUE(result.Has("CreateSurface directDraw" + d +
                               " flags=0x7 caps=0x840 width=640 height=480"));
    }
    // Three devices, each holding a DirectDraw object and two surfaces: nine objects in all.
    EXPECT_EQ(result.liveObjects, 9);
}

// The exit code tells which check failed inside the scenario: 1 for opening or loading, 2 for a
// missing palette and 3 for a colour that differs from the picture's table.
TEST(InstallPalette, GivesEveryDeviceItsOwnPaletteWithThePictureColours) {
    Script script;
    script.Monitors({MonitorGuid(0), MonitorGuid(1)});

    const ScenarioResult result = testdouble::RunScenario(script, [] {
        if (!OpenWithPicturePalette()) {
            return 1;
        }
        for (int device = 0; device < 2; ++device) {
            const testdouble::ShownFrame& shown = testdouble::Shown(device);
            if (!shown.hasPalette) {
                return 2;
            }
            for (int i = 0; i < 256; ++i) {
                if (shown.palette[i].peRed != PaletteRgb[3 * i] ||
                    shown.palette[i].peGreen != PaletteRgb[3 * i + 1] ||
                    shown.palette[i].peBlue != PaletteRgb[3 * i + 2]) {
                    return 3;
                }
            }
        }
        return 0;
    });

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    EXPECT_EQ(result.exitCode, 0);
    // Each device gets its own palette created and attached to its primary surface, and device 0
    // is finished before device 1 begins.
    EXPECT_EQ(CallsOf(result, {"CreatePalette", "SetPalette"}),
              (std::vector<std::string>{
                  "CreatePalette directDraw device=0", "SetPalette primarySurface device=0",
                  "CreatePalette directDraw device=1", "SetPalette primarySurface device=1"}))
        << result.Text();
    EXPECT_EQ(result.Count("CreatePalette directDraw device=0 flags=0x44"), 1) << result.Text();
    EXPECT_EQ(result.Count("CreatePalette directDraw device=1 flags=0x44"), 1);
    // Two devices: two DirectDraw objects, four surfaces, two palettes.
    EXPECT_EQ(result.liveObjects, 8);
}

// Exit code 0 means the table entry stayed null after the failed creation. The log then shows that
// the null entry was still attached to the primary surface.
TEST(InstallPalette, FailedCreationStillAttachesTheNullEntry) {
    Script script;
    script.Fail(Call("CreatePalette"), DDERR_OUTOFMEMORY);

    const ScenarioResult result = testdouble::RunScenario(script, [] {
        PALETTEENTRY entries[256] = {};
        if (!OpenWindowAndDisplays()) {
            return 1;
        }
        InstallPalette(entries);
        return DeviceTable.palettes[0] == nullptr ? 0 : 2;
    });

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.Count("SetPalette primarySurface device=0 palette=null"), 1) << result.Text();
}

// The second call must find everything already released. The note written between the two calls
// has to be the last log line, which shows the second call logged nothing.
TEST(ReleaseDisplays, ReleasesEachObjectOnceHoweverOftenCalled) {
    Script script;
    script.Monitors({MonitorGuid(0), MonitorGuid(1)});

    const ScenarioResult result = testdouble::RunScenario(script, [] {
        if (!OpenWithPicturePalette()) {
            return 1;
        }
        ReleaseDisplays();
        testdouble::Note("released");
        ReleaseDisplays();
        return 0;
    });

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    EXPECT_EQ(
        CallsOf(result, {"Release"}),
        (std::vector<std::string>{"Release primarySurface device=0", "Release backSurface device=0",
                                  "Release palette device=0", "Release directDraw device=0",
                                  "Release primarySurface device=1", "Release backSurface device=1",
                                  "Release palette device=1", "Release directDraw device=1"}))
        << result.Text();
    // The second call makes no call at all.
    EXPECT_EQ(result.log.back(), "released") << result.Text();
    EXPECT_EQ(result.liveObjects, 0);
}

// Without monitors, releasing before opening, installing a palette and releasing again all make no
// call. Opening itself still succeeds with zero devices, so the last log line is the note written
// after opening.
TEST(ReleaseDisplays, MakesNoCallWithoutDevices) {
    Script script;
    script.Monitors(std::vector<testdouble::Monitor>{});

    const ScenarioResult result = testdouble::RunScenario(script, [] {
        ReleaseDisplays();
        if (!OpenWindowAndDisplays()) {
            return 1;
        }
        testdouble::Note("opened");
        PALETTEENTRY entries[256] = {};
        InstallPalette(entries);
        ReleaseDisplays();
        return DeviceCount() == 0 ? 0 : 2;
    });

    ASSERT_EQ(result.ending, Ending::Returned) << result.Text();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.log.back(), "opened") << result.Text();
}

}  // namespace
