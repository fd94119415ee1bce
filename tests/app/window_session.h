#pragma once
// The window at work in tests: a fresh settings folder and current folder (where extracted
// parts land), a window whose stored port points at the test's server, the login fields
// filled, and POP3 conversation pieces for the scripted peer.

#include "app/form_main.h"
#include "platform/shift_jis.h"
#include "tests/support/fake_peer.h"
#include "tests/support/temp_config_home.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>

// The window asks for the capabilities (TLS when offered, its default); this server has no
// STLS, so the login goes on in the clear.
inline PeerScript Greeting() {
    return {S("+OK POP3 ready"), C("CAPA"), S("-ERR unknown command")};
}
inline PeerScript Login() {
    return {C("USER taro"), S("+OK"), C("PASS pw"), S("+OK logged in")};
}
inline PeerScript Stat(int count) {
    return {C("STAT"), S("+OK " + std::to_string(count) + " 4096")};
}
// The summary of message n: its header (Subject "message n") and its size.
inline PeerScript Summary(int n) {
    const std::string no = std::to_string(n);
    return {C("TOP " + no + " 0"),
            S("+OK"),
            S("From: sender" + no + "@example.com"),
            S("Subject: message " + no),
            S(""),
            S("."),
            C("LIST " + no),
            S("+OK " + no + " 320")};
}
inline PeerScript NoSuchMessage(const std::string& command) {
    return {C(command), S("-ERR no such message")};
}
inline PeerScript Rset(const std::string& reply = "+OK reset") {
    return {C("RSET"), S(reply)};
}
// A login to a mailbox of `count` as the window makes it: the middle message shown, RSET sent.
inline PeerScript WindowLogin(int count, const std::string& rsetReply = "+OK reset") {
    PeerScript script = Greeting() + Login() + Stat(count);
    if (count > 0)
        script = script + Summary(count / 2 + count % 2);
    return script + Rset(rsetReply);
}

class WindowSession {
public:
    WindowSession() {
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
    }
    ~WindowSession() { QDir::setCurrent(previousFolder_); }

    // A window that logs in to 127.0.0.1:port as taro with password pw. The message list is
    // hidden unless asked for: the one-message conversations do without its commands.
    std::unique_ptr<TFormMain> Open(std::uint16_t port, const std::string& extraSettings = "") {
        home.WriteSettings("hostname=string:\"127.0.0.1\"\nuserid=string:\"taro\"\nport=dword:" +
                           std::to_string(port) + "\nmessagelist=dword:" +
                           (MessageList ? "1" : "0") + "\n" + extraSettings);
        auto form = std::make_unique<TFormMain>();
        form->show();
        form->edtPassword->setText(QStringLiteral("pw"));
        return form;
    }

    TempConfigHome home;
    bool MessageList = false;

private:
    QTemporaryDir folder_;
    QString previousFolder_;
};

// The message controls that are enabled, by name: empty when none is.
inline std::string EnabledMessageControls(const TFormMain& form) {
    std::string names;
    const auto note = [&](const QObject* control, bool enabled) {
        if (!enabled)
            return;
        if (!names.empty())
            names += ' ';
        names += control->objectName().toStdString();
    };
    for (const QPushButton* button :
         {form.btnLogout, form.btnView, form.btnViewPrev, form.btnViewNext, form.btnDeleteIt,
          form.btnDelete, form.btnUndelete, form.btnCommit})
        note(button, button->isEnabled());
    for (const QAction* item : {form.miFLogout, form.miVThis, form.miVNext, form.miVPrev,
                                form.miEDelete, form.miEReset, form.miECommit})
        note(item, item->isEnabled());
    return names;
}

inline const std::string kAllMessageControls =
    "btnLogout btnView btnViewPrev btnViewNext btnDeleteIt btnDelete btnUndelete btnCommit "
    "miFLogout miVThis miVNext miVPrev miEDelete miEReset miECommit";
