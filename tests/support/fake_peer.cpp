/*
 * Plays a scripted peer for client tests: it listens on a local port, serves one connection as a
 * QSslSocket and walks a list of steps that send bytes, await expected client lines, pause, close,
 * start TLS or check that nothing has arrived. Run is re-entered whenever bytes arrive or a pause
 * ends, and it stops at the first mismatch, which it keeps in failure_. S and C add CR LF to a
 * line, and operator+ joins scripts.
 */
#include "tests/support/fake_peer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>

namespace {

QByteArray FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

PeerStep S(const std::string& line) {
    return {PeerStep::Send, line + "\r\n"};
}
PeerStep C(const std::string& line) {
    return {PeerStep::Expect, line + "\r\n"};
}
PeerStep SBytes(const std::string& bytes) {
    return {PeerStep::Send, bytes};
}
PeerStep Pause(int milliseconds) {
    return {PeerStep::Pause, {}, milliseconds};
}
PeerStep CloseConnection() {
    return {PeerStep::Close, {}};
}

PeerStep StartTls(const std::string& certificateFile, const std::string& keyFile) {
    return {PeerStep::StartTls, certificateFile, 0, keyFile};
}

PeerStep Quiet() {
    return {PeerStep::Quiet, {}};
}

PeerScript operator+(PeerScript first, const PeerScript& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

FakePeer::FakePeer(PeerScript script)
    : script_(std::move(script)) {
    // Port 0 lets the system pick a free port.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
}

void FakePeer::StopReading() {
    // A one-byte read buffer keeps unread data in the kernel, so the client's sends back up.
    if (socket_)
        socket_->setReadBufferSize(1);
}

void FakePeer::Server::incomingConnection(qintptr descriptor) {
    // A QSslSocket is made so a StartTls step can encrypt this same connection; Accept's
    // static_cast relies on it.
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
}

void FakePeer::Accept() {
    // Only the first connection is served; later ones stay pending.
    if (socket_)
        return;
    socket_ = static_cast<QSslSocket*>(server_.nextPendingConnection());
    QObject::connect(socket_, &QTcpSocket::readyRead, [this] { Receive(); });
    Run();
}

void FakePeer::Receive() {
    const QByteArray data = socket_->readAll();
    received_.append(data.constData(), static_cast<std::size_t>(data.size()));
    Run();
}

// Carries out the script as far as the client's bytes allow.
void FakePeer::Run() {
    while (!paused_ && failure_.empty() && next_ < script_.size()) {
        const PeerStep& step = script_[next_];
        switch (step.kind) {
        case PeerStep::Send:
            socket_->write(step.bytes.data(), static_cast<qint64>(step.bytes.size()));
            socket_->flush();
            break;
        case PeerStep::Expect: {
            // Only the part received so far is compared, so a line may arrive in pieces: expecting
            // "USER a\r\n" with "US" received, n is 2, the prefix matches, and Run waits for more.
            const std::size_t n = std::min(received_.size(), step.bytes.size());
            if (received_.compare(0, n, step.bytes, 0, n) != 0) {
                failure_ = "expected '" + step.bytes + "', got '" + received_ + "'";
                return;
            }
            if (n < step.bytes.size())
                return; // the rest has not arrived yet
            received_.erase(0, n);
            break;
        }
        case PeerStep::Pause:
            paused_ = true;
            QTimer::singleShot(step.milliseconds, socket_, [this] {
                paused_ = false;
                Run();
            });
            // next_ moves past the pause now, so the timer's Run resumes with the following step.
            ++next_;
            return;
        case PeerStep::Close:
            socket_->disconnectFromHost();
            break;
        case PeerStep::StartTls:
            socket_->setLocalCertificate(QSslCertificate(FileBytes(step.bytes)));
            socket_->setPrivateKey(QSslKey(FileBytes(step.key), QSsl::Ec));
            socket_->startServerEncryption();
            break;
        case PeerStep::Quiet:
            if (!received_.empty()) {
                failure_ = "'" + received_ + "' came before the reply it should wait for";
                return;
            }
            break;
        }
        ++next_;
    }
    // Bytes left once every step is done were never expected.
    if (next_ == script_.size() && !received_.empty() && failure_.empty())
        failure_ = "unexpected '" + received_ + "'";
}
