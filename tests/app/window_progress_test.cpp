// Progress and cancel of the long operations on the real window: a message that arrives slowly,
// marks that are answered slowly, and a real server that must keep every message when a range
// of marks is cancelled.

#include "app/work_progress.h"
#include "tests/app/window_session.h"
#include "tests/support/dovecot_test.h"
#include "tests/support/pump.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The bar waits "about half a second"; a test allows the timer's grain.
constexpr qint64 kShowDelayMs = TWorkProgress::ShowDelay.count() - 20;

const std::string kCancelled =
    ShiftJis(u8"操作を中止し、接続を切りました。このログインの削除指定は実行されません。");

// Looks at the window on every pass of the event loop while a command runs: its waits pump.
class WhileRunning {
public:
    explicit WhileRunning(std::function<void(qint64 elapsedMs)> look)
        : look_(std::move(look)) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { look_(clock_.elapsed()); });
        timer_.start(5);
    }

private:
    std::function<void(qint64)> look_;
    QElapsedTimer clock_;
    QTimer timer_;
};

struct Sample {
    qint64 ms;
    bool barShown, cancelShown;
    int value;
    QString text;
    QString spoken; // the bar's accessible name
};

// Message 4 of `bursts` bursts of 40 lines, each burst after a pause of `pauseMs`, and its size.
struct SlowMessage {
    PeerScript lines;
    int bytes = 0;
};
SlowMessage Slow(int bursts, int pauseMs) {
    SlowMessage message;
    const auto add = [&](const std::string& line) {
        message.lines.push_back(S(line));
        message.bytes += static_cast<int>(line.size()) + 2;
    };
    add("From: sender4@example.com");
    add("Subject: message 4");
    add("");
    for (int burst = 0; burst < bursts; ++burst) {
        message.lines.push_back(Pause(pauseMs));
        for (int i = 0; i < 40; ++i)
            add("line " + std::to_string(burst) + std::string(55, 'x'));
    }
    return message;
}

// The summary of message 4 with the size LIST gives, then RETR 4 up to the message's lines.
PeerScript SummaryAndRetr(int bytes) {
    return {C("TOP 4 0"),
            S("+OK"),
            S("From: sender4@example.com"),
            S("Subject: message 4"),
            S(""),
            S("."),
            C("LIST 4"),
            S("+OK 4 " + std::to_string(bytes)),
            C("RETR 4"),
            S("+OK")};
}

class WindowProgressTest : public ::testing::Test {
protected:
    // The window must be the active one for Esc to reach it.
    std::unique_ptr<TFormMain> Open(quint16 port) {
        auto form = session.Open(port);
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    WindowSession session;
};

TEST_F(WindowProgressTest, ASlowFetchShowsItsBytesAfterHalfASecondWhileTheWindowStaysUsable) {
    const SlowMessage message = Slow(8, 150);
    FakePeer peer(WindowLogin(7) + SummaryAndRetr(message.bytes) + message.lines +
                  PeerScript{S(".")});
    auto form = Open(peer.Port());
    bool shownAtLogin = false;
    {
        WhileRunning watch([&](qint64) { shownAtLogin |= form->Progress->Bar->isVisible(); });
        form->btnLogin->click();
    }
    EXPECT_FALSE(shownAtLogin) << "quick work shows no bar";

    std::vector<Sample> samples;
    const int memoWidth = form->Memo1->width();
    int widthDuringFetch = 0;
    bool menuOpened = false;
    WhileRunning watch([&](qint64 ms) {
        samples.push_back({ms, form->Progress->Bar->isVisible(),
                           form->Progress->CancelButton->isVisible(), form->Progress->Bar->value(),
                           form->Progress->Bar->text(), form->Progress->Bar->accessibleName()});
        if (ms >= 700 && widthDuringFetch == 0) {
            form->resize(form->width() + 120, form->height());
            widthDuringFetch = -1;
        } else if (widthDuringFetch == -1) {
            widthDuringFetch = form->Memo1->width();
            form->miView->popup(form->mapToGlobal(QPoint(40, 40)));
        } else if (widthDuringFetch > 0 && form->miView->isVisible()) {
            menuOpened = true;
            form->miView->close();
        }
    });
    form->miVOBody->trigger();

    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(form->StatusText(), "Message Retrieved");
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("line 7"))) << "the whole body";
    EXPECT_FALSE(form->Progress->Bar->isVisible()) << "gone when the work ends";
    EXPECT_FALSE(form->Progress->CancelButton->isVisible());

    int distinct = 0, last = -1;
    for (const Sample& s : samples) {
        if (s.ms < kShowDelayMs) {
            EXPECT_FALSE(s.barShown) << "at " << s.ms << " ms";
        }
        if (!s.barShown)
            continue;
        EXPECT_TRUE(s.cancelShown) << "at " << s.ms << " ms";
        EXPECT_GE(s.value, last) << "at " << s.ms << " ms";
        EXPECT_EQ(s.text, QString::number(s.value / 10) + QLatin1Char('%'));
        // The bar's value counts steps of its own: a screen reader hears what is counted, in
        // bytes against the size LIST gave, and how far.
        const QStringList spoken = s.spoken.split(QLatin1Char(' '));
        ASSERT_EQ(spoken.size(), 6) << s.spoken.toStdString();
        EXPECT_EQ(spoken[0], QStringLiteral("メールの受信"));
        const qint64 bytes = spoken[1].toLongLong();
        EXPECT_EQ(bytes * 1000 / message.bytes, s.value) << s.spoken.toStdString();
        EXPECT_EQ(spoken[2] + spoken[3] + spoken[4] + spoken[5],
                  QStringLiteral("/%1バイト(%2%)").arg(message.bytes).arg(s.value / 10));
        distinct += s.value != last;
        last = s.value;
    }
    EXPECT_GE(distinct, 3) << "the bar advances with the bytes";
    EXPECT_GT(last, 700) << "and comes near its end against the size from LIST";
    EXPECT_EQ(widthDuringFetch, memoWidth + 120) << "a resize is laid out during the fetch";
    EXPECT_TRUE(menuOpened);
}

