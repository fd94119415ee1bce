// The window's controls, menu and status bar, placed as the layout gives them.

#include "app/anchors.h"
#include "app/application.h"
#include "app/fonts.h"
#include "app/form_main.h"
#include "app/program_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

// The client area below the menu and above the status bar, for which positions are given.
constexpr QSize kClientSize(592, 385);
// The status bar is fixed at this height in CreateControls, so its height stays the same under any
// style or font and does not vary with what its labels hold.
constexpr int kStatusBarHeight = 19;

// The font is set before adjustSize, so the label is measured in the font it will be drawn in. The
// rectangle handed to Place is the label's natural size at `at`. Plain text keeps a caption from
// being read as markup.
QLabel* MakeLabel(QWidget* parent, TAnchors& anchors, const char* name, const QString& caption,
                  QPoint at, int anchor = AnchorLeft | AnchorTop, const QFont* font = nullptr) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    if (font)
        label->setFont(*font);
    label->adjustSize();
    anchors.Place(label, QRect(at, label->size()), anchor);
    return label;
}

// `buddy` is the label beside the field; `spoken` is what a screen reader calls the field, for
// the label alone may not say what it holds (the range's "から" stands after its first field).
QLineEdit* MakeEdit(QWidget* parent, TAnchors& anchors, const char* name, QLabel* buddy,
                    const QString& spoken, const QString& text, QRect geometry,
                    int anchor = AnchorLeft | AnchorTop) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The buddy ties the label to this field. A null buddy, which MakeEdit allows, leaves the
    // field with only its accessible name to say what it holds.
    if (buddy)
        buddy->setBuddy(edit);
    edit->setAccessibleName(spoken);
    anchors.Place(edit, geometry, anchor);
    return edit;
}

// Numbers, host names and IDs are typed in ASCII: no input method.
void InputMethodOff(QLineEdit* edit) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// The same hint goes to the mouse tooltip and to the accessible description, so a screen reader
// says what a hovering user sees.
void SetToolTip(QWidget* control, const QString& tip) {
    control->setToolTip(tip);
    control->setAccessibleDescription(tip);
}

QPushButton* MakeButton(QWidget* parent, TAnchors& anchors, const char* name,
                        const QString& caption, const QString& tip, QRect geometry,
                        int anchor = AnchorLeft | AnchorTop) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A button here is pressed only by click, mnemonic or Space. It does not become a default
    // button that Enter in a field would press.
    button->setAutoDefault(false);
    SetToolTip(button, tip);
    anchors.Place(button, geometry, anchor);
    return button;
}

