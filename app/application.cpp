/*
 * Installs Qt's Japanese texts and routes every exception that reaches the event loop to one
 * message box.
 */
#include "app/application.h"

#include "app/display_codec.h"
#include "platform/exception_display.h"
#include "platform/runtime.h"

#include <QLibraryInfo>
#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // When the translation file cannot be loaded, nothing is installed and Qt's own texts stay
    // English.
    if (qtTexts_.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTexts_);
}

TApplication* Application() {
    return static_cast<TApplication*>(QCoreApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // HandleException rethrows, so it must run inside this catch block.
        HandleException();
        return false;
    }
}

void TApplication::HandleException() {
    try {
        // Rethrows the exception in flight to sort it by type; a bare throw with none active ends
        // the program.
        throw;
    } catch (const Exception& error) {
        ShowException(error.Message);
    } catch (const std::exception& error) {
        ShowException(error.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
}

void TApplication::ShowException(const std::string& message) {
    std::string text = message;
    // The byte is read unsigned so that Shift-JIS bytes count as above '.': "Timeout" becomes
    // "Timeout.", while "failed)" keeps its ')' (0x29), which sorts below '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    QMessageBox box(QMessageBox::Critical, ToWidgetText(Title), ToWidgetText(text), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}
