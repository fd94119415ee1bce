#pragma once
// Where the line reader and the writer get and put their bytes: the socket itself, or later a
// secure session sitting on it. Results are those of recv and send: a count, 0 when the peer
// has closed (Read), or -1 with LastError() holding the WinSock number (WSAEWOULDBLOCK when
// nothing can move yet).

class TTransport {
public:
    virtual ~TTransport() = default;
    virtual int Read(char* Buffer, int Size) = 0;
    virtual int Write(const char* Buffer, int Size) = 0;
    // Whether a Read would give at least one byte (or the close) now; takes nothing.
    virtual bool Pending() = 0;
    // Waits up to Milliseconds (negative: no limit) until Write can move bytes again.
    virtual bool WaitWritable(int Milliseconds) = 0;
    virtual int LastError() const = 0;
};
