#include "app/html_text.h"

#include <QTextDocument>

std::string PlainTextOfHtml(std::string_view html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
    return document.toPlainText().toStdString();
}
