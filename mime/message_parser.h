#pragma once
// Turns a retrieved message into its record: the top-level header and its fields, the raw body
// lines, and the display text, for which the parts of a multipart message (or a single part
// when asked) are written to files under the attachment folder and decoded there.

#include "mime/background_write.h"
#include "mime/file_stream.h"
#include "mime/kest_uu_processor.h"
#include "mime/mail_message.h"
#include "mime/part_header.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the parser needs from the component that retrieves the message.
class TMessageParserHost {
public:
    // Folder for temporary and extracted files, ending in "/"; empty means the current folder.
    virtual std::string AttachFolder() const = 0;
    // Whether a single-part body goes through the part extractor (a base64 one is decoded).
    virtual bool ParseSinglePart() const = 0;
    virtual TKestUUProcessor& Coder() = 0;
    virtual void Report(int level, const std::string& text) = 0;
    // OnDecodeStart, when assigned: the handler may change the name of the file to be written.
    virtual void DecodeStarting(std::string& fileName) = 0;
    // BytesRecvd := 0.
    virtual void ClearLineCount() = 0;
    // BytesRecvd + 1, then OnPacketRecvd when assigned.
    virtual void LinePassedOn() = 0;
    // Whether text parts are shown as UTF-8: the host converts them (TextForDisplay). Without
    // it the body holds the bytes as received and the window converts them from Shift-JIS.
    virtual bool DecodesText() const = 0;
    // A text part's bytes with the transfer encoding undone, its charset parameter as written
    // (empty: the host detects it) and whether it is HTML; gives UTF-8 plain text. Asked only
    // when DecodesText().
    virtual std::string TextForDisplay(std::string_view bytes, const std::string& charset,
                                       bool html) = 0;

protected:
    ~TMessageParserHost() = default;
};

enum TPartMode : int { pmFile = 0, pmBody = 1, pmHeader = 2 };

// The next line of the response without its line end and already un-dot-stuffed, or nullopt at
// the end of the response; the line stays valid until the next call. It may raise (a connection
// that closed early).
using TLineSource = std::function<std::optional<std::string_view>()>;

class TMessageParser {
public:
    // Fills `message` (the component's CurrentMessage); both must outlive the parser.
    TMessageParser(TMessageParserHost& host, TMailMessage& message)
        : host_(host)
        , message_(message) {}

    // Working state; the component shows it as its own fields.
    TPartMode PartMode = pmHeader;
    std::string TransferEncoding;
    std::string PartFileName; // names the next extracted file
    int LineIndex = 0;        // next RawBody line to take

    // Before the message is asked for: forgets the previous message's parsing state.
    void ResetForFetch();
    // The whole response after the positive reply: header, raw body, then the display text.
    // Raises the source's failures, the files' failures, the coder's, and Exception for a
    // multipart body without separator and a base64 body without content.
    void ParseMessage(const TLineSource& source);

    // Header lines up to the empty line (or the end of the response). Fields go to the message;
    // the boundary goes to `target`.
    void ParseHeader(const TLineSource& source, TMailMessage& target);
    // The same over RawBody from LineIndex.
    void ParseHeader(TMailMessage& target);
    void ParseMultipart();
    // One part of RawBody from LineIndex, to Body or (pmFile) to a file. Returns true when the
    // part ended at the closing separator.
    bool ExtractPart();

private:
    // One header line; false when it is the empty line that ends the header.
    bool TakeHeaderLine(std::string_view line, TMailMessage& target);
    // Stores the unfolded field gathered so far, when it is one the message record keeps.
    void TakeField();
    // Names, announces and writes the part whose bytes are being stored to its temporary file:
    // decoded from memory, or the temporary file renamed once stored.
    void ExtractFile(const std::string& tempPath, const std::vector<std::string_view>& part,
                     TBackgroundWrite& stored);
    // The part under its own name: decoded, or the temporary file renamed. False when the rename
    // failed, which leaves the part in its temporary file.
    bool WritePartFile(const std::string& tempPath, const std::vector<std::string_view>& part,
                       TBackgroundWrite& stored, const std::string& target);
    // The next temporary file's path: Temp<n>.mme, n counting every part of the run.
    std::string NextTempPath() const;
    // Writes RawBody's lines [first, last) to the temporary file and extracts them from there.
    void StoreInFile(const std::string& tempPath, std::unique_ptr<TFileStream> temp, int first,
                     int last);
    void BuildBody();
    // A single part as the window shows bytes: as received, or through the part extractor.
    void BuildSinglePartBody();

    // The display when the host shows text: text parts decoded and converted, the other
    // alternatives of a multipart/alternative left out, nested multiparts followed.
    struct TPart {
        TPartHeader header;
        int first = 0; // its body: RawBody's lines [first, last)
        int last = 0;
        std::vector<TPart> children; // of a multipart
        bool shown = true;           // false for an alternative not chosen
    };
    void BuildTextBody();
    TPart ReadPart(TPartHeader header, int first, int last, int depth) const;
    // The part's body with its transfer encoding undone.
    std::string PartBytes(const TPart& part);
    void ShowText(const TPart& part);
    void WritePart(const TPart& part);
    // Stores every leaf part that is shown and is not the body, in order.
    void WriteParts(const TPart& part, const TPart* body);

    TMessageParserHost& host_;
    TMailMessage& message_;
    std::string field_; // the header field being read, unfolded, with its name
};
