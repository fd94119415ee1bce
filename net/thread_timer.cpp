/*
 * Runs a timer on a hidden window created per instance. The setters record the state, and
 * UpdateTimer re-arms the Windows timer. WM_TIMER reaches the static WindowProc, which finds the
 * instance through the window's bound object and calls OnTimer. Exceptions from the handler are
 * shown inside the window procedure rather than passed out of it.
 */
#include "net/thread_timer.h"

#include "net/hidden_window.h"
#include "platform/exception_display.h"
#include "platform/runtime.h"

namespace {

constexpr win::UINT_PTR kTimerId = 1;

} // namespace

TThreadTimer::TThreadTimer(TObject* AOwner)
    : Owner(AOwner) {
    // Static, so the class description is built once per process; its extra bytes hold the
    // instance pointer that BoundObject reads back.
    static win::WNDCLASS timerClass{.lpfnWndProc = WindowProc,
                                    .cbWndExtra = sizeof(win::LONG_PTR),
                                    .lpszClassName = "TmrWindowClass"};
    FWindowHandle = CreateHiddenWindow(timerClass, this);
}

TThreadTimer::~TThreadTimer() {
    FEnabled = false;
    win::KillTimer(FWindowHandle, kTimerId);
    win::DestroyWindow(FWindowHandle);
}

void TThreadTimer::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TThreadTimer::SetInterval(std::uint32_t Value) {
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TThreadTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TThreadTimer::UpdateTimer() {
    // Killing first means a changed interval restarts the count, and a timer that is no longer
    // wanted stops.
    win::KillTimer(FWindowHandle, kTimerId);
    if (FInterval != 0 && FEnabled && FOnTimer &&
        win::SetTimer(FWindowHandle, kTimerId, FInterval, nullptr) == 0)
        throw Exception("No Timer");
}

win::LRESULT TThreadTimer::WindowProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam,
                                      win::LPARAM LParam) {
    auto* timer = static_cast<TThreadTimer*>(BoundObject(Window));
    if (!timer)
        return win::DefWindowProc(Window, Msg, WParam, LParam);
    switch (Msg) {
    case win::WM_ACTIVATEAPP:
        return 0;
    case win::WM_TIMER:
        try {
            // A copy: the handler may assign OnTimer while it runs.
            if (const TNotifyEvent handler = timer->FOnTimer)
                handler(timer);
        } catch (...) {
            ShowUnhandledException();
        }
        return 0;
    default:
        return win::DefWindowProc(Window, Msg, WParam, LParam);
    }
}
