// TLS in the window: the "tls" setting and its menu, what the status bar says about the
// connection, and trusting a certificate that could not be verified, against the scripted peer
// and against Dovecot serving a self-signed certificate over STLS.

#include "tests/app/window_session.h"
#include "tests/support/dovecot_server.h"
#include "tests/support/test_certificates.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Answers the certificate question with `answer` and keeps the texts it asked.
class CertificateQuestion {
public:
    // Every 5 ms it looks for a modal message box; the box opens inside the login click and runs
    // its own event loop, so the answer has to come from a timer while the click is still running.
    explicit CertificateQuestion(QMessageBox::StandardButton answer)
        : answer_(answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // A modal widget that is not a QMessageBox is left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked.push_back(box->text());
            box->button(answer_)->click();
        });
        timer_.start(5);
    }

    // One text for each question answered; the tests count them to show whether the window asked.
    std::vector<QString> asked;

private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};

class WindowTlsTest : public ::testing::Test {
protected:
    WindowSession session;
};

// Only a dword of 0, 1 or 2 is taken. Anything else, such as 3, -1 or "0" stored as text, falls
// back to 1, marked as offered.
TEST_F(WindowTlsTest, TheTlsSettingIsReadAtStartMarkedInTheMenuAndWrittenAtClose) {
    struct Case {
        const char* name;
        std::string stored;
        int mode;
        QAction* TFormMain::*marked;
    };
    const Case cases[] = {
        {"missing: when offered", "", 1, &TFormMain::miFTOffered},
        {"never", "tls=dword:0\n", 0, &TFormMain::miFTNever},
        {"required", "tls=dword:2\n", 2, &TFormMain::miFTRequired},
        {"above the range", "tls=dword:3\n", 1, &TFormMain::miFTOffered},
        {"below the range", "tls=dword:-1\n", 1, &TFormMain::miFTOffered},
        {"stored as text", "tls=string:\"0\"\n", 1, &TFormMain::miFTOffered},
    };
    for (const Case& c : cases) {
        auto form = session.Open(110, c.stored);
        // Emitting aboutToShow runs the window's handlers for it without opening the menu, so the
        // check marks can be read.
        emit form->miFTls->aboutToShow();
        EXPECT_EQ(form->TlsMode, c.mode) << c.name;
        EXPECT_TRUE((form.get()->*c.marked)->isChecked()) << c.name;
        // Closing writes the mode back as a dword, so a stored "tls=dword:-1" is written as
        // "tls=dword:1".
        form->close();
        EXPECT_NE(session.home.ReadSettings().find("tls=dword:" + std::to_string(c.mode)),
                  std::string::npos)
            << c.name;
    }
    // A choice made in the menu checks one item, unchecks the previous one and is stored at close.
    auto form = session.Open(110);
    form->miFTRequired->trigger();
    EXPECT_EQ(form->TlsMode, 2);
    EXPECT_TRUE(form->miFTRequired->isChecked());
    EXPECT_FALSE(form->miFTOffered->isChecked());
    form->close();
    EXPECT_NE(session.home.ReadSettings().find("tls=dword:2"), std::string::npos);
}

TEST_F(WindowTlsTest, RequiredTlsWithoutStlsStopsBeforeUserAndSaysWhy) {
    // With TLS required, the peer expects only QUIT after a CAPA that has no STLS.
    FakePeer peer({S("+OK POP3 ready"), C("CAPA"), S("+OK"), S("USER"), S("."), C("QUIT"),
                   S("+OK bye"), CloseConnection()});
    auto form = session.Open(peer.Port(), "tls=dword:2\n");
    form->btnLogin->click();
    // The status joins a fixed Shift JIS prefix, the reason in English and a closing bracket.
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"サーバーに接続できません(") +
                                      "TLS required, but the server does not offer STLS)");
    EXPECT_EQ(peer.Failure(), "") << "neither USER nor PASS may be sent";
    EXPECT_TRUE(peer.ScriptUsed());
    EXPECT_EQ(EnabledMessageControls(*form), "");
    // The security label stays empty because no session was set up.
    EXPECT_EQ(form->labelSecurity->text(), QString());
}

