#pragma once
// A timer that ticks through a hidden window of its own ("TmrWindowClass", timer id 1).
// It runs exactly while Enabled, a non-zero Interval and an assigned OnTimer hold together.

#include "platform/message_window.h"
#include "platform/object.h"

#include <cstdint>

class TThreadTimer : public TObject {
public:
    explicit TThreadTimer(TObject* AOwner);
    ~TThreadTimer() override;
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    std::uint32_t Interval() const { return FInterval; }
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    win::HWND WindowHandle() const { return FWindowHandle; }

    // Setting the current Enabled or Interval does nothing; setting OnTimer always re-evaluates.
    // Arming may raise Exception "No Timer".
    void SetEnabled(bool Value);
    void SetInterval(std::uint32_t Value);
    void SetOnTimer(TNotifyEvent Value);
    void UpdateTimer();

    TObject* Owner;

private:
    static win::LRESULT WindowProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam,
                                   win::LPARAM LParam);

    bool FEnabled = true;
    std::uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    win::HWND FWindowHandle = 0;
};
