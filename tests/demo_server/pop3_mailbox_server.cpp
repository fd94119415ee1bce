/*
 * Runs the session of the POP3 server. Accept admits one connection at a time and resets its
 * state, Receive cuts arriving bytes into lines, and Execute routes each verb by state to
 * Authorize or Transact, whose handlers answer through Reply or ReplyMultiLine on client_. DELE
 * only sets a flag in marked_, which the listings and counts skip; Quit alone rebuilds messages_
 * and ids_ without the flagged entries. EndSession clears client_, which ends the Receive loop and
 * frees the slot.
 */
#include "tests/demo_server/pop3_mailbox_server.h"

#include <algorithm>
#include <cctype>

namespace {

// RFC 2449 §4: a command line is at most 255 octets with its CR LF. Anything longer ends the
// session, so a client cannot make the server buffer without bound.
constexpr std::size_t MaxCommandLine = 255;

// Verbs are compared without regard to case by uppercasing them; taking each byte as unsigned char
// keeps std::toupper defined for bytes above 127.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A message number or line count: plain decimal digits, small enough to hold.
std::optional<std::size_t> Number(const std::string& text) {
    // At most nine digits keeps the value below one billion, so std::stoul cannot go out of range;
    // empty text, a sign or a space is refused before it.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoul(text);
}

// RFC 1939 §3: a line of a multi-line response that begins with "." gets another "." in front,
// so that no line of the text reads as the terminating ".".
std::string Stuffed(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 64 + 8);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // Text without a final line end gets CR LF, so the terminating "." always stands on a line of
    // its own; empty text yields just ".\r\n".
    if (!lineStart)
        out += "\r\n";
    return out + ".\r\n";
}

// The header with the empty line that ends it, and the first `lines` lines of the body.
std::string HeaderAndLines(const std::string& message, std::size_t lines) {
    std::size_t end;
    // A message that opens with the blank line has an empty header; otherwise the header ends
    // after the first CR LF CR LF, and a message without one is returned whole.
    if (message.starts_with("\r\n"))
        end = 2;
    else if (const std::size_t blank = message.find("\r\n\r\n"); blank != std::string::npos)
        end = blank + 4;
    else
        return message;
    while (lines > 0 && end < message.size()) {
        const std::size_t next = message.find("\r\n", end);
        end = next == std::string::npos ? message.size() : next + 2;
        --lines;
    }
    return message.substr(0, end);
}

} // namespace

Pop3MailboxServer::Pop3MailboxServer(std::string user, std::string password,
                                     std::vector<std::string> messages)
    : user_(std::move(user))
    , password_(std::move(password))
    , messages_(std::move(messages)) {
    // Ids are fixed here from the starting positions, "demo-1" onward, and Quit moves them with
    // their messages, so an id survives the renumbering.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        ids_.push_back("demo-" + std::to_string(i + 1));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
}

bool Pop3MailboxServer::Listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

void Pop3MailboxServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (client_) {
            // The mailbox is locked by the session in progress (RFC 1939 §4).
            socket->write("-ERR mailbox in use\r\n");
            socket->disconnectFromHost();
            continue;
        }
        client_ = socket;
        received_.clear();
        state_ = State::Authorization;
        userGiven_ = false;
        marked_.assign(messages_.size(), false);
        // A connection that drops ends the session without the UPDATE state: nothing is removed.
        QObject::connect(socket, &QTcpSocket::disconnected, &context_, [this, socket] {
            // EndSession may already have cleared client_, and a later connection may hold it by
            // the time this socket reports its disconnect.
            if (client_ == socket)
                client_ = nullptr;
        });
        QObject::connect(socket, &QTcpSocket::readyRead, &context_, [this] { Receive(); });
        Reply("+OK POP3 mailbox ready");
    }
}

void Pop3MailboxServer::Receive() {
    const QByteArray data = client_->readAll();
    received_.append(data.constData(), static_cast<std::size_t>(data.size()));
    // The loop runs while a session is open, so commands that arrived together are answered in
    // order, and input after a QUIT or a too-long line is not executed.
    while (client_) {
        const std::size_t end = received_.find('\n');
        // A complete line may be 255 bytes with its LF; an incomplete one must stay below 255,
        // since one more byte would already exceed the limit.
        if (end == std::string::npos ? received_.size() >= MaxCommandLine
                                     : end + 1 > MaxCommandLine) {
            Reply("-ERR line too long");
            EndSession();
            return;
        }
        if (end == std::string::npos)
            return;
        std::string line = received_.substr(0, end);
        received_.erase(0, end + 1);
        if (line.ends_with('\r'))
            line.pop_back();
        Execute(line);
    }
}

void Pop3MailboxServer::Execute(const std::string& line) {
    // Only the first space splits, so the argument keeps further spaces, as TOP's two numbers
    // need.
    const std::size_t space = line.find(' ');
    const std::string verb = Upper(line.substr(0, space));
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (state_ == State::Authorization)
        Authorize(verb, argument);
    else
        Transact(verb, argument);
}

void Pop3MailboxServer::Authorize(const std::string& verb, const std::string& argument) {
    if (verb == "USER") {
        // A wrong user leaves userGiven_ false, so a following PASS fails even with the right
        // password.
        userGiven_ = argument == user_;
        Reply(userGiven_ ? "+OK" : "-ERR no such user");
    } else if (verb == "PASS") {
        if (userGiven_ && argument == password_) {
            state_ = State::Transaction;
            Reply("+OK mailbox locked and ready");
        } else {
            // RFC 1939 §7: after a failed PASS the client starts again with USER.
            userGiven_ = false;
            Reply("-ERR authentication failed");
        }
    } else if (verb == "QUIT") {
        Reply("+OK bye");
        EndSession();
    } else if (verb == "CAPA") {
        Capabilities();
    } else {
        Reply("-ERR log in first");
    }
}

