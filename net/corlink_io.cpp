#include "net/corlink.h"

#include <cstring>

namespace {

// Runs TimerOff however a timed operation ends.
class TimerOffGuard {
public:
    explicit TimerOffGuard(TCorlink& component)
        : component_(component) {}
    ~TimerOffGuard() { component_.TimerOff(); }
    TimerOffGuard(const TimerOffGuard&) = delete;
    TimerOffGuard& operator=(const TimerOffGuard&) = delete;

private:
    TCorlink& component_;
};

} // namespace

void TCorlink::SendBuffer(const char* Buffer, std::uint16_t Length) {
    SendBytes(Buffer, Length != 0 ? Length : strnlen(Buffer, 0x10000));
}

void TCorlink::Write(const std::string& Text) {
    ReportStatus(8, "Write");
    // Text after an embedded NUL is not sent.
    SendBytes(Text.c_str(), strnlen(Text.c_str(), 0x10000));
}

void TCorlink::Writeln(const std::string& Text) {
    ReportStatus(8, "Writeln");
    Write(Text + "\r\n");
}

void TCorlink::SendBytes(const char* Buffer, std::size_t Length) {
    ReportStatus(4, "Sending Buffer");
    TimerOn();
    const auto start = std::chrono::steady_clock::now();
    TimerOffGuard guard(*this);
    if (!Canceled) {
        if (Length > 0xFFFF)
            throw ERangeError();
        std::size_t remaining = Length;
        while (remaining > 0 && !Canceled) {
            const int count =
                Transport->Write(Buffer + (Length - remaining), static_cast<int>(remaining));
            if (count == 0)
                break;
            if (count > 0) {
                remaining -= static_cast<std::size_t>(count);
                continue;
            }
            RaiseSocketError(Transport->LastError(), win::WSAEWOULDBLOCK);
            // The peer is not taking data: sleep until it does rather than retry at once, and
            // let the time-out end a peer that never does. No messages are processed here.
            if (!Transport->WaitWritable(RemainingTime(start)))
                TimerTriggered(Timer.get());
        }
    }
    if (Canceled) {
        Canceled = false;
        throw EAbortError("Socket send aborted");
    }
}

std::string TCorlink::ReadLn() {
    return std::string(ReadLnView());
}

std::string_view TCorlink::ReadLnView() {
    ReportStatus(8, "ReadLn");
    TimerOn();
    TimerOffGuard guard(*this);
    std::string_view line;
    for (;;) {
        if (Input.TakeLine(line))
            return line;
        const int count = Input.Fill(*Transport);
        if (count > 0)
            continue;
        // The peer has closed (bytes of an unfinished line are dropped), or the socket was
        // closed and replaced while this call processed messages.
        if (count == 0 || Transport->LastError() == win::WSAENOTCONN) {
            LastErrorNo = Transport->LastError();
            Input.Clear();
            return {};
        }
        RaiseSocketError(Transport->LastError(), win::WSAEWOULDBLOCK);
        // Nothing to read yet. The recv just made re-armed the read notification, so the wait
        // wakes for new data as well as for the timer and any other message.
        if (!Canceled) {
            ArmTimer();
            win::WaitMessage();
        }
        if (Canceled) {
            Canceled = false;
            throw EAbortError("Socket readln aborted");
        }
    }
}

std::string TCorlink::Transaction(const std::string& Command) {
    ReportStatus(8, "Transaction");
    ReplyNumber = 0;
    Writeln(Command);
    LastReply = ReadLn();
    if (!LastReply.empty()) {
        ReportStatus(1, LastReply);
        std::size_t digits = 0;
        while (digits < 10 && digits < LastReply.size() && LastReply[digits] >= '0' &&
               LastReply[digits] <= '9')
            ++digits;
        if (digits > 0) {
            const std::int64_t value = std::stoll(LastReply.substr(0, digits));
            const std::int64_t number = value > INT32_MAX ? 0 : value;
            if (number > INT16_MAX)
                throw ERangeError();
            ReplyNumber = static_cast<std::int16_t>(number);
        }
    }
    return LastReply;
}

bool TCorlink::DataAvailable() {
    ReportStatus(8, "Data Available");
    return !Input.Empty() || Transport->Pending();
}

void TCorlink::ClearInput() {
    ReportStatus(8, "Clearing Input");
    // Only what has arrived by now is dropped; errors do not matter here.
    Input.Clear();
    const auto scratch = std::make_unique_for_overwrite<char[]>(0x10000);
    try {
        Transport->Read(scratch.get(), 0x10000);
    } catch (const ESockError&) {
        // A secure session that broke down has nothing left to drop.
    }
}
