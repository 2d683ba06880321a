/*
 * Tests the double's window messaging directly, without RunScenario. A fixture installs a script,
 * registers a class whose procedure records every message, creates one popup window, and clears
 * the record so each test sees only its own traffic. The tests post, peek, get and dispatch
 * messages to check queue order, filters and the late WM_QUIT. They also check which calls send
 * WM_ACTIVATE or WM_DESTROY at once, how scripted input and user closes become queued messages,
 * and how WaitMessage, SetCursor and screen metrics behave. Messages and CreateResult are globals
 * shared by the procedure and the tests, and each Start resets them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/double/test_double.h"
#include "platform/win32.h"

namespace {

using testdouble::Call;
using testdouble::Script;
using testdouble::When;

// One message exactly as the window procedure received it.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Holds every message RecordingProc has received since the last clear; CreateResult is the answer
// to WM_CREATE, so a test can make creation fail with -1.
std::vector<Received> Messages;
LRESULT CreateResult = 0;

// Records before handling, so WM_CREATE and the messages left to DefWindowProcA all appear in
// Messages in arrival order.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Messages.push_back(Received{window, message, wParam, lParam});
    if (message == WM_CREATE) {
        return CreateResult;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only the message numbers, in arrival order, for comparing against an expected list.
std::vector<UINT> Numbers() {
    std::vector<UINT> numbers;
    for (const Received& received : Messages) {
        numbers.push_back(received.message);
    }
    return numbers;
}

class Messaging : public ::testing::Test {
protected:
    // Each test starts from a default script; a test that needs another script calls Start again,
    // and the ASSERT_NE on RegisterClassA then requires the reinstalled double to accept the class
    // name again.
    void SetUp() override { Start(Script()); }

    // Messages is cleared both before and after creation: first to drop earlier traffic, then to
    // drop the creation messages themselves. A failing ASSERT here returns only from Start and
    // leaves window null.
    void Start(const Script& script) {
        testdouble::Install(script);
        Messages.clear();
        CreateResult = 0;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "Test";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "Test", "Test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Messages.clear();
    }

    // Dispatches everything waiting, as a message loop would.
    void Drain() {
        MSG message;
        // PM_REMOVE takes each message off, so the loop ends on an empty queue; there is no
        // TranslateMessage, so key messages are dispatched as posted.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    }

    HWND window = nullptr;
};

// The quit was posted second but comes out last: GetMessageA returns nonzero for all three posted
// messages, including the one with a null window, and 0 for WM_QUIT only once nothing else waits,
// with 7 in wParam.
TEST_F(Messaging, PostedMessagesComeInOrderAndTheQuitOnlyWhenNothingElseWaits) {
    PostMessageA(window, WM_USER + 1, 1, 0);
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 2, 2, 0);
    PostMessageA(nullptr, WM_USER + 3, 3, 0);

    MSG message;
    std::vector<UINT> order;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        EXPECT_EQ(got, TRUE);
        order.push_back(message.message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.hwnd, nullptr);
    // Retrieved once: the queue is empty afterwards.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// PM_NOREMOVE returns the same key each time. The range filter then removes the earliest message
// inside the range, and a range with nothing in it returns false.
TEST_F(Messaging, PeekWithoutRemovingLeavesTheMessageAndARangeSkipsOthers) {
    PostMessageA(window, WM_KEYDOWN, 0x41, 0);
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));

    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);

    // Only the first mouse move goes; the key stays first in line.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(message.lParam, MAKELPARAM(5, 6));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));

    // What remains comes out in order: the key, with lParam 0, then the second move at (7,8).
    std::vector<LPARAM> left;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        left.push_back(message.lParam);
    }
    EXPECT_EQ(left, (std::vector<LPARAM>{0, MAKELPARAM(7, 8)}));
}

// Filtering by window skips both the null-window message and the quit; an unfiltered peek then
// finds the null-window message ahead of the quit.
TEST_F(Messaging, AWindowFilterSeesOnlyThatWindowsMessages) {
    PostMessageA(nullptr, WM_USER, 0, 0);
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
}

// DispatchMessageA returns what the procedure returns, and here WM_USER falls through to
// DefWindowProcA, which answers 0.
TEST_F(Messaging, DispatchRunsTheWindowProcedureAndReturnsItsResult) {
    PostMessageA(window, WM_USER, 5, 6);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&message), 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].window, window);
    EXPECT_EQ(Messages[0].wParam, 5u);
    EXPECT_EQ(Messages[0].lParam, 6);
}

// Holds one show command, whether it activates a hidden window, and the WM_ACTIVATE wParam it
// sends; the minimizing command sets the high word, which WM_ACTIVATE uses to report a minimized
// window.
struct ShowCase {
    int command;
    bool activates;
    WPARAM wParam;
};

class ShowCommands : public Messaging, public ::testing::WithParamInterface<ShowCase> {};

// From hidden, ShowWindow returns false as the previous visibility. Activating commands send one
// WM_ACTIVATE before returning, and the others send nothing. A repeat returns true and sends
// nothing, since neither visibility nor activation changes.
TEST_P(ShowCommands, ActivatingCommandsSendWmActivateAtOnce) {
    const ShowCase& c = GetParam();
    EXPECT_FALSE(ShowWindow(window, c.command));  // was hidden
    if (c.activates) {
        ASSERT_EQ(Numbers(), std::vector<UINT>{WM_ACTIVATE});
        EXPECT_EQ(Messages[0].wParam, c.wParam);
    } else {
        EXPECT_TRUE(Messages.empty());
    }
    // Showing an active window again sends nothing new.
    Messages.clear();
    EXPECT_TRUE(ShowWindow(window, c.command));
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryShowingCommand, ShowCommands,
                         ::testing::Values(ShowCase{SW_SHOWDEFAULT, true, WA_ACTIVE},
                                           ShowCase{SW_SHOWNORMAL, true, WA_ACTIVE},
                                           ShowCase{SW_SHOW, true, WA_ACTIVE},
                                           ShowCase{SW_SHOWMAXIMIZED, true, WA_ACTIVE},
                                           ShowCase{SW_RESTORE, true, WA_ACTIVE},
                                           ShowCase{SW_SHOWMINIMIZED, true, 0x10000 | WA_ACTIVE},
                                           ShowCase{SW_SHOWNA, false, 0},
                                           ShowCase{SW_SHOWNOACTIVATE, false, 0},
                                           ShowCase{SW_SHOWMINNOACTIVE, false, 0}),
                         [](const ::testing::TestParamInfo<ShowCase>& info) {
                             // Names each instance by the command's number, which differs for
                             // every case in the list.
                             return "Command" + std::to_string(info.param.command);
                         });

// Each round shows with activation and then clears the record, so the single recorded message is
// the deactivation caused by hiding or minimizing.
TEST_F(Messaging, HidingOrMinimisingTheActiveWindowDeactivatesIt) {
    for (int command : {SW_HIDE, SW_MINIMIZE}) {
        ShowWindow(window, SW_SHOW);
        Messages.clear();
        ShowWindow(window, command);
        ASSERT_EQ(Numbers(), std::vector<UINT>{WM_ACTIVATE}) << command;
        EXPECT_EQ(LOWORD(Messages[0].wParam), WA_INACTIVE);
    }
}

// With ShowDoesNotActivate, even SW_SHOWDEFAULT sends no WM_ACTIVATE.
TEST_F(Messaging, AShowThatIsNotGrantedActivationLeavesTheWindowInactive) {
    Start(Script().ShowDoesNotActivate());
    ShowWindow(window, SW_SHOWDEFAULT);
    EXPECT_TRUE(Messages.empty());
}

// Destroying an active window sends the deactivation, then WM_DESTROY, and discards its queued
// WM_USER; afterwards destroy, post and show all reject the handle.
TEST_F(Messaging, DestroyWindowDeactivatesThenSendsWmDestroyAndDropsItsMessages) {
    ShowWindow(window, SW_SHOWDEFAULT);
    PostMessageA(window, WM_USER, 0, 0);
    Messages.clear();

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Numbers(), (std::vector<UINT>{WM_ACTIVATE, WM_DESTROY}));
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    // The handle is dead now.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
}

// DefWindowProcA destroys the window before returning, so WM_DESTROY is already recorded;
// SW_SHOWNA keeps WM_ACTIVATE out of the record.
TEST_F(Messaging, TheDefaultHandlingOfACloseRequestDestroysTheWindow) {
    ShowWindow(window, SW_SHOWNA);
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(Numbers(), std::vector<UINT>{WM_DESTROY});
}

// The scripted close fires at the first PeekMessageA and is queued as WM_CLOSE; dispatching it
// reaches DefWindowProcA, which destroys the window.
TEST_F(Messaging, AUserCloseIsPostedAsWmCloseAndEndsInWmDestroy) {
    Start(Script().Close(When::At(Call("PeekMessageA"))));
    ShowWindow(window, SW_SHOWNA);
    Drain();
    EXPECT_EQ(Numbers(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

// A peek limited to mouse moves still fires the scripted close but cannot take it, and nothing is
// dispatched, so WM_CLOSE waits for the later Drain.
TEST_F(Messaging, AUserCloseWaitsInTheQueueThroughAPeekForOtherMessages) {
    Start(Script().Close(When::At(Call("PeekMessageA"))));
    ShowWindow(window, SW_SHOWNA);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_TRUE(Messages.empty());
    Drain();
    EXPECT_EQ(Numbers(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

// A CreateResult of -1 makes WM_CREATE refuse, so WM_DESTROY is still sent and CreateWindowExA
// returns null. The second registration uses "TEST" against the fixture's "Test", so class names
// compare without regard to case.
TEST_F(Messaging, CreationFailsWhenWmCreateSaysSo) {
    CreateResult = -1;
    EXPECT_EQ(
        CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(Numbers(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    // An unknown class and a second registration fail too.
    EXPECT_EQ(
        CreateWindowExA(0, "Nope", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    WNDCLASSA again{};
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "TEST";
    EXPECT_EQ(RegisterClassA(&again), 0);
}

// Scripted events are queued in script order, and each pointer event first sends WM_SETCURSOR,
// with HTCLIENT in the low word and the pointer message in the high word.
TEST_F(Messaging, KeysAndMovesBecomeQueuedMessagesForTheShownWindow) {
    Start(Script()
              .KeyDown(0x41)
              .SysKeyDown(testdouble::VK_F10)
              .MouseMove(-1, 70000)
              .LeftButtonDown(3, 4));
    ShowWindow(window, SW_SHOWNA);
    Drain();
    // The cursor query is sent as the pointer input arrives, ahead of the
    // queued pointer messages.
    ASSERT_EQ(Numbers(), (std::vector<UINT>{WM_SETCURSOR, WM_SETCURSOR, WM_KEYDOWN, WM_SYSKEYDOWN,
                                            WM_MOUSEMOVE, WM_LBUTTONDOWN}));
    EXPECT_EQ(LOWORD(Messages[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(Messages[0].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(Messages[2].wParam, 0x41u);
    EXPECT_EQ(Messages[2].lParam & 0xFFFF, 1);             // repeat count
    EXPECT_NE(Messages[3].lParam & (LPARAM{1} << 29), 0);  // Alt context
    // Coordinates travel as 16-bit words: -1 is 0xFFFF, 70000 wraps.
    EXPECT_EQ(Messages[4].lParam, MAKELPARAM(0xFFFF, 70000 & 0xFFFF));
}

// The fixture's window is never shown here, so the scripted key has no target and is discarded
// rather than queued.
TEST_F(Messaging, InputBeforeAnyWindowIsShownIsDropped) {
    Start(Script().KeyDown(0x41));
    Drain();
    EXPECT_TRUE(Messages.empty());
}

// Three peeks fire three events: a click activation, a second activation that changes nothing and
// so sends nothing, and a deactivation whose true argument appears as the high word 0x10000 in
// wParam.
TEST_F(Messaging, ActivationEventsAreSentOnlyWhenTheStateChanges) {
    Start(Script()
              .Activate(When::At(Call("PeekMessageA").Nth(1)), WA_CLICKACTIVE)
              .Activate(When::At(Call("PeekMessageA").Nth(2)))
              .Deactivate(When::At(Call("PeekMessageA").Nth(3)), true));
    ShowWindow(window, SW_SHOWNA);
    MSG message;
    for (int i = 0; i < 3; ++i) {
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    ASSERT_EQ(Numbers(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATE}));
    EXPECT_EQ(Messages[0].wParam, WA_CLICKACTIVE);
    EXPECT_EQ(Messages[1].wParam, 0x10000u | WA_INACTIVE);
}

// The first wait fires the activation and returns once WM_ACTIVATE is sent; the second fires the
// key and returns because a new WM_KEYDOWN is queued.
TEST_F(Messaging, WaitMessageReturnsForNewInputAndWakesOnAnActivation) {
    Start(Script()
              .Activate(When::At(Call("WaitMessage").Nth(1)))
              .KeyDown(0x41, When::At(Call("WaitMessage").Nth(2))));
    ShowWindow(window, SW_SHOWNA);
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(Numbers(), std::vector<UINT>{WM_ACTIVATE});
    EXPECT_TRUE(WaitMessage());
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    // The key was seen by the peek, so a third wait has nothing new: with
    // nothing scripted it would block forever, and the double ends it.
    try {
        WaitMessage();
        FAIL() << "WaitMessage returned with nothing new";
    } catch (const testdouble::ScenarioEnded& ended) {
        EXPECT_EQ(ended.ending, testdouble::Ending::Blocked);
    }
}

// The first call returns the initial cursor, which is non-null; setting that cursor back returns
// the null the first call installed.
TEST_F(Messaging, SetCursorReturnsThePreviousCursor) {
    const HCURSOR arrow = SetCursor(nullptr);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
}

// The default script gives a 1920 by 1080 primary screen, and starting with PrimaryScreen changes
// both metrics.
TEST_F(Messaging, ScreenMetricsAreThePrimaryMonitorsDesktopSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    Start(Script().PrimaryScreen(1280, 1024));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
}

}  // namespace
