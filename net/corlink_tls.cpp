// The secure session: the TLS handshake driven by the component's own waits, and what it says
// about the session once it stands.

#include "net/corlink.h"

#include "net/socket_transport.h"
#include "net/tls_errors.h"
#include "net/tls_transport.h"

void TCorlink::StartTls() {
    ReportStatus(rlTrace, "TLS Handshake");
    // Bytes that arrived before the handshake were sent in the clear by anyone on the path;
    // they are never read as a reply (the injection of CVE-2021-22947).
    Input.Clear();
    TimerOn();
    const auto start = std::chrono::steady_clock::now();
    try {
        auto session = std::make_unique<TTlsTransport>(std::move(Transport), Host, TrustedCAFile);
        TTlsTransport& tls = *session;
        Transport = std::move(session);
        for (;;) {
            const TTlsTransport::TStep step = tls.Handshake();
            if (step == TTlsTransport::TStep::Done)
                break;
            if (step == TTlsTransport::TStep::WantRead)
                WaitForRead();
            else if (!tls.WaitWritable(RemainingTime(start)))
                TimerTriggered(Timer.get());
            EndIfCanceled("TLS handshake aborted");
            // The peer's close was handled while waiting; the session went with the socket.
            if (!Connected)
                throw ETlsError("TLS handshake failed: connection closed");
        }
        TimerOff();
        tls.Verify(Host, PinnedCertificate);
    } catch (...) {
        TimerOff();
        if (!Transport) // the session could not even be set up
            Transport = std::make_unique<TSocketTransport>(SocketHandle);
        if (Connected)
            TCorlink::Disconnect();
        throw;
    }
}

bool TCorlink::IsSecure() const {
    return dynamic_cast<const TTlsTransport*>(Transport.get()) != nullptr;
}

std::string TCorlink::SecurityDescription() const {
    const auto* tls = dynamic_cast<const TTlsTransport*>(Transport.get());
    return tls ? tls->Description() : std::string();
}
