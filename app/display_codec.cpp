#include "app/display_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString ToWidgetText(std::string_view shiftJis) {
    QStringDecoder decoder("Shift_JIS");
    return decoder.decode(QByteArrayView(shiftJis.data(), qsizetype(shiftJis.size())));
}

std::string FromWidgetText(const QString& text) {
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
