/*
 * Emulates Windows message windows on Qt. Registered classes and created windows live in one
 * registry; each window handle, a counted integer, maps to a QObject that calls the class's window
 * procedure. PostMessage posts a custom event to that object, and Qt delivers it on the object's
 * thread; Windows-style timers become Qt timers that dispatch WM_TIMER. The registry's mutex
 * guards the window map so other threads can post, while classes, timers and destruction belong to
 * the GUI thread. WaitMessage blocks in Qt's event loop until something was delivered.
 */
#include "platform/message_window.h"
#include "platform/message_window_delivery.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>
#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win {
namespace {

// Registered once during static initialization, so the type never collides with Qt's own events.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::function<bool()> prepare)
        : QEvent(kMessageEvent)
        , Message(message)
        , WParam(wParam)
        , LParam(lParam)
        , Prepare(std::move(prepare)) {}

    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    // Runs at delivery, just before dispatch; false drops the message, and an empty function
    // always lets it through.
    std::function<bool()> Prepare;
};

class Window : public QObject {
public:
    // The extra bytes become whole LONG_PTR slots, rounded down and zeroed; 20 bytes on a 64-bit
    // build give 2 slots, and a negative count gives none.
    Window(HWND handle, WNDPROC procedure, int extraBytes)
        : handle_(handle)
        , procedure_(procedure)
        , extra_(std::max(extraBytes, 0) / sizeof(LONG_PTR), 0) {}

    std::vector<LONG_PTR>& Extra() { return extra_; }

    // Reusing an id replaces that timer. Elapse 0 runs at 10 ms, and values above INT_MAX are
    // clamped so the cast to int holds. Returns the id, or 0 when Qt starts no timer.
    UINT_PTR StartTimer(UINT_PTR id, UINT elapse) {
        StopTimer(id);
        // As on Windows: no faster than 10 ms, no slower than INT_MAX ms.
        const int interval = static_cast<int>(std::clamp<UINT>(elapse, 10, INT_MAX));
        // PreciseTimer keeps millisecond accuracy instead of Qt's coarse default.
        const int qtId = startTimer(interval, Qt::PreciseTimer);
        if (qtId == 0)
            return 0;
        timers_[qtId] = id;
        return id;
    }

    // A linear search, since the map is keyed by Qt's id rather than the window's.
    bool StopTimer(UINT_PTR id) {
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second == id) {
                killTimer(it->first);
                timers_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Destroying a window from inside its own procedure must wait until the procedure returned.
    void Destroy() {
        // Timers stop at once, so no WM_TIMER follows destruction.
        for (const auto& [qtId, id] : timers_)
            killTimer(qtId);
        timers_.clear();
        // With no procedure, events still queued for this object, or arriving before a deferred
        // deletion, are dropped.
        procedure_ = nullptr;
        if (depth_ > 0)
            deleteLater();
        else
            delete this;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kMessageEvent)
            return QObject::event(event);
        auto* message = static_cast<MessageEvent*>(event);
        // Prepare runs only while the window is alive, so side effects such as a host lookup
        // filling its buffer happen only then.
        if (procedure_ && (!message->Prepare || message->Prepare()))
            Dispatch(message->Message, message->WParam, message->LParam);
        return true;
    }

    void timerEvent(QTimerEvent* event) override {
        // Qt timer ids this window did not start are ignored.
        if (const auto it = timers_.find(event->timerId()); it != timers_.end())
            Dispatch(WM_TIMER, it->second, 0);
    }

private:
    // A procedure that let an exception escape would carry it across Qt's event loop.
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (!procedure_)
            return;
        // Counts nested dispatches, which arise when a procedure processes messages itself;
        // Destroy defers deletion while any is active.
        ++depth_;
        procedure_(handle_, message, wParam, lParam);
        --depth_;
    }

    HWND handle_;
    WNDPROC procedure_;
    std::vector<LONG_PTR> extra_;
    std::map<int, UINT_PTR> timers_; // Qt's timer id -> the window's timer id
    int depth_ = 0;
};

// Sees every event the application object delivers on the GUI thread.
class DeliveryCounter : public QObject {
public:
    // Counts every event passing the application object's filter; WaitMessage compares it before
    // and after waiting.
    std::uint64_t Delivered = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++Delivered;
        // Returning false lets every event go on to its receiver.
        return false;
    }
};

struct ClassRecord {
    std::string name;
    // After registration, record.lpszClassName points into `name`, so the stored record owns its
    // class name.
    WNDCLASS record;
};

// Never destroyed: a host lookup finishing while the program exits may still look for its window.
struct Registry {
    std::mutex mutex; // windows may be looked up by PostMessage on other threads
    std::unordered_map<HWND, Window*> windows;
    // Handles count up from 1 and are never reused.
    HWND lastHandle = 0;
    std::map<std::string, ClassRecord> classes; // GUI thread only
};

Registry& Windows() {
    static auto* registry = new Registry;
    return *registry;
}

