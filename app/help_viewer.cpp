/*
 * A help window and the WinHelp entry point that drives it. WinHelp keeps one viewer in a guarded
 * pointer, creates it on demand, loads the HTML file into its browser and brings it to the front.
 * Because the viewer deletes itself on close, the guarded pointer becomes null and the next
 * request builds a new one.
 */
#include "app/help_viewer.h"

#include "app/application.h"
#include "app/display_codec.h"
#include "app/program_icon.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

THelpViewer::THelpViewer()
    : Browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own, but the program's life is its main window's.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(ProgramIcon());
    resize(640, 560);
    setCentralWidget(Browser);
    Browser->setOpenExternalLinks(true);
    Browser->setAccessibleName(QStringLiteral("ヘルプの本文"));
}

bool THelpViewer::ShowContents(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Relative images and links in the help page resolve against the help file's own folder.
    Browser->setSearchPaths({QFileInfo(file).absolutePath()});
    Browser->setHtml(QString::fromUtf8(in.readAll()));
    // The page's HTML title names the window; a page without one is named by its file name.
    setWindowTitle(Browser->documentTitle().isEmpty() ? QFileInfo(file).fileName()
                                                      : Browser->documentTitle());
    return true;
}

bool WinHelp(QWidget* parent, const std::string& helpFile, unsigned command, unsigned long) {
    // One viewer for the whole run, raised again when help is asked for once more.
    static QPointer<THelpViewer> viewer;
    if (command == HELP_QUIT) {
        if (viewer)
            viewer->close();
        return true;
    }
    if (command != HELP_CONTENTS)
        return false;
    const QString file = ToWidgetText(helpFile);
    if (!viewer)
        viewer = new THelpViewer;
    // A file that cannot be read closes the viewer even if it was showing an earlier page.
    if (!viewer->ShowContents(file)) {
        viewer->close();
        QMessageBox::warning(parent, ToWidgetText(Application()->Title),
                             QStringLiteral("ヘルプファイル %1 を開けません。").arg(file));
        return false;
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}
