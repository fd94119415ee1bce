#pragma once
// The message list as shown: sorted by the column the user chose, narrowed to the rows whose
// From or Subject holds the filter text, in any letter case and full- or half-width form.

#include <QSortFilterProxyModel>

class TMessageListFilter : public QSortFilterProxyModel {
public:
    explicit TMessageListFilter(QObject* parent = nullptr);

    void SetFilterText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString folded_;
};
