/*
 * A proxy over the message list that sorts by the model's sort role and keeps only the rows whose
 * filter text contains the typed text. The typed text is trimmed and folded by the model's own
 * FoldForFilter, so it is compared in the same form as the filter role's text.
 */
#include "app/message_list_filter.h"

#include "app/message_list_model.h"

TMessageListFilter::TMessageListFilter(QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSortRole(TMessageListModel::SortRole);
    setDynamicSortFilter(true);
}

void TMessageListFilter::SetFilterText(const QString& text) {
    const QString folded = TMessageListModel::FoldForFilter(text.trimmed());
    // A change that folds to the same text, such as an added trailing blank, keeps the current
    // rows without filtering again.
    if (folded == folded_)
        return;
    folded_ = folded;
    invalidateFilter();
}

bool TMessageListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Empty typed text shows every row.
    if (folded_.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(TMessageListModel::FilterRole).toString().contains(folded_);
}
