#include "net/corlink.h"

#include "platform/scope_exit.h"

#include <cstring>

void TCorlink::SendBuffer(const char* Buffer, std::uint16_t Length) {
    SendBytes(Buffer, Length != 0 ? Length : strnlen(Buffer, 0x10000));
}

void TCorlink::Write(const std::string& Text) {
    ReportStatus(rlTrace, "Write");
    // Text after an embedded NUL is not sent.
    SendBytes(Text.c_str(), strnlen(Text.c_str(), 0x10000));
}

void TCorlink::Writeln(const std::string& Text) {
    ReportStatus(rlTrace, "Writeln");
    Write(Text + "\r\n");
}

void TCorlink::SendBytes(const char* Buffer, std::size_t Length) {
    ReportStatus(rlSocket, "Sending Buffer");
    TimerOn();
    const auto start = std::chrono::steady_clock::now();
    const TScopeExit timerOff([this] { TimerOff(); });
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
    EndIfCanceled("Socket send aborted");
}

std::string TCorlink::ReadLn() {
    return std::string(ReadLnView());
}

std::string_view TCorlink::ReadLnView() {
    ReportStatus(rlTrace, "ReadLn");
    TimerOn();
    const TScopeExit timerOff([this] { TimerOff(); });
    std::string_view line;
    for (;;) {
        // A cancel stands until it is spent: a read called after one fails at once, as a read
        // whose wait it ended does.
        EndIfCanceled("Socket readln aborted");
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
        // Nothing to read yet.
        WaitForRead();
    }
}

std::string TCorlink::Transaction(const std::string& Command) {
    ReportStatus(rlTrace, "Transaction");
    ReplyNumber = 0;
    Writeln(Command);
    LastReply = ReadLn();
    if (!LastReply.empty()) {
        ReportStatus(rlReplies, LastReply);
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
    ReportStatus(rlTrace, "Data Available");
    return !Input.Empty() || Transport->Pending();
}

void TCorlink::ClearInput() {
    ReportStatus(rlTrace, "Clearing Input");
    // Only what has arrived by now is dropped; errors do not matter here.
    Input.Clear();
    const auto scratch = std::make_unique_for_overwrite<char[]>(0x10000);
    try {
        Transport->Read(scratch.get(), 0x10000);
    } catch (const ESockError&) {
        // A secure session that broke down has nothing left to drop.
    }
}
