/*
 * Serves the message rows to the views by role: display text per column, sort keys under SortRole,
 * the prefolded From and Subject under FilterRole, and font, colour and tooltip driven by the
 * mark. Rows arrive through Append in rising number order, which RowOf's binary search relies on,
 * and folded_ grows beside rows_ so both share an index. Marks set for numbers not listed yet wait
 * in marksAhead_ until Append meets them.
 */
#include "app/message_list_model.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <algorithm>
#include <limits>

namespace {

// None yields an empty string, so an unmarked row's mark column stays blank.
QString MarkText(TRowMark mark) {
    switch (mark) {
    case TRowMark::Marked:
        return QStringLiteral("削除");
    case TRowMark::Unknown:
        return QStringLiteral("不明");
    case TRowMark::None:
        break;
    }
    return {};
}

} // namespace

int TMessageListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TMessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
    // Rejects the invalid index and rows past the end before Row indexes rows_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TListRow& row = Row(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case colNumber:
            return row.Number;
        case colFrom:
            return row.From;
        case colSubject:
            return row.Subject;
        case colDate:
            // An unreadable date is shown as sent: the user can still read what it says.
            return row.Date.isValid()
                       ? row.Date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                       : row.DateText.trimmed();
        case colSize:
            return QLocale().toString(qlonglong(row.Bytes));
        case colMark:
            return MarkText(row.Mark);
        }
        break;
    case SortRole:
        switch (column) {
        case colNumber:
            return row.Number;
        case colFrom:
            // Case-folded so that sorting by sender or subject ignores letter case.
            return row.From.toCaseFolded();
        case colSubject:
            return row.Subject.toCaseFolded();
        case colDate:
            // Missing and unreadable dates sort before every real one.
            return row.Date.isValid() ? row.Date.toMSecsSinceEpoch()
                                      : std::numeric_limits<qint64>::min();
        case colSize:
            return qlonglong(row.Bytes);
        case colMark:
            return int(row.Mark);
        }
        break;
    case FilterRole:
        // folded_ is filled in step with rows_ by Append, so the source row indexes both.
        return folded_[std::size_t(index.row())];
    case Qt::TextAlignmentRole:
        if (column == colNumber || column == colSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == colMark)
            return int(Qt::AlignCenter);
        break;
    case Qt::FontRole:
        // The mark itself stays plain: it is what the row says.
        if (row.Mark == TRowMark::Marked && column != colMark) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (row.Mark == TRowMark::Marked && column != colMark)
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        if (row.Mark == TRowMark::Unknown && column == colMark)
            return QColor(Qt::darkRed);
        break;
    case Qt::ToolTipRole:
        if (column == colMark && row.Mark == TRowMark::Unknown)
            return QStringLiteral("接続が切れて、サーバーの返事が届きませんでした。"
                                  "QUITしていないので、このログインの削除は実行されません。");
        if (column == colDate)
            return row.DateText.trimmed();
        break;
    }
    return {};
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t* const names[ColumnCount] = {u"番号", u"差出人", u"件名",
                                                       u"日付", u"サイズ", u"削除"};
    // Sections outside the six columns get an empty QVariant.
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(names[section]) : QVariant();
}

void TMessageListModel::Clear() {
    marksAhead_.clear();
    // Marks ahead are dropped even when no row was listed; an empty list skips the reset signals.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    folded_.clear();
    endResetModel();
}

void TMessageListModel::Append(TListRow row) {
    // erase returns 1 only when a mark was waiting for this number, e.g. SetMark(7, Marked) made
    // before row 7 arrived.
    if (marksAhead_.erase(row.Number))
        row.Mark = TRowMark::Marked;
    const int at = rowCount();
    beginInsertRows({}, at, at);
    // The folded text is stored once here, so filtering never refolds it on each keystroke.
    folded_.push_back(FoldForFilter(row.From + QLatin1Char('\n') + row.Subject));
    rows_.push_back(std::move(row));
    endInsertRows();
}

int TMessageListModel::RowOf(std::int32_t number) const {
    const auto found =
        std::lower_bound(rows_.begin(), rows_.end(), number,
                         [](const TListRow& row, std::int32_t n) { return row.Number < n; });
    return found != rows_.end() && found->Number == number ? int(found - rows_.begin()) : -1;
}

void TMessageListModel::SetMark(std::int32_t number, TRowMark mark) {
    const int row = RowOf(number);
    if (row < 0) {
        // Only Marked is kept for a later row; None or Unknown for an unlisted number withdraws
        // any waiting mark.
        if (mark == TRowMark::Marked)
            marksAhead_.insert(number);
        else
            marksAhead_.erase(number);
        return;
    }
    // An unchanged mark emits nothing.
    if (rows_[std::size_t(row)].Mark == mark)
        return;
    rows_[std::size_t(row)].Mark = mark;
    // The whole row changes, since the font and colour of every column follow the mark.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TMessageListModel::ClearMarks() {
    marksAhead_.clear();
    for (TListRow& row : rows_)
        row.Mark = TRowMark::None;
    // With no rows, index(-1, …) would be invalid, so no signal is sent.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QString TMessageListModel::FoldForFilter(const QString& text) {
    // NFKC turns full-width forms into their plain ones (a full-width Ａ becomes A), then case
    // folding makes A and a equal.
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}
