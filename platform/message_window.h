#pragma once
// Hidden message windows on Qt Core's event loop: named class registrations shared by every
// window of the class, a window procedure with a pointer-sized extra slot, posting from any
// thread, window timers that deliver WM_TIMER, and pumping the thread's messages.
// Windows, classes and timers belong to the GUI thread; only PostMessage may come from others.
// A window handle is never reused, so posting to a destroyed window is harmless.

#include <cstdint>

namespace win {

using UINT = unsigned int;
using DWORD = std::uint32_t;
using ATOM = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using HWND = std::uintptr_t;
using HINSTANCE = std::uintptr_t;
using HMENU = std::uintptr_t;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

constexpr UINT WM_ACTIVATEAPP = 28;
constexpr UINT WM_TIMER = 275;
constexpr UINT WM_USER = 0x0400;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    const char* lpszClassName = nullptr;
};

// This program's module; the only module there is (moduleName must be null).
HINSTANCE GetModuleHandle(const char* moduleName);

// True, with the registered record, when the class is registered for the instance.
bool GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wndClass);
// 0 when the name is taken, or the record lacks a name or a procedure.
ATOM RegisterClass(const WNDCLASS* wndClass);

// A hidden window of a registered class (0 when the class is unknown). Position, size, title,
// parent, menu and creation data have no meaning for a hidden window and are not kept.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
// Kills the window's timers and drops its pending messages; safe inside its own procedure.
bool DestroyWindow(HWND window);

// The extra slot: index 0 to cbWndExtra - sizeof(LONG_PTR). Returns the former value.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND window, int index);

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues the message for the window's procedure; callable from any thread. False when the
// window does not exist (any more).
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Starts (or restarts) the window's timer `id`, which delivers WM_TIMER with wParam = id every
// `elapse` ms until killed. Returns 0 on failure (no window, a callback given).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback);
bool KillTimer(HWND window, UINT_PTR id);

// Dispatches every message pending for this thread, returning when none is left.
void ProcessMessages();
// Dispatches what is pending; when there was nothing, blocks without using the processor until
// the thread's next message, timer or socket event arrives, and dispatches that. Either way the
// caller may look at its flags again afterwards.
void WaitMessage();

} // namespace win
