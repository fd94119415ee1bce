#pragma once
// The hidden windows at which the socket layer receives its notifications and timer ticks.

#include "platform/message_window.h"
#include "platform/object.h"

// Registers the class on first use (filling in the module's instance) and creates a hidden
// window of it bound to `owner` through the extra slot. 0 when registration or creation fails.
win::HWND CreateHiddenWindow(win::WNDCLASS& windowClass, TObject* owner);

// The object a hidden window is bound to, or null.
TObject* BoundObject(win::HWND window);