// The field stays selectable and copyable. Its background takes the palette's button colour so it
// reads as a display and not as an input box.
void ReadOnlyDisplay(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

// The enabled state is fixed at creation. Items that need a login start disabled, while the
// window's own items (exit, help, the option groups) start enabled.
QAction* MakeAction(QMenu* menu, const char* name, const QString& caption, bool enabled) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

// A separator gets an object name too, so it can be found and used as an insertion point later.
QAction* MakeSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Every control is created on one client widget that becomes the central widget. Positions and
// sizes are given in kClientSize coordinates and handed with their anchor flags to the TAnchors
// object.
void TFormMain::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    auto& anchors = *new TAnchors(client, kClientSize);
    constexpr int topRight = AnchorTop | AnchorRight;
    constexpr int stretch = AnchorLeft | AnchorTop | AnchorRight;
    QWidget* c = client;

    // Each font is built once here. MakeLabel copies it into the label through setFont, so these
    // locals may go out of scope afterwards.
    const QFont heading = GothicFont(16, true);
    const QFont fieldName = CourierFont(13, true);
    Label6 = MakeLabel(c, anchors, "Label6", QStringLiteral("メール受信サーバーにログイン"),
                       {16, 8}, AnchorLeft | AnchorTop, &heading);
    labelServer = MakeLabel(c, anchors, "labelServer", QStringLiteral("サーバー名"), {40, 40});
    labelPort =
        MakeLabel(c, anchors, "labelPort", QStringLiteral("（ポート番号）"), {440, 40}, topRight);
    labelUserID = MakeLabel(c, anchors, "labelUserID", QStringLiteral("ユーザーID"), {40, 64});
    labelPwd = MakeLabel(c, anchors, "labelPwd", QStringLiteral("パスワード"), {40, 88});
    Label7 = MakeLabel(c, anchors, "Label7", QStringLiteral("メールの表示と削除"), {16, 112},
                       AnchorLeft | AnchorTop, &heading);
    Label10 = MakeLabel(c, anchors, "Label10", QStringLiteral("受信メール数"), {40, 136});
    // The label starts at the width of "0". The minimum width keeps a count of several digits from
    // being clipped.
    labelNumMails = MakeLabel(c, anchors, "labelNumMails", QStringLiteral("0"), {144, 136});
    labelNumMails->setMinimumWidth(80);
    // Its name is only the number, so the description says what the number counts.
    labelNumMails->setAccessibleDescription(QStringLiteral("受信メール数"));
    labelCurrentMsg =
        MakeLabel(c, anchors, "labelCurrentMsg", QStringLiteral("表示・削除指定"), {40, 168});
    labelDeleMsgs =
        MakeLabel(c, anchors, "labelDeleMsgs", QStringLiteral("一括削除指定"), {40, 200});
    labelDeleFrom = MakeLabel(c, anchors, "labelDeleFrom", QStringLiteral("から"), {200, 200});
    labelDeleTo = MakeLabel(c, anchors, "labelDeleTo", QStringLiteral("まで"), {296, 200});
    labelFrom = MakeLabel(c, anchors, "labelFrom", QStringLiteral("From:"), {24, 224},
                          AnchorLeft | AnchorTop, &fieldName);
    labelSubject = MakeLabel(c, anchors, "labelSubject", QStringLiteral("Subject:"), {24, 248},
                             AnchorLeft | AnchorTop, &fieldName);

    // In tab order.
    edtHostname = MakeEdit(c, anchors, "edtHostname", labelServer, QStringLiteral("サーバー名"), {},
                           {120, 32, 241, 21}, stretch);
    // The field starts at "110", which its tooltip names as the usual port.
    edtPort = MakeEdit(c, anchors, "edtPort", labelPort, QStringLiteral("ポート番号"),
                       QStringLiteral("110"), {528, 32, 41, 23}, topRight);
    SetToolTip(edtPort, QStringLiteral("POPサーバーのポート番号。通常は110です。"));
    edtUserID = MakeEdit(c, anchors, "edtUserID", labelUserID, QStringLiteral("ユーザーID"), {},
                         {120, 56, 241, 21});
    edtPassword = MakeEdit(c, anchors, "edtPassword", labelPwd, QStringLiteral("パスワード"), {},
                           {120, 80, 241, 21});
    // Password echo hides the text. The style sheet sets the mask character by code point,
    // overriding the style's own choice.
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    btnLogin = MakeButton(c, anchors, "btnLogin", QStringLiteral("ログイン(&I)"),
                          QStringLiteral("POPサーバーにログインします。"), {440, 96, 129, 25});
    edtCurrentMsgNo = MakeEdit(c, anchors, "edtCurrentMsgNo", labelCurrentMsg,
                               QStringLiteral("表示・削除するメールの番号"), QStringLiteral("0"),
                               {144, 160, 57, 21});
    btnView = MakeButton(c, anchors, "btnView", QStringLiteral("表示"),
                         QStringLiteral("指定したメールを表示します。"), {208, 160, 41, 25});
    btnViewPrev = MakeButton(c, anchors, "btnViewPrev", QStringLiteral("前"),
                             QStringLiteral("一つ前のメールを表示します。"), {248, 160, 41, 25});
    btnViewNext = MakeButton(c, anchors, "btnViewNext", QStringLiteral("次"),
                             QStringLiteral("次のメールを表示します。"), {288, 160, 41, 25});
    btnDeleteIt =
        MakeButton(c, anchors, "btnDeleteIt", QStringLiteral("一通削除"),
                   QStringLiteral("指定したメールを削除指定します。"), {336, 160, 65, 25});
    // "一括削除指定 [first] から [last] まで": each field says which end of the range it holds.
    edtDeleFrom = MakeEdit(c, anchors, "edtDeleFrom", labelDeleMsgs,
                           QStringLiteral("一括削除する範囲の最初のメールの番号"),
                           QStringLiteral("0"), {144, 192, 57, 21});
    edtDeleTo = MakeEdit(c, anchors, "edtDeleTo", labelDeleTo,
                         QStringLiteral("一括削除する範囲の最後のメールの番号"),
                         QStringLiteral("0"), {240, 192, 57, 21});
    btnDelete = MakeButton(c, anchors, "btnDelete", QStringLiteral("一括削除"),
                           QStringLiteral("指定した範囲のメールを削除指定します。"),
                           {336, 192, 65, 25});
    btnUndelete = MakeButton(c, anchors, "btnUndelete", QStringLiteral("削除指定取消(R)"),
                             QStringLiteral("削除指定をすべて取り消します。"), {440, 128, 129, 25});
    btnCommit =
        MakeButton(c, anchors, "btnCommit", QStringLiteral("削除実行(&C)"),
                   QStringLiteral("削除指定したメールを削除します。"), {440, 160, 129, 25});
    btnLogout =
        MakeButton(c, anchors, "btnLogout", QStringLiteral("ログアウト(&O)"),
                   QStringLiteral("POPサーバーからログアウトします。"), {440, 192, 129, 25});
    edtFrom =
        MakeEdit(c, anchors, "edtFrom", labelFrom, QStringLiteral("表示中のメールの差出人 (From)"),
                 {}, {96, 224, 473, 24}, stretch);
    edtSubject =
        MakeEdit(c, anchors, "edtSubject", labelSubject,
                 QStringLiteral("表示中のメールの件名 (Subject)"), {}, {96, 248, 473, 24}, stretch);
    // Set after MakeEdit has built the fields. These two only show the From and Subject of the
    // current message.
    ReadOnlyDisplay(edtFrom);
    ReadOnlyDisplay(edtSubject);

    Memo1 = new QPlainTextEdit(c);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // With no wrapping and both bars always on, a long header line stays on one line. The text
    // area also keeps its size when content starts to overflow.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(GothicFont(12));
    // Its accessible name says which part of the message it holds: see MainMenu1Change.
    SetToolTip(Memo1, QStringLiteral("ここにはメール内容を表示させることができます。"));
    // Anchored on all four sides, this is the control that takes the space when the window grows.
    anchors.Place(Memo1, {24, 272, 545, 113}, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);

    btnHelp = MakeButton(c, anchors, "btnHelp", QStringLiteral("ヘルプ(&H)"),
                         QStringLiteral("ヘルプを表示します。"), {440, 64, 129, 25}, topRight);

    for (QLineEdit* edit :
         {edtHostname, edtUserID, edtPassword, edtCurrentMsgNo, edtDeleFrom, edtDeleTo})
        InputMethodOff(edit);
    // Logged out at start: nothing to show, mark or log out of.
    for (QPushButton* button : {btnLogout, btnView, btnViewPrev, btnViewNext, btnDeleteIt,
                                btnDelete, btnUndelete, btnCommit})
        button->setEnabled(false);

    // The focus order follows the page from top left to bottom. btnHelp comes last although it
    // sits beside the login fields.
    QWidget* tabOrder[] = {edtHostname,     edtPort,   edtUserID,   edtPassword, btnLogin,
                           edtCurrentMsgNo, btnView,   btnViewPrev, btnViewNext, btnDeleteIt,
                           edtDeleFrom,     edtDeleTo, btnDelete,   btnUndelete, btnCommit,
                           btnLogout,       edtFrom,   edtSubject,  Memo1,       btnHelp};
    // Each call links one widget to the next. The 20 entries need 19 calls, so the loop starts at
    // 1.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // statusBar() creates the window's status bar on first call, and this keeps a pointer to it.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    statusLabel_ = new QLabel(StatusBar1);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    // Plain text keeps a server reply shown in the status line from being read as markup.
    statusLabel_->setTextFormat(Qt::PlainText);
    // A label's accessible name is all a screen reader says of it: the status line is read as
    // its text (and each new text is announced as a name change), and what it is goes into the
    // description.
    statusLabel_->setAccessibleDescription(QStringLiteral("状態"));
    // With a stretch of 1 the status text takes the width that labelSecurity leaves.
    StatusBar1->addWidget(statusLabel_, 1);
    labelSecurity = new QLabel(StatusBar1);
    labelSecurity->setObjectName(QStringLiteral("labelSecurity"));
    labelSecurity->setTextFormat(Qt::PlainText);
    labelSecurity->setAccessibleDescription(QStringLiteral("接続の保護"));
    // A permanent widget sits at the right end, and a temporary status-bar message does not cover
    // it.
    StatusBar1->addPermanentWidget(labelSecurity);

    // The window cannot shrink below the area the positions were given for. SetMessageListShown
    // reads this minimum as the client height before the window is first shown.
    client->setMinimumSize(kClientSize);
}