// Without TLS the window still asks for the capabilities: they name the sign-in mechanisms.
TEST_F(WindowTlsTest, APlainLoginIsShownAsUnprotected) {
    // Greeting refuses CAPA; with TLS never, the window goes on to USER and PASS.
    FakePeer peer(Greeting() + Login() + Stat(0) + Rset() +
                  PeerScript{C("QUIT"), S("+OK bye"), CloseConnection()});
    auto form = session.Open(peer.Port(), "tls=dword:0\n");
    form->btnLogin->click();
    EXPECT_TRUE(peer.Failure().empty()) << peer.Failure();
    EXPECT_EQ(form->labelSecurity->text(), QStringLiteral("暗号化なし"));
    // The logout's QUIT clears the label.
    form->btnLogout->click();
    EXPECT_EQ(form->labelSecurity->text(), QString());
}

class WindowTlsDovecotTest : public WindowTlsTest {
protected:
    void SetUp() override {
        const std::string reason = DovecotServer::UnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        server_.emplace();
        server_->EnableTls(Certificates().SelfSigned.Certificate, Certificates().SelfSigned.Key);
        server_->AddUser("taro", "pw");
        // One message, so a successful login shows a count of 1.
        server_->PutMessages("taro", {"Subject: one\r\n\r\nbody\r\n"});
        server_->Start();
    }

    // A window for localhost, which the certificate names, on the STLS port.
    std::unique_ptr<TFormMain> Open(const std::string& extraSettings = "") {
        // Only a pin passed in `extraSettings` is stored, so by default the self-signed
        // certificate cannot be verified and the window asks.
        auto form = session.Open(server_->Port(), extraSettings);
        form->edtHostname->setText(QStringLiteral("localhost"));
        return form;
    }

    std::optional<DovecotServer> server_;
};

TEST_F(WindowTlsDovecotTest, AnUnverifiedCertificateIsTrustedOnlyWhenTheUserSaysYes) {
    const std::string fingerprint = Certificates().SelfSigned.Fingerprint;
    {
        // The answerer is scoped to the block, so its timer stops before the next block opens a
        // window.
        CertificateQuestion no(QMessageBox::No);
        auto form = Open();
        form->btnLogin->click();
        ASSERT_EQ(no.asked.size(), 1u);
        // The question shows the certificate's SHA-256 fingerprint and the reason it was not
        // verified.
        EXPECT_TRUE(no.asked[0].contains(QString::fromStdString(fingerprint)))
            << no.asked[0].toStdString();
        EXPECT_TRUE(no.asked[0].contains(QStringLiteral("unknown issuer: self-signed")));
        EXPECT_EQ(form->StatusText(), ShiftJis(u8"サーバーに接続できません(") +
                                          "Certificate not trusted (unknown issuer: self-signed); "
                                          "SHA-256 " +
                                          fingerprint + ")");
        EXPECT_EQ(EnabledMessageControls(*form), "");
        // A No stores no pin.
        EXPECT_EQ(session.home.ReadSettings().find("pin:"), std::string::npos);
    }
    {
        // A Yes pins the fingerprint under localhost and the same click goes on to log in.
        CertificateQuestion yes(QMessageBox::Yes);
        auto form = Open();
        form->btnLogin->click();
        EXPECT_EQ(yes.asked.size(), 1u);
        EXPECT_NE(session.home.ReadSettings().find("pin:localhost=string:\"" + fingerprint + "\""),
                  std::string::npos)
            << session.home.ReadSettings();
        EXPECT_EQ(form->labelNumMails->text(), QStringLiteral("1")) << "logged in at once";
        EXPECT_TRUE(form->labelSecurity->text().startsWith(QStringLiteral("TLSv1.")))
            << form->labelSecurity->text().toStdString();
        form->btnLogout->click();

        // The next login accepts the pinned certificate without asking.
        form->btnLogin->click();
        // Still one question: the pin stored by the Yes covers this login.
        EXPECT_EQ(yes.asked.size(), 1u);
        EXPECT_TRUE(form->btnLogout->isEnabled());
        form->btnLogout->click();
    }
}

// A pin for another certificate makes the window ask with a mismatch text instead of logging in;
// answering No leaves it logged out.
TEST_F(WindowTlsDovecotTest, ACertificateOtherThanThePinnedOneIsRefused) {
    CertificateQuestion no(QMessageBox::No);
    auto form =
        Open("pin:localhost=string:\"" + Certificates().OtherLocalhost.Fingerprint + "\"\n");
    form->btnLogin->click();
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_TRUE(no.asked[0].contains(QStringLiteral("not the certificate trusted for localhost")));
    EXPECT_FALSE(form->btnLogout->isEnabled());
}

} // namespace
