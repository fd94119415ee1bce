#pragma once
// What the fault tables share: a login with a short time-out followed by what the user does,
// timed, and the checks on the window once the connection has died.

#include "tests/app/window_session.h"
#include "tests/support/pump.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>

inline constexpr int kTimeOut = 1000;
// Time the client may take beyond its time-out to notice it and tidy up.
inline constexpr int kMargin = 1500;

inline const std::string kViewBody = "viewtype=dword:1\n";

using Act = std::function<void(TFormMain&)>;

// The window's text for a login that failed with this message.
inline std::string Refused(const std::string& message) {
    return ShiftJis(u8"サーバーに接続できません(") + message + ")";
}

// Logs in, then does `act` (if any), with the component's time-out cut to kTimeOut; returns the
// milliseconds both took. Whatever the client still sends afterwards has arrived on return.
inline qint64 TimedLoginAndAct(TFormMain& form, const Act& act) {
    // The window gives the component its own time-out at login; the connect's wait takes this
    // shorter one before any reply is read.
    QTimer::singleShot(0, &form, [&] { form.KestPOP3.TimeOut = kTimeOut; });
    QElapsedTimer clock;
    clock.start();
    form.btnLogin->click();
    if (act) {
        form.KestPOP3.TimeOut = kTimeOut;
        act(form);
    }
    const qint64 elapsed = clock.elapsed();
    PumpFor(100);
    return elapsed;
}

inline void ExpectLoggedOut(const TFormMain& form) {
    EXPECT_EQ(EnabledMessageControls(form), "");
    EXPECT_TRUE(form.btnLogin->isEnabled());
    EXPECT_FALSE(form.KestPOP3.IsConnected());
}
