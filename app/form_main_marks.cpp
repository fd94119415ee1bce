// Deletion marks and commit. The marks live on the server; QUIT carries them out, so commit
// ends the conversation and logs in again to show the mailbox as it now stands.

#include "app/form_main.h"
#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "app/number_field.h"
#include "app/work_progress.h"
#include "platform/runtime.h"

void TFormMain::btnDeleteItClick() {
    try {
        const std::int32_t number = NumberIn(edtCurrentMsgNo);
        KestPOP3.MarkDeleted(number);
        MessageList->Model->SetMark(number, TRowMark::Marked);
    } catch (const Exception& error) {
        SetStatusText(error.Message);
    }
}

// A number that does not parse is left to the general error handler, before anything is sent.
void TFormMain::btnDeleteClick() {
    const std::int32_t first = NumberIn(edtDeleFrom);
    const std::int32_t last = NumberIn(edtDeleTo);
    if (last <= first)
        return;
    // Counted in 64 bits: a range that ends at the largest number must not overflow.
    const std::int64_t count = std::int64_t{last} - first + 1;
    const TWorkProgress::TScope work(*Progress, TWorkProgress::TUnit::Messages, count);
    for (std::int64_t number = first; number <= last && !closing_ && !Progress->Cancelled();
         ++number) {
        try {
            KestPOP3.MarkDeleted(static_cast<std::int32_t>(number));
            MessageList->Model->SetMark(static_cast<std::int32_t>(number), TRowMark::Marked);
        } catch (const Exception& error) {
            SetStatusText(error.Message);
            return;
        }
        Progress->SetDone(number - first + 1);
    }
}

void TFormMain::btnUndeleteClick() {
    try {
        KestPOP3.ResetMarks();
        // A server without RSET refuses it and keeps every mark.
        if (KestPOP3.GetLastReply().starts_with("+OK"))
            MessageList->Model->ClearMarks();
    } catch (const Exception& error) {
        SetStatusText(error.Message);
    }
}

void TFormMain::btnCommitClick() {
    try {
        KestPOP3.Disconnect();
    } catch (const Exception& error) {
        SetStatusText(error.Message);
        return;
    }
    // QUIT has carried out the marks: the rows are of a login that has ended.
    MessageList->Model->Clear();
    if (closing_)
        return;
    try {
        KestPOP3.Connect();
    } catch (const Exception& error) {
        SetStatusText(error.Message);
        if (!KestPOP3.IsConnected())
            SetLoggedOutControls();
        return;
    }
    MailCount = KestPOP3.MessageCount();
    ShowMailCount();
}
