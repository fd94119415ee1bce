#include "app/display_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QByteArrayView View(std::string_view bytes) {
    return QByteArrayView(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

QString ToWidgetText(std::string_view shiftJis) {
    QStringDecoder decoder("Shift_JIS");
    return decoder.decode(View(shiftJis));
}

std::string FromWidgetText(const QString& text) {
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString Utf8ToWidgetText(std::string_view utf8) {
    return QString::fromUtf8(View(utf8));
}

QString ReceivedToWidgetText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(View(bytes));
    if (!utf8.hasError())
        return text;
    return ToWidgetText(bytes);
}
