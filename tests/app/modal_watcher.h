#pragma once
// Answers the modal dialogs a handler opens, and remembers what they showed.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <vector>

struct ShownDialog {
    QString title;
    QString text; // a message box's text; empty for other dialogs
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ModalWatcher {
public:
    // `inspect` sees each dialog before it is closed.
    explicit ModalWatcher(std::function<void(QDialog*)> inspect = {})
        : inspect_(std::move(inspect)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }

    std::vector<ShownDialog> shown;

private:
    void Answer() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ShownDialog seen{dialog->windowTitle(), {}, QMessageBox::NoIcon};
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.text = box->text();
            seen.icon = box->icon();
        }
        if (inspect_)
            inspect_(dialog);
        shown.push_back(seen);
        dialog->done(QDialog::Accepted);
    }

    QTimer timer_;
    std::function<void(QDialog*)> inspect_;
};