// The TLS submenu is created under File, so it must run after miFile exists. None of its options
// is checked here.
void TFormMain::CreateTlsMenu() {
    miFTls = miFile->addMenu(QStringLiteral("TLS暗号化(&T)"));
    miFTls->setObjectName(QStringLiteral("miFTls"));
    tlsOptions_ = new QActionGroup(this);
    // Exclusive grouping unchecks the other options when one is checked, giving the radio
    // behaviour.
    tlsOptions_->setExclusive(true);
    miFTNever = MakeAction(miFTls, "miFTNever", QStringLiteral("使用しない"), true);
    miFTOffered =
        MakeAction(miFTls, "miFTOffered", QStringLiteral("サーバーが対応していれば使用する"), true);
    miFTRequired = MakeAction(miFTls, "miFTRequired", QStringLiteral("必ず使用する"), true);
    // Each option must be checkable for the group's exclusive marks to show. Adding it to the
    // group does not make it so.
    for (QAction* option : {miFTNever, miFTOffered, miFTRequired}) {
        option->setCheckable(true);
        tlsOptions_->addAction(option);
    }
}

// The login-method submenu follows the same pattern as the TLS menu: a submenu of File with two
// exclusive, checkable options, none checked here.
void TFormMain::CreateAuthMenu() {
    miFAuth = miFile->addMenu(QStringLiteral("ログイン方式(&A)"));
    miFAuth->setObjectName(QStringLiteral("miFAuth"));
    authOptions_ = new QActionGroup(this);
    authOptions_->setExclusive(true);
    miFAAutomatic = MakeAction(miFAuth, "miFAAutomatic",
                               QStringLiteral("サーバーが対応する最も安全な方式"), true);
    miFAUserPass = MakeAction(miFAuth, "miFAUserPass", QStringLiteral("USER/PASSのみ"), true);
    for (QAction* option : {miFAAutomatic, miFAUserPass}) {
        option->setCheckable(true);
        authOptions_->addAction(option);
    }
}

