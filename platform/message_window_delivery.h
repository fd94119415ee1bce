#pragma once
// For the platform's own producers of messages (host lookups): a message with a step that runs
// on the window's thread right before its procedure sees it, and only if the window still
// exists then, so a result can be written into memory that lives as long as the window.

#include "message_window.h"

#include <functional>

namespace win::detail {

bool PostPreparedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         std::function<void()> prepare);

} // namespace win::detail
