#pragma once
// The rows of the message list: one per waiting message, as the list fetch delivers them, with
// each row's deletion mark as this login knows it.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <set>
#include <vector>

// Whether this login has marked a message: Unknown when a batch of marks broke off before the
// server answered for it.
enum class TRowMark { None, Marked, Unknown };

struct TListRow {
    std::int32_t Number = 0;
    QString From;     // decoded for display
    QString Subject;  // decoded for display
    QString DateText; // the Date: value as sent
    QDateTime Date;   // invalid when missing or unreadable
    std::int64_t Bytes = 0;
    TRowMark Mark = TRowMark::None;
};

class TMessageListModel : public QAbstractTableModel {
public:
    enum TColumn { colNumber, colFrom, colSubject, colDate, colSize, colMark, ColumnCount };
    // What sorting compares: numbers for the number, size and date columns, folded text for the
    // others.
    static constexpr int SortRole = Qt::UserRole;
    // From and Subject, folded as FoldForFilter folds, for the filter.
    static constexpr int FilterRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // No rows, and no marks: the login they belonged to has ended.
    void Clear();
    // Rows come in rising message numbers, as LIST gives them.
    void Append(TListRow row);
    // A mark for a message not listed yet is kept for its row (the list may be shown, and
    // filled, after the marks were made).
    void SetMark(std::int32_t number, TRowMark mark);
    // The server withdrew every mark of the login.
    void ClearMarks();
    const TListRow& Row(int row) const { return rows_[std::size_t(row)]; }
    // The row of a message number, or -1.
    int RowOf(std::int32_t number) const;

    // Text folded for a match that ignores letter case and full- or half-width forms.
    static QString FoldForFilter(const QString& text);

private:
    std::vector<TListRow> rows_;
    std::vector<QString> folded_;       // FilterRole of each row
    std::set<std::int32_t> marksAhead_; // marked messages that have no row yet
};
