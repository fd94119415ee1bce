// Sign-in in the window: the "auth" setting and its menu, the mechanism the login takes from it,
// and a host that offered TLS at a login and offers none at the next.

#include "pop3/base64.h"
#include "tests/app/window_session.h"
#include "tests/support/dovecot_server.h"
#include "tests/support/test_certificates.h"

#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh WindowSession, so settings stored by one case never reach another window.
class WindowSignInTest : public ::testing::Test {
protected:
    WindowSession session;
};

// Only a dword value of 0 or 1 is taken as the mode. A value above the range, or "1" stored as
// text, falls back to 0, marked as automatic.
TEST_F(WindowSignInTest, TheAuthSettingIsReadAtStartMarkedInTheMenuAndWrittenAtClose) {
    const struct {
        const char* name;
        std::string stored;
        int mode;
        // A pointer to the member of the menu item that must be checked for the case.
        QAction* TFormMain::*marked;
    } cases[] = {
        {"missing: the strongest mechanism", "", 0, &TFormMain::miFAAutomatic},
        {"USER/PASS only", "auth=dword:1\n", 1, &TFormMain::miFAUserPass},
        {"above the range", "auth=dword:2\n", 0, &TFormMain::miFAAutomatic},
        {"stored as text", "auth=string:\"1\"\n", 0, &TFormMain::miFAAutomatic},
    };
    for (const auto& c : cases) {
        // No login is clicked, so port 110 only fills the settings.
        auto form = session.Open(110, c.stored);
        // Emitting aboutToShow by hand runs the window's handlers for it without opening the menu;
        // the check marks are read afterwards.
        emit form->miFAuth->aboutToShow();
        EXPECT_EQ(form->AuthMode, c.mode) << c.name;
        EXPECT_TRUE((form.get()->*c.marked)->isChecked()) << c.name;
        // Closing writes the mode back as a dword, so a stored "auth=dword:2" comes back as
        // "auth=dword:0".
        form->close();
        EXPECT_NE(session.home.ReadSettings().find("auth=dword:" + std::to_string(c.mode)),
                  std::string::npos)
            << c.name;
    }
}

// The same server offers CRAM-MD5 in both blocks. In automatic mode the window must use AUTH
// CRAM-MD5; with USER/PASS chosen from the menu it must send USER and PASS.
TEST_F(WindowSignInTest, TheLoginTakesTheMechanismTheMenuAllows) {
    const PeerScript offersCramMd5 = {S("+OK POP3 ready"), C("CAPA"), S("+OK"), S("SASL CRAM-MD5"),
                                      S(".")};
    // The challenge goes to the client base64-encoded, after "+ ".
    const std::string challenge = "<1.2@example.com>";
    {
        // The peer accepts only this base64 line as the answer to the challenge, the user name
        // followed by a hex digest, so a USER or PASS here makes the script fail.
        FakePeer peer(offersCramMd5 +
                      PeerScript{C("AUTH CRAM-MD5"), S("+ " + Base64Encode(challenge)),
                                 C(Base64Encode("taro 0a2e747c5fc3f1e54b34807298682944")),
                                 S("+OK Logged in.")} +
                      Stat(0) + Rset());
        auto form = session.Open(peer.Port());
        form->btnLogin->click();
        EXPECT_EQ(peer.Failure(), "") << "no PASS to a server offering CRAM-MD5";
        EXPECT_TRUE(form->btnLogout->isEnabled());
        EXPECT_EQ(form->labelSecurity->text(), QStringLiteral("暗号化なし"));
        // The connection shows the same label as a plain login, and the tool tip names CRAM-MD5 as
        // the sign-in used.
        EXPECT_EQ(form->labelSecurity->toolTip(),
                  QStringLiteral("この接続は暗号化されていません。ログインはCRAM-MD5で行い、"
                                 "パスワードそのものは送っていません。"));
    }
    {
        // Same offer, but this time the script expects USER and PASS instead of AUTH.
        FakePeer peer(offersCramMd5 + Login() + Stat(0) + Rset());
        auto form = session.Open(peer.Port());
        // Triggering the menu item switches the mode before the login.
        form->miFAUserPass->trigger();
        EXPECT_TRUE(form->miFAUserPass->isChecked());
        form->btnLogin->click();
        EXPECT_EQ(peer.Failure(), "");
        EXPECT_TRUE(form->btnLogout->isEnabled());
    }
}

// A real server offers STLS at the first login; a stranger at the same address does not.
class WindowSignInDovecotTest : public WindowSignInTest {
protected:
    // When Dovecot can't run, the test is skipped, and only then is the server built, with STLS on
    // the self-signed certificate.
    void SetUp() override {
        const std::string reason = DovecotServer::UnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        server_.emplace();
        server_->EnableTls(Certificates().SelfSigned.Certificate, Certificates().SelfSigned.Key);
        server_->AddUser("taro", "pw");
        server_->Start();
    }

    // A window for localhost, its certificate trusted; what `remembered` holds stays stored (each
    // window starts from fresh settings).
    std::unique_ptr<TFormMain> Open(std::uint16_t port, const std::string& remembered = "") {
        // The self-signed certificate is pinned for localhost, so no trust question holds up the
        // login; `remembered` is appended after the pin.
        auto form =
            session.Open(port, "pin:localhost=string:\"" + Certificates().SelfSigned.Fingerprint +
                                   "\"\n" + remembered);
        form->edtHostname->setText(QStringLiteral("localhost"));
        return form;
    }

    std::optional<DovecotServer> server_;
};

TEST_F(WindowSignInDovecotTest, AHostThatNoLongerOffersTlsIsStoppedBeforeUser) {
    // The line the first login must store: localhost has offered TLS.
    const std::string remembered = "tls-offered:localhost=dword:1\n";
    {
        // The first window starts without `remembered`; only the real server's STLS offer can put
        // it into the settings.
        auto form = Open(server_->Port());
        form->btnLogin->click();
        ASSERT_TRUE(form->btnLogout->isEnabled()) << form->StatusText();
        form->btnLogout->click();
        EXPECT_NE(session.home.ReadSettings().find(remembered), std::string::npos)
            << session.home.ReadSettings();
    }
    // CAPA lists USER but no STLS.
    const PeerScript withoutStls = {S("+OK POP3 ready"), C("CAPA"), S("+OK"), S("USER"), S(".")};
    {
        // After CAPA the peer expects only QUIT, so any USER or PASS breaks its script.
        FakePeer stranger(withoutStls + PeerScript{C("QUIT"), S("+OK bye"), CloseConnection()});
        // Each Open writes the settings afresh, so the remembered offer has to be passed in again.
        auto form = Open(stranger.Port(), remembered);
        form->btnLogin->click();
        EXPECT_EQ(form->StatusText(),
                  ShiftJis(u8"サーバーに接続できません(このサーバーが以前は提供していたTLSによる"
                           u8"保護がなくなっています。パスワードは送っていません)"));
        EXPECT_EQ(stranger.Failure(), "") << "neither USER nor PASS may be sent";
        EXPECT_TRUE(stranger.ScriptUsed());
        EXPECT_FALSE(form->btnLogout->isEnabled());
    }
    {
        FakePeer plain(withoutStls + Login() + Stat(0) + Rset());
        auto form = Open(plain.Port(), remembered);
        // With TLS set to never, the remembered offer no longer stops the plain login.
        form->miFTNever->trigger();
        form->btnLogin->click();
        EXPECT_EQ(plain.Failure(), "") << "使用しない lets the plain login through";
        EXPECT_TRUE(form->btnLogout->isEnabled());
    }
}

} // namespace
