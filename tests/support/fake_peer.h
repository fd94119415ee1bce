#pragma once
// A scripted peer on 127.0.0.1, port 0, on the test's own thread: the client's waits pump the
// event loop, so the peer answers from inside them. A script is a list of steps built from named
// pieces: what the server sends (S), what the client must send (C, compared byte for byte),
// pauses, the server's close and the start of TLS. The peer serves one connection.

#include <QSslSocket>
#include <QTcpServer>
#include <string>
#include <vector>

struct PeerStep {
    enum Kind { Send, Expect, Pause, Close, StartTls, Quiet };
    Kind kind;
    std::string bytes;    // Send, Expect; StartTls: the certificate's PEM file
    int milliseconds = 0; // Pause
    std::string key = {}; // StartTls: the key's PEM file (an EC key)

    bool operator==(const PeerStep&) const = default;
};

using PeerScript = std::vector<PeerStep>;

// A server line, CR LF appended.
PeerStep S(const std::string& line);
// A client line, CR LF appended.
PeerStep C(const std::string& line);
// Server bytes as they are.
PeerStep SBytes(const std::string& bytes);
PeerStep Pause(int milliseconds);
PeerStep CloseConnection();
// The server side of a TLS handshake; later steps send and expect through the session.
PeerStep StartTls(const std::string& certificateFile, const std::string& keyFile);
// The client has sent nothing beyond what the script expected so far: after a Pause, it shows
// a command that went out before the reply to the one before it.
PeerStep Quiet();

PeerScript operator+(PeerScript first, const PeerScript& second);

class FakePeer {
public:
    explicit FakePeer(PeerScript script);

    quint16 Port() const { return server_.serverPort(); }
    // Every step was carried out and nothing was sent beyond what the script expects.
    bool ScriptUsed() const { return next_ == script_.size() && received_.empty(); }
    // What the client sent that no step has matched yet.
    const std::string& Unmatched() const { return received_; }
    // The first difference between what the client sent and the script; empty if none.
    const std::string& Failure() const { return failure_; }
    // Keeps the accepted connection from reading, so the client's sends back up.
    void StopReading();
    bool Connected() const {
        return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
    }

private:
    // Accepts connections as QSslSocket, so that a StartTls step can turn them secure.
    class Server : public QTcpServer {
    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    void Accept();
    void Receive();
    void Run();

    PeerScript script_;
    std::size_t next_ = 0;
    std::string received_;
    std::string failure_;
    bool paused_ = false;
    Server server_;
    QSslSocket* socket_ = nullptr;
};
