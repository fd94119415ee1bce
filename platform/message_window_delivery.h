#pragma once
// For the platform's own producers of messages: a message with a step that runs on the window's
// thread right before its procedure would see it, and only if the window still exists then.
// The step may write a result into memory that lives as long as the window (host lookups), or
// withdraw the message by returning false (events of a socket closed in the meantime).

#include "platform/message_window.h"

#include <functional>

namespace win::detail {

bool PostPreparedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         std::function<bool()> prepare);

} // namespace win::detail