void Pop3MailboxServer::Transact(const std::string& verb, const std::string& argument) {
    if (verb == "STAT")
        Stat();
    else if (verb == "LIST")
        List(argument);
    else if (verb == "UIDL")
        UniqueIds(argument);
    else if (verb == "CAPA")
        Capabilities();
    else if (verb == "TOP")
        Top(argument);
    else if (verb == "RETR")
        Retrieve(argument);
    else if (verb == "DELE")
        Delete(argument);
    else if (verb == "RSET")
        Reset();
    else if (verb == "NOOP")
        Reply("+OK");
    else if (verb == "QUIT")
        Quit();
    else
        Reply("-ERR unknown command");
}

void Pop3MailboxServer::Stat() {
    Reply("+OK " + std::to_string(LiveCount()) + " " + std::to_string(LiveOctets()));
}

void Pop3MailboxServer::List(const std::string& argument) {
    if (!argument.empty()) {
        // LiveMessage has already sent -ERR when it gives nothing, so the handlers just return.
        if (const auto index = LiveMessage(argument))
            Reply("+OK " + std::to_string(*index + 1) + " " +
                  std::to_string(messages_[*index].size()));
        return;
    }
    std::string listing;
    // Marked messages are left out while the rest keep their numbers: after DELE 2 of three, the
    // listing shows 1 and 3.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (!marked_[i])
            listing += std::to_string(i + 1) + " " + std::to_string(messages_[i].size()) + "\r\n";
    ReplyMultiLine("+OK " + std::to_string(LiveCount()) + " messages", listing);
}

// RFC 2449 §5, in both states.
void Pop3MailboxServer::Capabilities() {
    ReplyMultiLine("+OK capability list follows", "USER\r\nTOP\r\nUIDL\r\nPIPELINING\r\n");
}

void Pop3MailboxServer::UniqueIds(const std::string& argument) {
    if (!argument.empty()) {
        if (const auto index = LiveMessage(argument))
            Reply("+OK " + std::to_string(*index + 1) + " " + ids_[*index]);
        return;
    }
    std::string listing;
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (!marked_[i])
            listing += std::to_string(i + 1) + " " + ids_[i] + "\r\n";
    ReplyMultiLine("+OK", listing);
}

void Pop3MailboxServer::Top(const std::string& argument) {
    const std::size_t space = argument.find(' ');
    // Without a space, or with a line count that is not a plain number, the usage error goes out
    // and the message number is never looked at.
    const auto lines =
        space == std::string::npos ? std::nullopt : Number(argument.substr(space + 1));
    if (!lines) {
        Reply("-ERR usage: TOP message lines");
        return;
    }
    if (const auto index = LiveMessage(argument.substr(0, space)))
        ReplyMultiLine("+OK", HeaderAndLines(messages_[*index], *lines));
}

void Pop3MailboxServer::Retrieve(const std::string& argument) {
    if (const auto index = LiveMessage(argument))
        ReplyMultiLine("+OK " + std::to_string(messages_[*index].size()) + " octets",
                       messages_[*index]);
}

void Pop3MailboxServer::Delete(const std::string& argument) {
    if (const auto index = LiveMessage(argument)) {
        marked_[*index] = true;
        Reply("+OK message " + argument + " deleted");
    }
}

void Pop3MailboxServer::Reset() {
    marked_.assign(messages_.size(), false);
    Reply("+OK maildrop has " + std::to_string(LiveCount()) + " messages");
}

// RFC 1939 §6: the UPDATE state removes the marked messages; the next session numbers the rest
// from 1 again.
void Pop3MailboxServer::Quit() {
    std::vector<std::string> kept;
    std::vector<std::string> keptIds;
    // Messages and ids move together, keeping each id with its message; marked_ keeps its old size
    // because EndSession follows and Accept reassigns it.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (!marked_[i]) {
            kept.push_back(std::move(messages_[i]));
            keptIds.push_back(std::move(ids_[i]));
        }
    messages_ = std::move(kept);
    ids_ = std::move(keptIds);
    Reply("+OK bye, " + std::to_string(messages_.size()) + " messages left");
    EndSession();
}

std::optional<std::size_t> Pop3MailboxServer::LiveMessage(const std::string& argument) {
    const auto number = Number(argument);
    // Numbers count from 1: "0", a number past the end or a non-number gets "no such message", and
    // the index returned is one less.
    if (!number || *number == 0 || *number > messages_.size()) {
        Reply("-ERR no such message");
        return std::nullopt;
    }
    if (marked_[*number - 1]) {
        Reply("-ERR message " + argument + " already deleted");
        return std::nullopt;
    }
    return *number - 1;
}

std::size_t Pop3MailboxServer::LiveCount() const {
    return static_cast<std::size_t>(std::count(marked_.begin(), marked_.end(), false));
}

std::size_t Pop3MailboxServer::LiveOctets() const {
    std::size_t octets = 0;
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (!marked_[i])
            octets += messages_[i].size();
    return octets;
}

void Pop3MailboxServer::Reply(const std::string& line) {
    const std::string bytes = line + "\r\n";
    client_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void Pop3MailboxServer::ReplyMultiLine(const std::string& first, const std::string& text) {
    const std::string reply = first + "\r\n" + Stuffed(text);
    client_->write(reply.data(), static_cast<qint64>(reply.size()));
}

void Pop3MailboxServer::EndSession() {
    // client_ is cleared first so the Receive loop stops and the disconnected handler finds
    // nothing to clear; cutting readyRead keeps late bytes from being read for an ended session.
    QTcpSocket* socket = client_;
    client_ = nullptr;
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->disconnectFromHost();
}
