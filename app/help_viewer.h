#pragma once
// The help system: a viewer window that shows a help file written in HTML.

#include <QMainWindow>
#include <string>

class QTextBrowser;

constexpr unsigned HELP_QUIT = 2;
constexpr unsigned HELP_CONTENTS = 3;

// A main window of its own, so that assistive technology sees a window (a frame), not a pane.
class THelpViewer : public QMainWindow {
public:
    THelpViewer();
    // Shows the file's contents page; false when the file cannot be read.
    bool ShowContents(const QString& file);

    QTextBrowser* Browser;
};

// Asks the help system to show `helpFile` (Shift-JIS path). HELP_CONTENTS shows its contents
// page in the viewer; a file that cannot be read gives a message box naming it. Returns whether
// the file was shown. HELP_QUIT closes the viewer, if one is open, and returns true.
// The viewer never keeps the program running: closing the last other window ends it.
bool WinHelp(QWidget* parent, const std::string& helpFile, unsigned command, unsigned long data);
