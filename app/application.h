#pragma once
// The application object: title, help file, and the general error handler that every exception
// escaping a window handler reaches, so none crosses Qt's event loop.

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <string>
#include <utility>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Catches what a handler let escape and shows it; Qt itself must never see an exception.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception being handled (call inside a catch block).
    void HandleException();
    // The message box of the general error handler: titled with Title, error icon, "." added
    // when the message's last character sorts above ".". The message is Shift-JIS text.
    void ShowException(const std::string& message);

    std::string Title;
    std::string HelpFile;

private:
    // Qt's own texts (standard buttons, the edit fields' context menu) in Japanese, as every
    // caption of the window is; without the translation files they stay English.
    QTranslator qtTexts_;
};

// The running application object.
TApplication* Application();

// Wraps a window handler so that whatever it lets escape reaches the general error handler.
template <class Handler> auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&...) {
        try {
            handler();
        } catch (...) {
            Application()->HandleException();
        }
    };
}
