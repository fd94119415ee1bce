#pragma once
// A bare POP3 client for the server's tests: it sends one line and gives back the raw reply,
// pumping the event loop (where the server runs) until the reply is complete.

#include "tests/support/pump.h"

#include <QTcpSocket>
#include <string>

class Pop3Client {
public:
    // Connects and returns once the greeting is in, or fails the wait.
    explicit Pop3Client(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        greeting_ = ReadUntil("\r\n");
    }

    const std::string& Greeting() const { return greeting_; }

    // A command with a one-line reply; the reply keeps its CR LF.
    std::string Command(const std::string& line) {
        Send(line + "\r\n");
        return ReadUntil("\r\n");
    }
    // A command with a multi-line reply when it succeeds: everything up to and including the
    // terminating ".", byte-stuffing and all. A refusal is one line.
    std::string MultiLine(const std::string& line) {
        Send(line + "\r\n");
        return MultiLineReply();
    }
    // The next one-line reply, for commands sent together with Send.
    std::string Reply() { return ReadUntil("\r\n"); }
    // The next reply that is multi-line when it succeeds.
    std::string MultiLineReply() {
        std::string reply = ReadUntil("\r\n");
        if (reply.starts_with("+OK"))
            reply += Read([](const std::string& pending) -> std::size_t {
                if (pending.starts_with(".\r\n"))
                    return 3;
                const std::size_t at = pending.find("\r\n.\r\n");
                return at == std::string::npos ? 0 : at + 5;
            });
        return reply;
    }
    void Send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // The server has closed the connection.
    bool WaitClosed() {
        return PumpUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
    }
    // Drops the connection without QUIT.
    void Drop() { socket_.abort(); }

private:
    std::string ReadUntil(const std::string& end) {
        return Read([&](const std::string& pending) -> std::size_t {
            const std::size_t at = pending.find(end);
            return at == std::string::npos ? 0 : at + end.size();
        });
    }
    // Pumps until `complete` finds the end of a reply in what has arrived (its length, 0 while
    // incomplete), and takes the reply; "" on time-out.
    template <class Complete> std::string Read(Complete complete) {
        std::size_t length = 0;
        const bool arrived = PumpUntil([&] {
            const QByteArray data = socket_.readAll();
            pending_.append(data.constData(), static_cast<std::size_t>(data.size()));
            length = complete(pending_);
            return length != 0;
        });
        if (!arrived)
            return "";
        std::string reply = pending_.substr(0, length);
        pending_.erase(0, length);
        return reply;
    }

    QTcpSocket socket_;
    std::string greeting_;
    std::string pending_;
};
