#include "app/application.h"
#include "platform/runtime.h"
#include "tests/app/modal_watcher.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(GeneralErrorHandler, ShowsTheMessageTitledWithTheApplication) {
    struct Case {
        const char* name;
        std::string message;
        QString shown;
    };
    const Case cases[] = {
        {"a full stop is added after a letter", "Not Connected", "Not Connected."},
        {"a Japanese ending gets one too", "\x82\xA0", QStringLiteral("あ.")},
        {"a message ending in a full stop keeps it", "Done.", "Done."},
        {"characters sorting below the stop get none", "Why!", "Why!"},
        {"an empty message stays empty", "", ""},
    };
    for (const auto& c : cases) {
        ModalWatcher watcher;
        Application()->ShowException(c.message);
        ASSERT_EQ(watcher.shown.size(), 1u) << c.name;
        EXPECT_EQ(watcher.shown[0].title, QStringLiteral("Pelmora")) << c.name;
        EXPECT_EQ(watcher.shown[0].text, c.shown) << c.name;
        EXPECT_EQ(watcher.shown[0].icon, QMessageBox::Critical) << c.name;
    }
}

TEST(GeneralErrorHandler, CatchesWhatAHandlerLetsEscape) {
    QAction action;
    QObject::connect(&action, &QAction::triggered,
                     Guarded([] { throw Exception("'abc' is wrong"); }));
    ModalWatcher watcher;
    action.trigger();
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].text, QStringLiteral("'abc' is wrong."));
}

TEST(GeneralErrorHandler, CatchesAnExceptionThrownFromAnEventHandler) {
    // An event filter stands for any event handler that throws; the application object
    // catches it before it reaches Qt.
    struct Throwing : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::User)
                throw std::runtime_error("broken handler");
            return false;
        }
    } thrower;
    QObject target;
    target.installEventFilter(&thrower);
    ModalWatcher watcher;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].text, QStringLiteral("broken handler."));
}

} // namespace