// The order of calls is the order on screen. The File items and the three File submenus are added
// in turn, and the separator and Exit come after them.
void TFormMain::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    miFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    miFile->setObjectName(QStringLiteral("miFile"));
    // Like btnLogin and btnLogout, these start disabled.
    miFLogin = MakeAction(miFile, "miFLogin", QStringLiteral("ログイン(&I)"), false);
    miFLogout = MakeAction(miFile, "miFLogout", QStringLiteral("ログアウト(&O)"), false);
    CreateTlsMenu();
    CreateAuthMenu();
    CreateSavePasswordItem();
    miFN1 = MakeSeparator(miFile, "miFN1");
    miFExit = MakeAction(miFile, "miFExit", QStringLiteral("終了(&X)"), true);

    miEdit = bar->addMenu(QStringLiteral("編集(&E)"));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    // All three start disabled, matching btnDelete, btnUndelete and btnCommit, which
    // CreateControls disables while logged out.
    miEDelete = MakeAction(miEdit, "miEDelete", QStringLiteral("削除指定'(&D)"), false);
    miEReset = MakeAction(miEdit, "miEReset", QStringLiteral("削除指定解除(&R)"), false);
    miECommit = MakeAction(miEdit, "miECommit", QStringLiteral("削除実行(&C)"), false);

    miView = bar->addMenu(QStringLiteral("表示(&V)"));
    miView->setObjectName(QStringLiteral("miView"));
    // The view items start disabled, matching btnView, btnViewNext and btnViewPrev.
    miVThis = MakeAction(miView, "miVThis", QStringLiteral("このメールを表示(&V)"), false);
    miVNext = MakeAction(miView, "miVNext", QStringLiteral("次のメールを表示(&N)"), false);
    miVPrev = MakeAction(miView, "miVPrev", QStringLiteral("前のメールを表示(&P)"), false);
    // This separator is the point before which CreateMessageList inserts miVList. It must exist
    // before that call.
    miVN1 = MakeSeparator(miView, "miVN1");
    miVOption = miView->addMenu(QStringLiteral("表示オプション(&O)..."));
    miVOption->setObjectName(QStringLiteral("miVOption"));
    // This group is separate from the TLS and login-method groups. An exclusive choice here does
    // not touch their marks.
    viewOptions_ = new QActionGroup(this);
    viewOptions_->setExclusive(true);
    miVONone = MakeAction(miVOption, "miVONone", QStringLiteral("非表示"), true);
    miVOBody = MakeAction(miVOption, "miVOBody", QStringLiteral("本文表示"), true);
    miVOHeader = MakeAction(miVOption, "miVOHeader", QStringLiteral("ヘッダ表示"), true);
    for (QAction* option : {miVONone, miVOBody, miVOHeader}) {
        option->setCheckable(true);
        viewOptions_->addAction(option);
    }

    miHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    // The help items are always enabled. BindCommands binds them as window commands that run at
    // once, not through RunCommand.
    miHHelp = MakeAction(miHelp, "miHHelp", QStringLiteral("ヘルプ(&H)"), true);
    miHAbout = MakeAction(miHelp, "miHAbout", QStringLiteral("バージョン情報(&A)..."), true);
}
