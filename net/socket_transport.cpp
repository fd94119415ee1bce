/*
 * Maps Read, Write and Pending onto recv and send of the socket, Pending peeking one byte with
 * MSG_PEEK. After each call, Result stores WSAGetLastError on SOCKET_ERROR and 0 otherwise.
 */
#include "net/socket_transport.h"

int TSocketTransport::Result(int Count) {
    FLastError = Count == win::SOCKET_ERROR ? win::WSAGetLastError() : 0;
    return Count;
}

int TSocketTransport::Read(char* Buffer, int Size) {
    return Result(win::recv(FSocket, Buffer, Size, 0));
}

int TSocketTransport::Write(const char* Buffer, int Size) {
    return Result(win::send(FSocket, Buffer, Size, 0));
}

bool TSocketTransport::Pending() {
    char byte;
    return Result(win::recv(FSocket, &byte, 1, win::MSG_PEEK)) >= 1;
}

bool TSocketTransport::WaitWritable(int Milliseconds) {
    return win::WaitUntilWritable(FSocket, Milliseconds);
}
