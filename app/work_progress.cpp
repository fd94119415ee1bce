#include "app/work_progress.h"

#include "app/application.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>

namespace {

// The bar counts in steps of its own, so that totals beyond an int fit.
constexpr int kSteps = 1000;

} // namespace

TWorkProgress::TWorkProgress(QStatusBar* statusBar, std::function<void()> cancel)
    : QObject(statusBar)
    , Bar(new QProgressBar(statusBar))
    , CancelButton(new QPushButton(QStringLiteral("キャンセル"), statusBar))
    , cancel_(std::move(cancel))
    , escape_(new QShortcut(QKeySequence(Qt::Key_Escape), statusBar->window())) {
    Bar->setObjectName(QStringLiteral("WorkProgress"));
    Bar->setRange(0, kSteps);
    Bar->setFixedSize(160, statusBar->height() - 4);
    // Named by what it counts once an operation starts (UpdateBar).
    Bar->setAccessibleName(QStringLiteral("進行状況"));
    Bar->setAccessibleDescription(QStringLiteral("実行中の処理の進行状況"));
    CancelButton->setObjectName(QStringLiteral("btnCancelWork"));
    const QString cancelTip = QStringLiteral(
        "実行中の処理を中止し、接続を切ります。このログインの削除指定は実行されません。(Esc)");
    CancelButton->setToolTip(cancelTip);
    CancelButton->setAccessibleDescription(cancelTip);
    CancelButton->setFixedHeight(statusBar->height() - 2);
    CancelButton->setFocusPolicy(Qt::NoFocus);
    statusBar->addPermanentWidget(Bar);
    statusBar->addPermanentWidget(CancelButton);
    Bar->hide();
    CancelButton->hide();

    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, Guarded([this] { Cancel(); }));
    connect(CancelButton, &QPushButton::clicked, this, Guarded([this] { Cancel(); }));
    showTimer_.setSingleShot(true);
    // A coarse timer may fire 5 % early; quick work must never flash the bar.
    showTimer_.setTimerType(Qt::PreciseTimer);
    showTimer_.setInterval(ShowDelay);
    connect(&showTimer_, &QTimer::timeout, this, Guarded([this] { Show(); }));
}

TWorkProgress::TScope::TScope(TWorkProgress& progress, TUnit unit, std::int64_t total)
    : progress_(progress) {
    progress_.Begin(unit, total);
}

TWorkProgress::TScope::~TScope() {
    progress_.End();
}

void TWorkProgress::Begin(TUnit unit, std::int64_t total) {
    running_ = true;
    cancelled_ = false;
    unit_ = unit;
    total_ = total;
    done_ = 0;
    UpdateBar();
    escape_->setEnabled(true);
    showTimer_.start();
}

void TWorkProgress::End() {
    running_ = false;
    showTimer_.stop();
    escape_->setEnabled(false);
    Bar->hide();
    CancelButton->hide();
}

void TWorkProgress::Show() {
    if (!running_)
        return;
    Bar->show();
    CancelButton->show();
}

void TWorkProgress::SetTotal(std::int64_t total) {
    total_ = total;
    UpdateBar();
}

// A server that answers before the window reads (a fast line, a large message) leaves the
// component's waits nothing to wait for, so they never pump: the bar is painted and Esc or Cancel
// are seen here too. Called at most every report interval for bytes, once per mark for a range.
void TWorkProgress::SetDone(std::int64_t done) {
    done_ = done;
    UpdateBar();
    QCoreApplication::processEvents();
}

// An unknown total shows a busy bar. The size LIST gave may differ a little from what arrives,
// so the bar never runs past its end. The bar's value counts steps of its own, so its accessible
// name says what is counted and how far, in the operation's own unit.
void TWorkProgress::UpdateBar() {
    const bool messages = unit_ == TUnit::Messages;
    const QString what = messages ? QStringLiteral("削除指定") : QStringLiteral("メールの受信");
    const QString unit = messages ? QStringLiteral("通") : QStringLiteral("バイト");
    QString name;
    if (total_ <= 0) {
        Bar->setRange(0, 0);
        Bar->setFormat(QString());
        name = QStringLiteral("%1 %2 %3").arg(what).arg(std::max<std::int64_t>(done_, 0)).arg(unit);
    } else {
        const std::int64_t done = std::clamp<std::int64_t>(done_, 0, total_);
        const int steps = static_cast<int>(done * kSteps / total_);
        Bar->setRange(0, kSteps);
        Bar->setValue(steps);
        if (messages)
            Bar->setFormat(QStringLiteral("%1 / %2").arg(done).arg(total_));
        else
            Bar->setFormat(QStringLiteral("%p%"));
        name = QStringLiteral("%1 %2 / %3 %4 (%5%)")
                   .arg(what)
                   .arg(done)
                   .arg(total_)
                   .arg(unit)
                   .arg(steps / (kSteps / 100));
    }
    if (Bar->accessibleName() != name)
        Bar->setAccessibleName(name);
}

bool TWorkProgress::TakeCancelled() {
    const bool cancelled = cancelled_;
    cancelled_ = false;
    return cancelled;
}

void TWorkProgress::Cancel() {
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    cancel_();
}
