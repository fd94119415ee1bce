#pragma once
// A real POP3 server for tests: a private Dovecot on a free 127.0.0.1 port, with its
// configuration, passwd file, maildirs, runtime sockets, state and log all inside one temporary
// folder. It never touches a system Dovecot, and the folder and every process it started are
// gone when the object is destroyed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class DovecotServer {
public:
    // Why no server can be started on this machine (not root, Dovecot or its system users
    // missing), or empty when one can.
    static std::string UnavailableReason();

    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Adds a login with a plain password and an empty maildir. Allowed before and after Start:
    // Dovecot rereads the passwd file when it changes.
    void AddUser(const std::string& name, const std::string& password);

    // Serves TLS with this certificate and key (PEM files): STLS on Port() and TLS from the
    // first byte on TlsPort(). Before Start only; without it the server has no TLS at all.
    void EnableTls(const std::filesystem::path& certificate, const std::filesystem::path& key);

    // The SASL mechanisms offered, in Dovecot's names ("plain cram-md5 scram-sha-256 apop"; APOP
    // puts a timestamp in the greeting). With plaintextOnlyOverTls, USER/PASS and PLAIN are
    // refused without TLS, and the server listens on 127.0.0.2: Dovecot counts a connection from
    // its own address as protected. Before Start only; without it, PLAIN and USER/PASS anywhere.
    void SetAuthMechanisms(const std::string& mechanisms, bool plaintextOnlyOverTls = false);

    // Starts Dovecot and returns once it greets on Port(); throws std::runtime_error with its
    // log when it does not come up in time. Makes the calling process the reaper of orphaned
    // descendants (PR_SET_CHILD_SUBREAPER), so that Stop can wait for every Dovecot process.
    void Start();
    // Ends every process of the server. Called by the destructor too.
    void Stop();

    // The address the server listens on.
    const std::string& Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    // The POP3-over-TLS listener's port once started with TLS, else 0.
    std::uint16_t TlsPort() const { return tlsPort_; }
    // The greeting line the server sends, without "+OK " and CR LF (and APOP's timestamp).
    const std::string& Greeting() const { return greeting_; }
    const std::filesystem::path& Root() const { return root_; }
    std::string Log() const;

    // Delivers raw messages (CR LF or LF line ends, kept as given) to the user's maildir so
    // that POP3 numbers them after every message delivered before, in the order given.
    void PutMessages(const std::string& user, const std::vector<std::string>& messages);
    // The raw bytes of every message still in the user's maildir, in delivery order.
    std::vector<std::string> Messages(const std::string& user) const;
    // The Message-ID of each message still in the maildir, in delivery order.
    std::vector<std::string> MessageIds(const std::string& user) const;

    // Waits until no POP3 session process is left, so that whatever a closed connection made
    // the server do to the maildir is done. Throws when sessions outlive the deadline.
    void WaitUntilSessionsEnd(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    std::filesystem::path Maildir(const std::string& user) const;
    void WriteConfig() const;
    std::string TlsSettings() const;
    // One attempt on port_; false when the port was taken before Dovecot could bind it.
    bool Launch();

    std::filesystem::path root_;
    std::string greeting_;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    std::filesystem::path tlsCertificate_;
    std::filesystem::path tlsKey_;
    std::string mechanisms_ = "plain";
    bool plaintextOnlyOverTls_ = false;
    std::string address_ = "127.0.0.1";
    pid_t master_ = -1; // also the process group of all Dovecot processes
    int delivered_ = 0;
};

// The Message-ID header's value in a raw message, or empty.
std::string MessageIdOf(const std::string& message);
