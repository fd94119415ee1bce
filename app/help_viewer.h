#pragma once
// The help system: a viewer window that shows a help file written in HTML.

#include <QWidget>
#include <string>

class QTextBrowser;

constexpr unsigned HELP_CONTENTS = 3;

class THelpViewer : public QWidget {
public:
    THelpViewer();
    // Shows the file's contents page; false when the file cannot be read.
    bool ShowContents(const QString& file);

    QTextBrowser* Browser;
};

// Asks the help system to show `helpFile` (Shift-JIS path). HELP_CONTENTS shows its contents
// page in the viewer; a file that cannot be read gives a message box naming it. Returns whether
// the file was shown.
bool WinHelp(QWidget* parent, const std::string& helpFile, unsigned command, unsigned long data);
