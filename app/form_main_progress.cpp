// Progress and cancel of the long operations. Cancel goes through Abort: the connection drops
// without QUIT, so the server carries out none of this login's marks.

#include "app/form_main.h"
#include "app/work_progress.h"
#include "platform/shift_jis.h"

void TFormMain::CreateProgress() {
    Progress = new TWorkProgress(StatusBar1, [this] { KestPOP3.Abort(); });
}

void TFormMain::ReportCancel() {
    if (!Progress->TakeCancelled())
        return;
    // The command may have gone on after the drop (a login's reset check): whatever it set,
    // there is no connection.
    if (!KestPOP3.IsConnected())
        SetLoggedOutControls();
    SetStatusText(
        ShiftJis(u8"操作を中止し、接続を切りました。このログインの削除指定は実行されません。"));
}