TEST_F(WindowProgressTest, EscStopsAFetchWithoutQuitAndLeavesTheWindowLoggedOut) {
    const SlowMessage message = Slow(2, 1200);
    // The client must send nothing after RETR: no QUIT, which would carry out marks.
    FakePeer peer(WindowLogin(7) + PeerScript{C("DELE 2"), S("+OK marked")} +
                  SummaryAndRetr(message.bytes) + message.lines + PeerScript{S(".")});
    auto form = Open(peer.Port());
    form->btnLogin->click();
    form->edtCurrentMsgNo->setText(QStringLiteral("2"));
    form->btnDeleteIt->click();
    form->edtCurrentMsgNo->setText(QStringLiteral("4"));

    qint64 cancelledAt = -1;
    WhileRunning watch([&](qint64 ms) {
        if (cancelledAt < 0 && form->Progress->Bar->isVisible()) {
            EXPECT_EQ(form->Progress->Bar->text(), QStringLiteral("0%")) << "the header only";
            cancelledAt = ms;
            QTest::keyClick(form.get(), Qt::Key_Escape);
        }
    });
    form->miVOBody->trigger();
    ASSERT_GE(cancelledAt, kShowDelayMs);
    EXPECT_EQ(form->StatusText(), kCancelled);
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_TRUE(form->btnLogin->isEnabled());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("not exist"));
    EXPECT_FALSE(form->Progress->Bar->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return peer.ScriptUsed() || !peer.Failure().empty(); }, 5000));
    EXPECT_EQ(peer.Failure(), "");
    EXPECT_FALSE(peer.Connected());

    // Esc with no work under way does nothing.
    form->SetStatusText("idle");
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->StatusText(), "idle");
}

TEST_F(WindowProgressTest, CancelStopsARangeOfSlowMarksWhereItStands) {
    // The first two replies come well before the progress shows, even on a loaded machine.
    PeerScript marks;
    for (int n = 1; n <= 2; ++n)
        marks = marks + PeerScript{C("DELE " + std::to_string(n)), Pause(50), S("+OK marked")};
    // The third reply comes too late: the cancel has dropped the connection, and neither DELE 4
    // nor QUIT may follow.
    marks = marks + PeerScript{C("DELE 3"), Pause(1500), S("+OK marked")};
    FakePeer peer(WindowLogin(7) + marks);
    auto form = Open(peer.Port());
    form->btnLogin->click();
    form->edtDeleFrom->setText(QStringLiteral("1"));
    form->edtDeleTo->setText(QStringLiteral("7"));

    QString shownText, spoken;
    WhileRunning watch([&](qint64) {
        if (shownText.isEmpty() && form->Progress->CancelButton->isVisible()) {
            shownText = form->Progress->Bar->text();
            spoken = form->Progress->Bar->accessibleName();
            form->Progress->CancelButton->click();
        }
    });
    form->btnDelete->click();
    EXPECT_EQ(shownText, QStringLiteral("2 / 7")) << "the message reached against the range";
    EXPECT_EQ(spoken, QStringLiteral("削除指定 2 / 7 通 (28%)")) << "what a screen reader hears";
    EXPECT_EQ(form->StatusText(), kCancelled);
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_FALSE(form->Progress->CancelButton->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return peer.ScriptUsed() || !peer.Failure().empty(); }, 5000));
    EXPECT_EQ(peer.Failure(), "");
}

class WindowProgressDovecotTest : public DovecotTest {
protected:
    WindowSession session;
};

TEST_F(WindowProgressDovecotTest, ACancelledRangeOfMarksDeletesNothing) {
    constexpr int kCount = 200;
    std::vector<std::string> messages;
    for (int n = 1; n <= kCount; ++n)
        messages.push_back("Message-ID: <" + std::to_string(n) +
                           "@pelmora.test>\r\nSubject: " + std::to_string(n) + "\r\n\r\nbody\r\n");
    Server().AddUser("taro", "pw");
    Server().PutMessages("taro", messages);
    const std::vector<std::string> before = Server().MessageIds("taro");
    auto form = session.Open(Server().Port());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->btnLogin->click();
    ASSERT_EQ(form->labelNumMails->text(), QString::number(kCount));
    form->edtDeleFrom->setText(QStringLiteral("1"));
    form->edtDeleTo->setText(QString::number(kCount));

    // Dovecot may answer before the window reads, so no mark need wait. Once three messages are
    // marked, the key press is queued as a user's would be; the window sees it before the next.
    bool sent = false;
    QObject::connect(form->Progress->Bar, &QProgressBar::valueChanged, [&](int value) {
        if (sent || value < 3 * 1000 / kCount)
            return;
        sent = true;
        QMetaObject::invokeMethod(
            form.get(), [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }, Qt::QueuedConnection);
    });
    form->btnDelete->click();

    ASSERT_TRUE(sent) << form->StatusText();
    EXPECT_EQ(form->Progress->Bar->value(), 3 * 1000 / kCount) << "no fourth mark";
    EXPECT_EQ(form->StatusText(), kCancelled);
    EXPECT_EQ(EnabledMessageControls(*form), "");
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("taro"), before);
}

} // namespace
