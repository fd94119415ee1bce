// A client killed outright (SIGKILL) at any step of a session that marks messages leaves every
// message in the maildir: only QUIT deletes, and a killed process sends none.

#include "tests/support/dovecot_test.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The steps in the order marking_client prints them, so the first run kills it just after login
// and the last after three marks.
const char* const kSteps[] = {"login", "mark 1", "summary 2", "mark 2", "message 3", "mark 3"};

class KilledClientTest : public DovecotTest {};

TEST_F(KilledClientTest, KillingTheClientAfterAnyStepDeletesNothing) {
    std::vector<std::string> messages;
    std::vector<std::string> ids;
    for (int n = 1; n <= 4; ++n) {
        ids.push_back("<kill-" + std::to_string(n) + "@pelmora.test>");
        messages.push_back("Message-ID: " + ids.back() + "\r\nSubject: message " +
                           std::to_string(n) + "\r\n\r\nBody " + std::to_string(n) + ".\r\n");
    }
    Server().AddUser("taro", "pw");
    Server().PutMessages("taro", messages);
    const QString program = QCoreApplication::applicationDirPath() + "/marking_client";
    // Every step starts a fresh client against the same maildir, which holds only because no
    // earlier run deleted anything; one deletion would fail every later comparison as well.
    for (const char* step : kSteps) {
        SCOPED_TRACE(step);
        QTemporaryDir folder;
        QProcess client;
        client.start(program, {QString::number(Server().Port()), folder.path()});
        ASSERT_TRUE(client.waitForStarted());
        std::string reached;
        // Reads until the step's own name arrives; a line starting "failed" means the client met
        // an exception and ended, so the test stops there.
        while (reached != step) {
            ASSERT_TRUE(client.canReadLine() || client.waitForReadyRead(10000))
                << "the client stopped after '" << reached << "'";
            // A read can bring part of a line only; wait again until a whole line is there.
            if (!client.canReadLine())
                continue;
            reached = client.readLine().trimmed().toStdString();
            ASSERT_FALSE(reached.starts_with("failed")) << reached;
        }
        client.kill(); // SIGKILL
        ASSERT_TRUE(client.waitForFinished());
        EXPECT_EQ(client.exitStatus(), QProcess::CrashExit);
        // Waits for the server to end the dropped session, so the maildir is read only after it
        // settles.
        Server().WaitUntilSessionsEnd();
        // All four ids in their order, after every step, even after three marks.
        EXPECT_EQ(Server().MessageIds("taro"), ids);
    }
}

} // namespace
