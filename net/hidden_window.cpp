/*
 * Creates hidden tool windows and binds each to an object through extra slot 0. BoundObject reads
 * that slot back so that a static window procedure can find its object.
 */
#include "net/hidden_window.h"

win::HWND CreateHiddenWindow(win::WNDCLASS& windowClass, TObject* owner) {
    if (windowClass.hInstance == 0)
        windowClass.hInstance = win::GetModuleHandle(nullptr);
    win::WNDCLASS registered;
    // Registers only when the class is not yet known for this instance, so later windows reuse the
    // first registration.
    if (!win::GetClassInfo(windowClass.hInstance, windowClass.lpszClassName, &registered) &&
        win::RegisterClass(&windowClass) == 0)
        return 0;
    const win::HWND window =
        win::CreateWindowEx(win::WS_EX_TOOLWINDOW, windowClass.lpszClassName, "", win::WS_POPUP, 0,
                            0, 0, 0, 0, 0, windowClass.hInstance, nullptr);
    if (window != 0 && owner)
        win::SetWindowLongPtr(window, 0, reinterpret_cast<win::LONG_PTR>(owner));
    return window;
}

TObject* BoundObject(win::HWND window) {
    return reinterpret_cast<TObject*>(win::GetWindowLongPtr(window, 0));
}
