#include "app/html_text.h"

#include <QTextDocument>

std::string PlainTextOfHtml(std::string_view html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
    // The import stands an object replacement character where an image was; a reader of the
    // text would see it as a box.
    return document.toPlainText().remove(QChar::ObjectReplacementCharacter).toStdString();
}
