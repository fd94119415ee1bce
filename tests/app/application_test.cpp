/*
 * Tests that Qt's built-in texts are Japanese, and tests the general error handler, which shows an
 * escaped exception as a critical message box titled with the application title. ModalWatcher
 * records each modal box that opens. Each test then checks how many boxes were shown, and their
 * title, text and icon.
 */
#include "app/application.h"
#include "platform/runtime.h"
#include "tests/app/modal_watcher.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The window is Japanese whatever the system's language, so Qt's own texts must be too.
TEST(Application, QtsOwnTextsAreJapanese) {
    // The standard buttons take their texts from Qt's translations, so these strings match only
    // when a Japanese translation is loaded.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelmora"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->text().section(QLatin1Char('\t'), 0, 0)); // without the shortcut
    EXPECT_TRUE(items.contains(QStringLiteral("貼り付け(&P)"))) << items.join(' ').toStdString();
}

TEST(GeneralErrorHandler, ShowsTheMessageTitledWithTheApplication) {
    struct Case {
        const char* name;
        std::string message;
        QString shown;
    };
    // A full stop is added to the shown text, except when the message is empty, already ends in
    // one, or ends in a character sorting below it, as "!" does.
    const Case cases[] = {
        {"a full stop is added after a letter", "Not Connected", "Not Connected."},
        {"a Japanese ending gets one too", "\x82\xA0", QStringLiteral("あ.")},
        {"a message ending in a full stop keeps it", "Done.", "Done."},
        {"characters sorting below the stop get none", "Why!", "Why!"},
        {"an empty message stays empty", "", ""},
    };
    for (const auto& c : cases) {
        // A fresh watcher for each case, so shown holds only that case's box.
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
    // sendEvent runs the filter synchronously, so the watcher has recorded the box by the time it
    // returns.
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].text, QStringLiteral("broken handler."));
}

} // namespace
