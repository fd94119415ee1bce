#pragma once
// Progress and cancel for the window's long operations (a fetch, a range of marks): a bar and a
// Cancel button in the status bar that appear once an operation has lasted ShowDelay and go when
// it ends, however it ends. Esc cancels as the button does while an operation runs.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

class QProgressBar;
class QPushButton;
class QShortcut;
class QStatusBar;

class TWorkProgress : public QObject {
public:
    static constexpr std::chrono::milliseconds ShowDelay{500};
    enum class TUnit { Bytes, Messages };

    // `cancel` stops the operation under way; it is called at most once per operation.
    TWorkProgress(QStatusBar* statusBar, std::function<void()> cancel);

    // One operation, from construction to destruction. Total 0 or less: not known yet.
    class TScope {
    public:
        TScope(TWorkProgress& progress, TUnit unit, std::int64_t total = 0);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TWorkProgress& progress_;
    };

    void SetTotal(std::int64_t total);
    void SetDone(std::int64_t done);
    bool Running() const { return running_; }
    // Cancel was asked for during the operation under way or the last one; TakeCancelled
    // answers once and forgets it.
    bool Cancelled() const { return cancelled_; }
    bool TakeCancelled();
    void Cancel();

    QProgressBar* Bar;
    QPushButton* CancelButton;

private:
    void Begin(TUnit unit, std::int64_t total);
    void End();
    void Show();
    void UpdateBar();

    std::function<void()> cancel_;
    QShortcut* escape_;
    QTimer showTimer_;
    bool running_ = false;
    bool cancelled_ = false;
    TUnit unit_ = TUnit::Bytes;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
};
