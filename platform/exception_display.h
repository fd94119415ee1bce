#pragma once
// The application's standard display of an exception that no handler took, for code that must
// not let one cross Qt's event loop (a timer's handler). The application installs its own.

#include <functional>

// Call inside a catch block. Without an installed display the message goes to Qt's warning
// output.
void ShowUnhandledException();
void SetUnhandledExceptionDisplay(std::function<void()> display);
