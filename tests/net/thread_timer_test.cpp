/*
 * Checks TThreadTimer, which ticks through its own window and calls its OnTimer handler with
 * itself as sender. The first test shows that it ticks only with Enabled, a non-zero interval and
 * a handler all present. The others show that disabling stops ticks and that destruction stops
 * them and removes the window. Only WM_TIMER messages to that window tick, and an exception from
 * the handler goes to the display set by SetUnhandledExceptionDisplay.
 */
#include "net/thread_timer.h"
#include "platform/exception_display.h"
#include "platform/runtime.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreadTimer, RunsOnlyWhileEnabledWithAnIntervalAndAHandler) {
    const struct {
        const char* name;
        bool enabled;
        std::uint32_t interval;
        bool handler;
        bool ticks;
    } rows[] = {
        {"all three", true, 10, true, true},
        {"disabled", false, 10, true, false},
        {"interval 0", true, 0, true, false},
        {"no handler", true, 10, false, false},
    };
    for (const auto& row : rows) {
        TThreadTimer timer(nullptr);
        int ticks = 0;
        timer.SetInterval(row.interval);
        timer.SetEnabled(row.enabled);
        if (row.handler)
            timer.SetOnTimer([&](TObject* sender) {
                EXPECT_EQ(sender, &timer);
                ++ticks;
            });
        PumpFor(80);
        EXPECT_EQ(ticks > 0, row.ticks) << row.name;
    }
}

TEST(ThreadTimer, StopsWhenDisabledAndWhenDestroyed) {
    int ticks = 0;
    // SetEnabled is never called before the first tick, so a new timer starts enabled. Enabling
    // again just before reset shows that destruction alone stops the ticks.
    auto timer = std::make_unique<TThreadTimer>(nullptr);
    const win::HWND window = timer->WindowHandle();
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    ASSERT_TRUE(PumpUntil([&] { return ticks > 0; }));
    timer->SetEnabled(false);
    ticks = 0;
    PumpFor(50);
    EXPECT_EQ(ticks, 0);
    timer->SetEnabled(true);
    timer.reset();
    PumpFor(50);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(win::PostMessage(window, win::WM_TIMER, 1, 0)) << "the window went too";
}

TEST(ThreadTimer, ActivateAppAndStrayMessagesDoNothing) {
    TThreadTimer timer(nullptr);
    int ticks = 0;
    // An interval of 100,000 ms keeps real ticks out of the test, so the one tick comes from the
    // posted WM_TIMER.
    timer.SetInterval(100000);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    win::PostMessage(timer.WindowHandle(), win::WM_ACTIVATEAPP, 1, 0);
    win::PostMessage(timer.WindowHandle(), win::WM_USER, 0, 0);
    win::ProcessMessages();
    EXPECT_EQ(ticks, 0);
    win::PostMessage(timer.WindowHandle(), win::WM_TIMER, 1, 0);
    win::ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

TEST(ThreadTimer, AnExceptionFromTheHandlerGoesToTheApplicationsDisplay) {
    std::string shown;
    SetUnhandledExceptionDisplay([&] {
        try {
            throw;
        } catch (const Exception& error) {
            shown = error.Message;
        }
    });
    TThreadTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer([&](TObject*) {
        // Disabling first means the handler throws only once, so the display sees a single
        // exception.
        timer.SetEnabled(false);
        throw Exception("from the handler");
    });
    EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, "from the handler");
    // The display is cleared so that later tests do not write into this test's dead local.
    SetUnhandledExceptionDisplay({});
}

} // namespace
