// Preloaded into an installed pelmora (LD_PRELOAD) to see, from inside the unmodified program,
// what it found where it was installed: the converter library it loaded at start-up, and the
// help file that Help opens. It prints one line for each and ends the program:
//   converter <path of the loaded libnkf32.so, or "none">
//   help <path of the help file shown>|<its title>, or "help failed <message box text>"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <link.h>
#include <string>

namespace {

std::string LoadedConverter() {
    std::string found = "none";
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("/libnkf32.so"))
                *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

QWidget* TopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

void Probe() {
    auto* window = TopLevel(QStringLiteral("FormMain"));
    if (!window) {
        QTimer::singleShot(20, Probe);
        return;
    }
    std::printf("converter %s\n", LoadedConverter().c_str());

    // A help file that is not found is reported in a modal message box: note it and close it.
    QString failure;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            failure = box->text();
            box->done(QDialog::Accepted);
        }
    });
    answer.start(10);
    window->findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
    answer.stop();
    QWidget* viewer = TopLevel(QStringLiteral("HelpViewer"));
    auto* browser = viewer ? viewer->findChild<QTextBrowser*>() : nullptr;
    if (!failure.isEmpty() || !browser || browser->searchPaths().isEmpty()) {
        std::printf("help failed %s\n", failure.toLocal8Bit().constData());
    } else {
        std::printf("help %s|%s\n", browser->searchPaths().first().toLocal8Bit().constData(),
                    browser->documentTitle().toLocal8Bit().constData());
    }
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

void Start() {
    QTimer::singleShot(0, Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
