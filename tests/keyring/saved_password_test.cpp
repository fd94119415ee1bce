// パスワードを保存する against a real Secret Service: a GNOME keyring in a private D-Bus session
// (in_private_keyring.sh), and, run apart, a session bus that cannot be reached. The password is
// stored after a login that succeeded and only then, fills the field at the next start, is
// removed when the item is turned off, and never reaches the settings file.

#include "app/form_main.h"
#include "app/password_keyring.h"
#include "tests/app/window_session.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

const std::string kPassword = "s3cret-Pelmora";

PeerScript LoginWith(const std::string& passReply) {
    return {S("+OK POP3 ready"), C("CAPA"), S("-ERR unknown command"),
            C("USER taro"),      S("+OK"),  C("PASS " + kPassword),
            S(passReply)};
}

PeerScript Quit() {
    return {C("QUIT"), S("+OK bye"), CloseConnection()};
}

class SavedPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString reason = PasswordKeyring::UnavailableReason();
        ASSERT_TRUE(reason.isEmpty())
            << "run me through in_private_keyring.sh: " << reason.toStdString();
        PasswordKeyring::Remove("127.0.0.1", "taro");
    }

    // A window started from stored settings, as the program starts; the password field is left
    // as the start filled it.
    std::unique_ptr<TFormMain> Start(std::uint16_t port, const std::string& extra) {
        session.home.WriteSettings("hostname=string:\"127.0.0.1\"\nuserid=string:\"taro\"\n"
                                   "port=dword:" +
                                   std::to_string(port) + "\n" + extra);
        auto form = std::make_unique<TFormMain>();
        form->show();
        return form;
    }

    WindowSession session;
};

TEST_F(SavedPasswordTest, StoredAfterASuccessfulLoginReadAtStartRemovedWhenTurnedOff) {
    {
        FakePeer refusing(LoginWith("-ERR [AUTH] Authentication failed.") + Quit());
        auto form = Start(refusing.Port(), "savepassword=dword:1\n");
        EXPECT_TRUE(form->miFSavePassword->isEnabled());
        EXPECT_TRUE(form->miFSavePassword->isChecked());
        EXPECT_EQ(form->edtPassword->text(), QString()) << "nothing stored yet";
        form->edtPassword->setText(QString::fromStdString(kPassword));
        form->btnLogin->click();
        EXPECT_EQ(PasswordKeyring::Read("127.0.0.1", "taro"), std::nullopt)
            << "a refused password is not kept";
    }
    {
        FakePeer accepting(LoginWith("+OK") + Stat(0) + Rset());
        auto form = Start(accepting.Port(), "savepassword=dword:1\n");
        form->edtPassword->setText(QString::fromStdString(kPassword));
        form->btnLogin->click();
        ASSERT_TRUE(form->btnLogout->isEnabled()) << form->StatusText();
        EXPECT_EQ(PasswordKeyring::Read("127.0.0.1", "taro"), kPassword);
        form->close();
    }
    EXPECT_NE(session.home.ReadSettings().find("savepassword=dword:1"), std::string::npos);
    {
        auto form = Start(110, "savepassword=dword:1\n");
        EXPECT_EQ(form->edtPassword->text(), QString::fromStdString(kPassword))
            << "filled at start";
        EXPECT_TRUE(form->btnLogin->isEnabled());
        form->miFSavePassword->trigger();
        EXPECT_FALSE(form->miFSavePassword->isChecked());
        EXPECT_EQ(PasswordKeyring::Read("127.0.0.1", "taro"), std::nullopt) << "removed";
        form->close();
    }
    EXPECT_NE(session.home.ReadSettings().find("savepassword=dword:0"), std::string::npos);
    EXPECT_EQ(session.home.ReadSettings().find(kPassword), std::string::npos)
        << session.home.ReadSettings();
}

TEST_F(SavedPasswordTest, NothingIsStoredWhileTheItemIsOff) {
    FakePeer accepting(LoginWith("+OK") + Stat(0) + Rset());
    auto form = Start(accepting.Port(), "");
    EXPECT_FALSE(form->miFSavePassword->isChecked()) << "off by default";
    form->edtPassword->setText(QString::fromStdString(kPassword));
    form->btnLogin->click();
    ASSERT_TRUE(form->btnLogout->isEnabled()) << form->StatusText();
    EXPECT_EQ(PasswordKeyring::Read("127.0.0.1", "taro"), std::nullopt);
    form->close();
    EXPECT_EQ(session.home.ReadSettings().find(kPassword), std::string::npos);
}

// Run with a session bus address that leads nowhere.
TEST(NoSecretService, TheItemIsDisabledAndItsTipSaysWhy) {
    WindowSession session;
    ASSERT_FALSE(PasswordKeyring::UnavailableReason().isEmpty());
    auto form = session.Open(110, "savepassword=dword:1\n");
    EXPECT_FALSE(form->miFSavePassword->isEnabled());
    EXPECT_TRUE(form->miFSavePassword->toolTip().contains(QStringLiteral("D-Bus")))
        << form->miFSavePassword->toolTip().toStdString();
    // What a screen reader says of the item: a menu item is read by its text alone.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form->miFile);
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (int i = 0; i < menu->childCount(); ++i)
        if (menu->child(i)->object() == form->miFSavePassword) {
            names << menu->child(i)->text(QAccessible::Name);
            EXPECT_TRUE(menu->child(i)->state().disabled);
        }
    EXPECT_EQ(names, QStringList{QStringLiteral("パスワードを保存する(S) (利用できません)")});
}

} // namespace
