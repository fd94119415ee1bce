/*
 * Checks the window and message layer: class registration, per-window extra storage, posted
 * messages, timers and waiting. Each test makes popup windows whose procedure, Record, appends
 * every delivered message to the global received vector, which the fixture clears before each
 * test. A test then posts, pumps with ProcessMessages, PumpUntil or WaitMessage, and compares
 * received with the expected deliveries in order. Windows are destroyed at the end of each test,
 * but classes stay registered for the whole process, so MakeWindow reuses a class that
 * GetClassInfo already finds.
 */
#include "platform/message_window.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace win;

// One delivered message, compared field by field through the defaulted operator== so a whole
// vector of deliveries can be checked in one expectation.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// Filled by Record in delivery order; it is global because a window procedure is a plain function
// with nowhere else to keep test state.
std::vector<Received> received;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({window, message, wParam, lParam});
    return 0;
}

// Registers className only when GetClassInfo does not find it, so repeated calls and later tests
// with the same name share one registration. The class reserves one LONG_PTR of extra window
// bytes, which ExtraSlotHoldsAPointerPerWindow relies on.
HWND MakeWindow(const char* className) {
    WNDCLASS record;
    if (!GetClassInfo(GetModuleHandle(nullptr), className, &record)) {
        record.lpfnWndProc = Record;
        record.cbWndExtra = sizeof(LONG_PTR);
        record.hInstance = GetModuleHandle(nullptr);
        record.lpszClassName = className;
        EXPECT_NE(RegisterClass(&record), 0);
    }
    // A zero-sized popup with no parent; the result is 0 when creation fails, which callers assert
    // against.
    return CreateWindowEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, 0, 0,
                          GetModuleHandle(nullptr), nullptr);
}

class MessageWindow : public ::testing::Test {
protected:
    // Clears the shared record so no test sees deliveries left over from an earlier one.
    void SetUp() override { received.clear(); }
};

