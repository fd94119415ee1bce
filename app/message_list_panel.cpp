/*
 * Builds the message list's widgets and wires them: the table shows the model through
 * TMessageListFilter, which sorts and narrows it, and the filter field feeds that proxy on every
 * edit. The mark command exists twice, as a button and as a table action on Delete and the context
 * menu, both starting disabled with a shared caption. SelectedNumbers maps the view's selection
 * back through the proxy to the model's message numbers.
 */
#include "app/message_list_panel.h"

#include "app/message_list_filter.h"
#include "app/message_list_model.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr auto kMarkCaption = u"選択したメールを削除指定";

} // namespace

TMessageListPanel::TMessageListPanel(QWidget* parent)
    : QWidget(parent)
    , Model(new TMessageListModel(this))
    , Filter(new TMessageListFilter(this)) {
    setObjectName(QStringLiteral("MessageList"));
    // The table only ever sees the proxy; the model is reached through mapToSource.
    Filter->setSourceModel(Model);

    labelFilter = new QLabel(QStringLiteral("絞り込み(&S)"), this);
    labelFilter->setObjectName(QStringLiteral("labelFilter"));
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setAccessibleName(QStringLiteral("絞り込み"));
    edtFilter->setAccessibleDescription(
        QStringLiteral("差出人か件名にこの文字を含むメールだけを一覧に示します。"));
    edtFilter->setToolTip(edtFilter->accessibleDescription());
    edtFilter->setPlaceholderText(QStringLiteral("差出人・件名の一部"));
    labelFilter->setBuddy(edtFilter);

    // kMarkCaption is shared with actMarkSelected so the button and the menu read alike.
    btnMarkSelected = new QPushButton(QString::fromUtf16(kMarkCaption), this);
    btnMarkSelected->setObjectName(QStringLiteral("btnMarkSelected"));
    btnMarkSelected->setAutoDefault(false);
    btnMarkSelected->setToolTip(
        QStringLiteral("一覧で選択したメールを削除指定します。削除は［削除実行］で行われます。"));
    btnMarkSelected->setAccessibleDescription(btnMarkSelected->toolTip());
    btnMarkSelected->setEnabled(false);

    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("tableMessages"));
    Table->setAccessibleName(QStringLiteral("メール一覧"));
    Table->setModel(Filter);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSortingEnabled(true);
    // Starts ordered by number, rising, the order the model's rows arrive in.
    Table->sortByColumn(TMessageListModel::colNumber, Qt::AscendingOrder);
    Table->setWordWrap(false);
    Table->setTabKeyNavigation(false);
    Table->verticalHeader()->hide();
    // One height for every row: thousands of rows need no measuring.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4 pixels.
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 4);
    // The corner button above the numbers selects every shown row.
    if (auto* corner = Table->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("すべて選択"));
    QHeaderView* header = Table->horizontalHeader();
    header->setHighlightSections(false);
    // Every column fits the window's width; the subject takes what the others leave.
    header->setStretchLastSection(false);
    // Widths are in pixels; the subject column gets none here because Stretch sizes it.
    header->resizeSection(TMessageListModel::colNumber, 40);
    header->resizeSection(TMessageListModel::colFrom, 130);
    header->resizeSection(TMessageListModel::colDate, 112);
    header->resizeSection(TMessageListModel::colSize, 56);
    header->resizeSection(TMessageListModel::colMark, 36);
    header->setSectionResizeMode(TMessageListModel::colSubject, QHeaderView::Stretch);

    actMarkSelected = new QAction(QString::fromUtf16(kMarkCaption), Table);
    actMarkSelected->setObjectName(QStringLiteral("actMarkSelected"));
    actMarkSelected->setShortcut(QKeySequence(Qt::Key_Delete));
    // WidgetShortcut fires Delete only while the table has focus, so Delete in the filter field
    // still edits its text.
    actMarkSelected->setShortcutContext(Qt::WidgetShortcut);
    actMarkSelected->setEnabled(false);
    Table->addAction(actMarkSelected);
    // The table's added actions, here only actMarkSelected, form its right-click menu.
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* bar = new QHBoxLayout;
    bar->addWidget(labelFilter);
    bar->addWidget(edtFilter, 1);
    bar->addWidget(btnMarkSelected);
    auto* layout = new QVBoxLayout(this);
    // Margins are left, top, right, bottom, in pixels.
    layout->setContentsMargins(24, 4, 23, 0);
    layout->addLayout(bar);
    layout->addWidget(Table, 1);

    // Every edit refilters at once; SetFilterText receives the raw text.
    connect(edtFilter, &QLineEdit::textChanged, Filter, &TMessageListFilter::SetFilterText);
}

std::vector<std::int32_t> TMessageListPanel::SelectedNumbers() const {
    std::vector<std::int32_t> numbers;
    // selectedRows gives one proxy index per fully selected row; mapToSource turns it into a model
    // row, e.g. the first shown row under a filter may be model row 7.
    for (const QModelIndex& index : Table->selectionModel()->selectedRows())
        numbers.push_back(Model->Row(Filter->mapToSource(index).row()).Number);
    // Sorted because the view's order follows its sort column, e.g. by date, not by number.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
