// The message list: filled after each login, one row per waiting message, and the marks made
// on its selection. Selecting one row shows that message as View does.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/mail_date.h"
#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "app/work_progress.h"
#include "platform/scope_exit.h"
#include "platform/shift_jis.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace {

// The list's height when the window first grows to hold it.
constexpr int kListHeight = 240;

} // namespace

void TFormMain::CreateMessageList() {
    QWidget* client = takeCentralWidget();
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("ListSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(client);
    MessageList = new TMessageListPanel(splitter_);
    splitter_->addWidget(MessageList);
    // A taller window gives the list the rows; the controls above keep their places.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    MessageList->hide();
    setCentralWidget(splitter_);
    listHeight_ = kListHeight;

    miVList = new QAction(QStringLiteral("メール一覧(&L)"), this);
    miVList->setObjectName(QStringLiteral("miVList"));
    miVList->setCheckable(true);
    miView->insertAction(miVN1, miVList);
}

void TFormMain::SetMessageListShown(bool shown) {
    MessageListShown = shown;
    miVList->setChecked(shown);
    if (MessageList->isHidden() != shown)
        return;
    QWidget* client = splitter_->widget(0);
    if (shown) {
        // Before the window is first shown its client area has no height of its own yet.
        const int clientHeight = isVisible() ? client->height() : client->minimumHeight();
        MessageList->show();
        resize(width(), height() + listHeight_ + splitter_->handleWidth());
        splitter_->setSizes({clientHeight, listHeight_});
    } else {
        listHeight_ = MessageList->height();
        const int shrink = splitter_->height() - client->height();
        MessageList->hide();
        // The window may shrink only once its minimum no longer counts the list.
        splitter_->updateGeometry();
        layout()->activate();
        resize(width(), height() - shrink);
    }
}

void TFormMain::miVListClick() {
    SetMessageListShown(miVList->isChecked());
    // Shown during a login that has not listed yet: list now, with the marks made meanwhile.
    if (MessageListShown && KestPOP3.IsConnected() && MessageList->Model->rowCount() == 0)
        RunCommand([this] { FillMessageList(); });
}

TListRow TFormMain::ListRowOf(const TListedMessage& message) {
    TListRow row;
    row.Number = message.Number;
    row.Bytes = message.Bytes;
    if (!message.Refusal.empty()) {
        // The server would not give the header: its answer stands in the subject.
        row.Subject = QLatin1Char('(') + ToWidgetText(message.Refusal) + QLatin1Char(')');
        return row;
    }
    row.From = HeaderText(message.Summary.From).trimmed();
    row.Subject = HeaderText(message.Summary.Subject).trimmed();
    row.DateText = QString::fromLatin1(message.Summary.Date);
    row.Date = ParseMailDate(message.Summary.Date);
    return row;
}

void TFormMain::FillMessageList() {
    if (!MessageListShown || !KestPOP3.IsConnected() || MailCount <= 0)
        return;
    // The list does not take the login's last word from the status bar.
    const std::string loginStatus = StatusText();
    const TWorkProgress::TScope work(*Progress, TWorkProgress::TUnit::Messages, MailCount);
    try {
        KestPOP3.FetchSummaries();
        SetStatusText(loginStatus);
    } catch (const EBatchBroken& error) {
        SetStatusText(ShiftJis(u8"一覧の途中で接続が切れました(") + error.Message + ")");
    } catch (const Exception& error) {
        SetStatusText(error.Message);
    }
    UpdateListActions();
}

void TFormMain::btnMarkSelectedClick() {
    std::vector<std::int32_t> numbers;
    // A row marked already would only be refused.
    for (const std::int32_t number : MessageList->SelectedNumbers()) {
        const int row = MessageList->Model->RowOf(number);
        if (row >= 0 && MessageList->Model->Row(row).Mark != TRowMark::Marked)
            numbers.push_back(number);
    }
    if (numbers.empty()) {
        SetStatusText(ShiftJis(u8"選択したメールはすべて削除指定済みです。"));
        return;
    }
    const TWorkProgress::TScope work(*Progress, TWorkProgress::TUnit::Messages,
                                     std::int64_t(numbers.size()));
    std::vector<TMarkResult> results;
    try {
        results = KestPOP3.MarkDeletedBatch(numbers);
    } catch (const EBatchBroken& error) {
        for (const std::int32_t number : error.Unknown)
            MessageList->Model->SetMark(number, TRowMark::Unknown);
        SetStatusText(ShiftJis(u8"削除指定の途中で接続が切れました(") + error.Message +
                      ShiftJis(u8")。「不明」のメールは返事が届きませんでした。QUITしていないので、"
                               u8"このログインの削除は実行されません。"));
        UpdateListActions();
        return;
    } catch (const Exception& error) {
        SetStatusText(error.Message);
        UpdateListActions();
        return;
    }
    std::size_t marked = 0;
    const TMarkResult* refused = nullptr;
    for (const TMarkResult& result : results) {
        if (result.Outcome == TMarkOutcome::Marked)
            ++marked;
        else if (!refused)
            refused = &result;
    }
    if (refused)
        SetStatusText(FormatMessage(ShiftJis(u8"メール %s の削除指定は断られました: "),
                                    std::to_string(refused->MessageNo)) +
                      refused->Reply);
    else
        SetStatusText(
            FormatMessage(ShiftJis(u8"%s 通を削除指定しました。"), std::to_string(marked)));
}

void TFormMain::ShowSelectedMail() {
    UpdateListActions();
    // A selection made while a command waits is caught up with when it ends.
    if (commandRunning_ || closing_) {
        selectionWaiting_ = !closing_;
        return;
    }
    std::int32_t shown = 0;
    for (;;) {
        const std::vector<std::int32_t> numbers = MessageList->SelectedNumbers();
        if (numbers.size() != 1 || numbers.front() == shown || !KestPOP3.IsConnected())
            return;
        shown = numbers.front();
        edtCurrentMsgNo->setText(QString::number(shown));
        RunCommand([this] { ShowCurrentMail(); });
    }
}

void TFormMain::UpdateListActions() {
    const bool can = KestPOP3.IsConnected() && MessageList->Table->selectionModel()->hasSelection();
    MessageList->btnMarkSelected->setEnabled(can);
    MessageList->actMarkSelected->setEnabled(can);
}
