#pragma once
// A POP3 server with the semantics of RFC 1939, on 127.0.0.1 and on the thread's event loop: one
// user, one mailbox held in memory, one session at a time. DELE only marks a message, RSET
// withdraws the marks, and only QUIT carries them out (the UPDATE state); a session that ends any
// other way removes nothing. It offers CAPA, UIDL and PIPELINING (RFC 2449): commands that arrive
// together are answered in order. Tests use it where a script cannot show what a command did to the
// mailbox; pelmora-demo-server serves the demo mailbox with it.

#include <QTcpServer>
#include <QTcpSocket>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class Pop3MailboxServer {
public:
    // Each message is a whole mail with CR LF line ends, as it travels.
    Pop3MailboxServer(std::string user, std::string password, std::vector<std::string> messages);
    Pop3MailboxServer(const Pop3MailboxServer&) = delete;
    Pop3MailboxServer& operator=(const Pop3MailboxServer&) = delete;

    // Listens on 127.0.0.1; port 0 lets the system choose a free one. False when it cannot.
    bool Listen(quint16 port = 0);
    quint16 Port() const { return server_.serverPort(); }

    // The mailbox as it now stands: a QUIT has removed what its session marked.
    const std::vector<std::string>& Messages() const { return messages_; }
    // A client is connected and its session has not ended yet.
    bool SessionOpen() const { return client_ != nullptr; }

private:
    enum class State { Authorization, Transaction };

    void Accept();
    void Receive();
    void Execute(const std::string& line);
    void Authorize(const std::string& verb, const std::string& argument);
    void Transact(const std::string& verb, const std::string& argument);
    void Stat();
    void Capabilities();
    void List(const std::string& argument);
    void UniqueIds(const std::string& argument);
    void Top(const std::string& argument);
    void Retrieve(const std::string& argument);
    void Delete(const std::string& argument);
    void Reset();
    void Quit();
    // The index of the live message numbered by `argument`; replies -ERR and gives nothing when
    // there is none.
    std::optional<std::size_t> LiveMessage(const std::string& argument);
    std::size_t LiveCount() const;
    std::size_t LiveOctets() const;
    void Reply(const std::string& line);
    void ReplyMultiLine(const std::string& first, const std::string& text);
    // Ends the session: closes the connection once the replies are out, keeps the marks' effect
    // only if Quit already carried them out.
    void EndSession();

    const std::string user_;
    const std::string password_;
    std::vector<std::string> messages_;
    // Each message's unique id (RFC 1939 §7), kept from session to session.
    std::vector<std::string> ids_;
    QTcpServer server_;
    // Receives the connections' signals; destroyed before the server deletes its connections,
    // so none of them reaches this object while it goes.
    QObject context_;

    QTcpSocket* client_ = nullptr;
    std::string received_;
    State state_ = State::Authorization;
    bool userGiven_ = false;
    std::vector<bool> marked_;
};
