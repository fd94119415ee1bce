#pragma once
// The attachment coder: turns the encoded lines of a mail attachment, base64 or uuencoded, back
// into the attachment's bytes.

#include "mime/coded_line_decoders.h"
#include "mime/stream.h"
#include "platform/object.h"

#include <cstdint>
#include <string>

enum UUMethods : std::uint8_t { uuMime = 0, uuCode = 1 };

class TKestUUProcessor : public TObject {
public:
    // The owner frees the coder; the coder only remembers it.
    explicit TKestUUProcessor(TObject* owner)
        : owner_(owner) {}

    TObject* Owner() const { return owner_; }

    UUMethods Method = uuMime;
    TNotifyEvent OnBeginEncode; // there is no encoding: never fired
    TNotifyEvent OnEndEncode;   // never fired
    TNotifyEvent OnBeginDecode;
    TNotifyEvent OnEndDecode;
    // Set by the caller, who opens, closes and frees them; the coder never does.
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;

    // Decodes InputStream from its position to its end, by Method, into OutputStream at its
    // position. OnBeginDecode and OnEndDecode frame it. Raises Exception when a stream is
    // missing, and passes on the streams' failures.
    void Decode();
    void DecodeMimeStream();
    void DecodeUUStream();
    // One line of InputStream, less its line end; InputStream is left where the next begins.
    std::string ReadCodedLine();

private:
    void RequireStreams() const;

    TObject* owner_;
};
