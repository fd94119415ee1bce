#include "app/mail_date.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

// Comments (RFC 2822, section 3.2.3) may nest; each stands for a blank.
QString WithoutComments(const QString& text) {
    QString plain;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (depth == 0)
            plain += c;
        if (depth > 0 || c == QLatin1Char(')'))
            plain += QLatin1Char(' ');
    }
    return plain;
}

// Obsolete zones (RFC 2822, section 4.3) and the Japanese one that Japanese mail writes.
QString ZoneOffset(const QString& zone) {
    static const std::array<std::pair<const char*, const char*>, 12> names{{
        {"UT", "+0000"},
        {"GMT", "+0000"},
        {"Z", "+0000"},
        {"EST", "-0500"},
        {"EDT", "-0400"},
        {"CST", "-0600"},
        {"CDT", "-0500"},
        {"MST", "-0700"},
        {"MDT", "-0600"},
        {"PST", "-0800"},
        {"PDT", "-0700"},
        {"JST", "+0900"},
    }};
    if (zone.size() == 5 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-')))
        return zone;
    for (const auto& [name, offset] : names) {
        if (zone.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QLatin1String(offset);
    }
    // Military letters were defined wrongly, and other names are unknown: no offset is known.
    return QStringLiteral("-0000");
}

// Two-digit years from 50 are of the 1900s, below 50 of the 2000s; three digits add 1900.
QString FullYear(const QString& year) {
    bool ok = false;
    const int value = year.toInt(&ok);
    if (!ok)
        return year;
    if (year.size() == 2)
        return QString::number(value < 50 ? 2000 + value : 1900 + value);
    if (year.size() == 3)
        return QString::number(1900 + value);
    return year;
}

// "9:05:03" as "09:05:03": Qt reads two-digit fields only.
QString PaddedTime(const QString& time) {
    QStringList parts = time.split(QLatin1Char(':'));
    for (QString& part : parts) {
        if (part.size() == 1)
            part.prepend(QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(':'));
}

} // namespace

QDateTime ParseMailDate(std::string_view value) {
    QString text =
        WithoutComments(QString::fromLatin1(value.data(), qsizetype(value.size()))).simplified();
    // The day of the week adds nothing, and a wrong one must not lose the date.
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text = text.mid(comma + 1);
    QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 4)
        return {};
    // day month year time [zone]
    fields[1] = fields[1].left(1).toUpper() + fields[1].mid(1).toLower();
    fields[2] = FullYear(fields[2]);
    fields[3] = PaddedTime(fields[3]);
    const QString zone = fields.size() > 4 ? ZoneOffset(fields[4]) : QStringLiteral("-0000");
    const QString normal = fields.mid(0, 4).join(QLatin1Char(' ')) + QLatin1Char(' ') + zone;
    return QDateTime::fromString(normal, Qt::RFC2822Date);
}
