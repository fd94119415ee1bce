#pragma once
// The rule of the component family's handler events (THandlerEvent): when an attempt fails, the
// handler is asked once; a handler that sets Handled asks for exactly one more attempt.

#include <functional>

using THandlerEvent = std::function<void(bool& Handled)>;

class THandlerRetry {
public:
    explicit THandlerRetry(const THandlerEvent& handler)
        : handler_(handler) {}

    // After a failed attempt: whether to try once more. False without a handler, when the
    // handler declines, and for every failure after the first.
    bool Granted() {
        if (asked_ || !handler_)
            return false;
        asked_ = true;
        bool handled = false;
        handler_(handled);
        return handled;
    }

private:
    const THandlerEvent& handler_;
    bool asked_ = false;
};
