#pragma once
// The message list below the text area: the filter field, the button that marks the selected
// rows, and the table of every waiting message.

#include <QWidget>
#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TMessageListFilter;
class TMessageListModel;

class TMessageListPanel : public QWidget {
public:
    explicit TMessageListPanel(QWidget* parent);

    // The message numbers of the selected rows, shown ones only, in rising order.
    std::vector<std::int32_t> SelectedNumbers() const;

    TMessageListModel* Model;
    TMessageListFilter* Filter;
    QLabel* labelFilter;
    QLineEdit* edtFilter;
    QPushButton* btnMarkSelected;
    QTableView* Table;
    // The button's command, on the Delete key and the table's context menu.
    QAction* actMarkSelected;
};
