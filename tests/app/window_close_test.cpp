// The program ends when its window closes, whatever other window of it is open: the help viewer
// (a window of its own) and the About box. Each case runs the application's own event loop, as
// the program does, and the window is closed from inside it.

#include "app/help_viewer.h"
#include "tests/app/modal_watcher.h"
#include "tests/app/window_session.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the event loop returned: 0 when the program quit as the window closed, 1 when it still ran
// `patienceMs` later.
int RunUntilQuit(const std::function<void()>& closeWindow, int patienceMs = 5000) {
    QTimer::singleShot(0, closeWindow);
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    patience.start(patienceMs);
    return QApplication::exec();
}

QPointer<THelpViewer> OpenHelp(TFormMain& form) {
    form.btnHelp->click();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = dynamic_cast<THelpViewer*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

TEST(WindowClose, WithTheHelpViewerOpenExitEndsTheProgramAndTheViewer) {
    WindowSession session;
    auto form = session.Open(110);
    const QPointer<THelpViewer> viewer = OpenHelp(*form);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(RunUntilQuit([&] { form->miFExit->trigger(); }), 0);
    EXPECT_TRUE(!viewer || !viewer->isVisible()) << "the viewer went with the window";
}

TEST(WindowClose, WithTheHelpViewerOpenTheCloseBoxEndsTheProgram) {
    WindowSession session;
    auto form = session.Open(110);
    const QPointer<THelpViewer> viewer = OpenHelp(*form);
    ASSERT_TRUE(viewer);
    // The close box asks the window to close, as close() does.
    EXPECT_EQ(RunUntilQuit([&] { form->close(); }), 0);
    EXPECT_TRUE(!viewer || !viewer->isVisible());
}

TEST(WindowClose, TheHelpViewerClosedAloneLeavesTheProgramRunning) {
    WindowSession session;
    auto form = session.Open(110);
    const QPointer<THelpViewer> viewer = OpenHelp(*form);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(RunUntilQuit([&] { viewer->close(); }, 300), 1);
    EXPECT_TRUE(form->isVisible());
}

TEST(WindowClose, TheWindowClosedUnderTheAboutBoxEndsTheProgram) {
    WindowSession session;
    auto form = session.Open(110);
    bool closed = false;
    ModalWatcher watcher([&](QDialog*) { closed = form->close(); });
    EXPECT_EQ(RunUntilQuit([&] { form->miHAbout->trigger(); }), 0);
    EXPECT_EQ(watcher.shown.size(), 1u);
    EXPECT_TRUE(closed);
}

} // namespace
