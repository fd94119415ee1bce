/*
 * Converts UTF-8 text to Shift-JIS bytes through a Qt encoder built for each call.
 */
#include "platform/shift_jis.h"

#include <QStringEncoder>

std::string ShiftJis(std::u8string_view utf8) {
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(
        QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), qsizetype(utf8.size())));
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