TEST_F(MessageWindow, OneRegistrationServesManyWindowsAndEachGetsOnlyItsMessages) {
    const HWND first = MakeWindow("SharedTestClass");
    const HWND second = MakeWindow("SharedTestClass");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    WNDCLASS again{.lpfnWndProc = Record, .lpszClassName = "SharedTestClass"};
    EXPECT_EQ(RegisterClass(&again), 0) << "a name is registered once";

    // Posted to the second window first: the check after pumping shows that delivery follows
    // posting order, not window creation order, and that each call gets its own window handle.
    EXPECT_TRUE(PostMessage(second, 1125, 7, 0x2A0010));
    EXPECT_TRUE(PostMessage(first, 1126, 8, -1));
    EXPECT_TRUE(received.empty()) << "posting never calls the procedure at once";
    ProcessMessages();
    EXPECT_EQ(received, (std::vector<Received>{{second, 1125, 7, 0x2A0010}, {first, 1126, 8, -1}}));
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(MessageWindow, ExtraSlotHoldsAPointerPerWindow) {
    const HWND first = MakeWindow("SlotTestClass");
    const HWND second = MakeWindow("SlotTestClass");
    int owner = 0;
    EXPECT_EQ(SetWindowLongPtr(first, 0, reinterpret_cast<LONG_PTR>(&owner)), 0);
    EXPECT_EQ(GetWindowLongPtr(first, 0), reinterpret_cast<LONG_PTR>(&owner));
    EXPECT_EQ(GetWindowLongPtr(second, 0), 0);
    // Offset sizeof(LONG_PTR) starts right after the single slot the class reserves, so the read
    // is out of range and yields 0.
    EXPECT_EQ(GetWindowLongPtr(first, sizeof(LONG_PTR)), 0) << "beyond the extra bytes";
    DestroyWindow(first);
    DestroyWindow(second);
    // After destruction the handle names no window, so the read gives 0 rather than the stored
    // pointer.
    EXPECT_EQ(GetWindowLongPtr(first, 0), 0);
}

TEST_F(MessageWindow, ADestroyedWindowGetsNothingMore) {
    const HWND window = MakeWindow("GoneTestClass");
    // Left pending on purpose: destroying the window must discard it before ProcessMessages runs.
    PostMessage(window, 1125, 0, 0);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(PostMessage(window, 1125, 0, 0));
    EXPECT_FALSE(DestroyWindow(window));
    // A timer on a destroyed window is refused with id 0.
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 0u);
    ProcessMessages();
    EXPECT_TRUE(received.empty()) << "pending messages are dropped with the window";
    // Creating a window of a class name that was never registered fails with 0.
    EXPECT_EQ(CreateWindowEx(0, "NeverRegistered", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
}

TEST_F(MessageWindow, TimerDeliversWmTimerUntilKilled) {
    const HWND window = MakeWindow("TimerTestClass");
    EXPECT_EQ(SetTimer(window, 1, 15, nullptr), 1u);
    // Waiting for two ticks shows the timer repeats rather than firing once; only the first is
    // checked in detail, and its lParam is 0 because no callback was given.
    ASSERT_TRUE(PumpUntil([] { return received.size() >= 2; }));
    EXPECT_EQ(received[0], (Received{window, WM_TIMER, 1, 0}));
    EXPECT_TRUE(KillTimer(window, 1));
    // Killing the same id again fails because that timer is already gone.
    EXPECT_FALSE(KillTimer(window, 1));
    received.clear();
    // 60 ms spans four 15 ms periods, so a timer still running would have delivered something
    // here.
    PumpFor(60);
    EXPECT_TRUE(received.empty());
    DestroyWindow(window);
}

TEST_F(MessageWindow, WaitMessageSleepsUntilAMessageFromAnotherThread) {
    const HWND window = MakeWindow("WakeTestClass");
    // The post comes from another thread after 50 ms, so the main thread must be inside
    // WaitMessage when it arrives.
    std::thread poster([window] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(window, 1126, 1, 2);
    });
    const std::clock_t cpuBefore = std::clock();
    while (received.empty())
        WaitMessage();
    // std::clock counts processor time, not wall time: a spinning wait over about 50 ms would use
    // close to 0.05 s and fail the 0.04 s bound, while a blocked wait uses almost none.
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    poster.join();
    EXPECT_EQ(received, (std::vector<Received>{{window, 1126, 1, 2}}));
    EXPECT_LT(cpuSeconds, 0.04) << "the wait must block, not spin";
    DestroyWindow(window);
}

TEST_F(MessageWindow, WaitMessageReturnsAfterDeliveringWhatWasPending) {
    const HWND window = MakeWindow("PendingTestClass");
    PostMessage(window, 1125, 3, 4);
    // Nothing else will ever arrive: a wait that delivered the message and then blocked would
    // never return.
    WaitMessage();
    EXPECT_EQ(received, (std::vector<Received>{{window, 1125, 3, 4}}));
    DestroyWindow(window);
}

// Procedure for the self-destroy test: it records the message, then destroys the very window it is
// running for.
LRESULT DestroySelf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record(window, message, wParam, lParam);
    DestroyWindow(window);
    return 0;
}

TEST_F(MessageWindow, AProcedureMayDestroyItsOwnWindow) {
    WNDCLASS record{.lpfnWndProc = DestroySelf,
                    .hInstance = GetModuleHandle(nullptr),
                    .lpszClassName = "SelfDestroyTestClass"};
    ASSERT_NE(RegisterClass(&record), 0);
    const HWND window = CreateWindowEx(0, "SelfDestroyTestClass", "", WS_POPUP, 0, 0, 0, 0, 0, 0,
                                       GetModuleHandle(nullptr), nullptr);
    // Both posts are queued before pumping; the first delivery destroys the window, so the second
    // must be dropped and the loop must survive the procedure removing its own window.
    PostMessage(window, 1125, 0, 0);
    PostMessage(window, 1125, 1, 0);
    ProcessMessages();
    EXPECT_EQ(received, (std::vector<Received>{{window, 1125, 0, 0}}));
}

} // namespace