// The lock covers only the lookup; the pointer is used after the lock is released.
Window* Find(HWND handle) {
    auto& registry = Windows();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(handle);
    return it == registry.windows.end() ? nullptr : it->second;
}

// The index must be a non-negative multiple of sizeof(LONG_PTR) inside the extra bytes; on a
// 64-bit build index 8 is slot 1 and index 4 gives null, making both accessors return 0.
LONG_PTR* Slot(HWND handle, int index) {
    Window* window = Find(handle);
    if (!window || index < 0 || index % sizeof(LONG_PTR) != 0)
        return nullptr;
    const auto at = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    return at < window->Extra().size() ? &window->Extra()[at] : nullptr;
}

} // namespace

HINSTANCE GetModuleHandle(const char* moduleName) {
    // Only the null name gets a nonzero instance handle; any named module gives 0.
    return moduleName ? 0 : 0x400000;
}

bool GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wndClass) {
    auto& classes = Windows().classes;
    const auto it = className ? classes.find(className) : classes.end();
    // A class is found only under the instance it was registered with.
    if (it == classes.end() || it->second.record.hInstance != instance)
        return false;
    *wndClass = it->second.record;
    return true;
}

ATOM RegisterClass(const WNDCLASS* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc)
        return 0;
    auto& classes = Windows().classes;
    const std::string name = wndClass->lpszClassName;
    // A name already registered fails with 0 instead of replacing the class.
    if (classes.count(name))
        return 0;
    auto& stored = classes[name];
    stored.name = name;
    stored.record = *wndClass;
    stored.record.lpszClassName = stored.name.c_str();
    // Atoms follow the class count, so the first class gets 0xC001; classes are never removed, so
    // atoms do not repeat.
    return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowEx(DWORD, const char* className, const char*, DWORD, int, int, int, int, HWND,
                    HMENU, HINSTANCE, void*) {
    auto& registry = Windows();
    // Only the class, through its procedure and extra-byte count, shapes the window; style,
    // position, parent and the other arguments are ignored.
    const auto it = className ? registry.classes.find(className) : registry.classes.end();
    if (it == registry.classes.end())
        return 0;
    std::lock_guard lock(registry.mutex);
    const HWND handle = ++registry.lastHandle;
    registry.windows[handle] =
        new Window(handle, it->second.record.lpfnWndProc, it->second.record.cbWndExtra);
    return handle;
}

bool DestroyWindow(HWND handle) {
    Window* window = nullptr;
    {
        auto& registry = Windows();
        std::lock_guard lock(registry.mutex);
        const auto it = registry.windows.find(handle);
        if (it == registry.windows.end())
            return false;
        window = it->second;
        registry.windows.erase(it);
    }
    // Once erased, the window can no longer be found by posting threads, so Destroy runs outside
    // the lock.
    window->Destroy();
    return true;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    LONG_PTR* slot = Slot(window, index);
    if (!slot)
        return 0;
    // Returns the previous value, or 0 when the slot is invalid.
    return std::exchange(*slot, value);
}

LONG_PTR GetWindowLongPtr(HWND window, int index) {
    const LONG_PTR* slot = Slot(window, index);
    return slot ? *slot : 0;
}

// Every message gets 0.
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain post has no prepare step.
    return detail::PostPreparedMessage(window, message, wParam, lParam, {});
}

bool detail::PostPreparedMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                 std::function<bool()> prepare) {
    auto& registry = Windows();
    // Held while posting, so the window cannot be destroyed in between on the GUI thread.
    std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(handle);
    if (it == registry.windows.end())
        return false;
    // Qt owns the event from here and delivers it on the thread of the window's object.
    QCoreApplication::postEvent(it->second,
                                new MessageEvent(message, wParam, lParam, std::move(prepare)));
    return true;
}

UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapse, TIMERPROC callback) {
    Window* window = Find(handle);
    // Timers with a callback are refused with 0; only WM_TIMER to the window procedure is
    // supported.
    if (!window || callback)
        return 0;
    return window->StartTimer(id, elapse);
}

bool KillTimer(HWND handle, UINT_PTR id) {
    Window* window = Find(handle);
    return window && window->StopTimer(id);
}

void ProcessMessages() {
    // Handles pending events and returns without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitMessage() {
    // The filter is installed on the first call, so a QCoreApplication must exist by then.
    static auto* counter = [] {
        auto* filter = new DeliveryCounter;
        QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const std::uint64_t before = counter->Delivered;
    // Qt may deliver the posted events it finds and then block: a posted event that ended the
    // caller's wait must not leave it asleep until some later event.
    const auto connection =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            // wakeUp makes processEvents return instead of sleeping once something was delivered.
            if (counter->Delivered != before)
                dispatcher->wakeUp();
        });
    // Blocks only when no event is pending.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The lambda captures this call's locals by reference, so it must not fire after the wait
    // ends.
    QObject::disconnect(connection);
}

} // namespace win
