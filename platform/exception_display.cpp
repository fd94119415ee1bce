/*
 * Keeps one replaceable display routine in a function-local static; ShowUnhandledException runs it
 * when set, otherwise rethrows the current exception and logs its message through qWarning.
 */
#include "platform/exception_display.h"

#include "platform/runtime.h"

#include <QtGlobal>
#include <exception>

namespace {

std::function<void()>& Display() {
    static std::function<void()> display;
    return display;
}

} // namespace

void SetUnhandledExceptionDisplay(std::function<void()> display) {
    Display() = std::move(display);
}

void ShowUnhandledException() {
    if (Display()) {
        Display()();
        return;
    }
    try {
        // Rethrowing the exception being handled is what lets its type be matched below.
        throw;
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    } catch (...) {
        qWarning("Unknown exception");
    }
}
