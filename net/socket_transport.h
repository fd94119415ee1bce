/*
 * A TTransport over a WinSock socket given at construction. Every transfer and the peek pass
 * through Result, which keeps the latest call's WinSock error for LastError.
 */
#pragma once
// The plain transport: the component's socket.

#include "net/transport.h"
#include "platform/winsock.h"

class TSocketTransport : public TTransport {
public:
    explicit TSocketTransport(win::SOCKET Socket)
        : FSocket(Socket) {}

    int Read(char* Buffer, int Size) override;
    int Write(const char* Buffer, int Size) override;
    bool Pending() override;
    bool WaitWritable(int Milliseconds) override;
    int LastError() const override { return FLastError; }

private:
    int Result(int Count);

    win::SOCKET FSocket;
    int FLastError = 0;
};
