#include "mime/message_parser.h"

#include "mime/ascii_text.h"
#include "mime/attachment_files.h"
#include "mime/attachment_names.h"
#include "mime/background_write.h"
#include "mime/coder_streams.h"
#include "mime/earlier_copy.h"
#include "mime/span_stream.h"
#include "mime/temporary_files.h"
#include "platform/runtime.h"

#include <string_view>

namespace {

// Numbers the temporary files of every parser in the program; it only grows, so a run never
// reuses a number it has handed out.
int TempFileCount = 0;

constexpr int kProgressLevel = 1;
// A header's From, Subject and Content-Type, unfolded, are cut here: a long subject in encoded
// words spans a few hundred characters, and the header itself may be endless.
constexpr std::size_t kFieldCap = 16 * 1024;
constexpr std::size_t kMessageIdCap = 256;
// A field is held with its name and the blank after it.
constexpr std::size_t kHeldFieldCap = kFieldCap + 16;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The line from a 0-based position on, at most `cap` characters.
std::string FieldValue(std::string_view line, std::size_t position, std::size_t cap = kFieldCap) {
    return position < line.size() ? std::string(line.substr(position, cap)) : std::string();
}

// A line that begins with white space continues the field above it (RFC 5322 2.2.3).
bool IsContinuation(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

std::string_view FirstWord(std::string_view line) {
    return line.substr(0, line.find(' '));
}

// The text between the first and the second double quote; the rest of the line after a single
// one; empty without any.
std::string QuotedName(std::string_view line) {
    const auto open = line.find('"');
    if (open == std::string_view::npos)
        return {};
    const std::string_view rest = line.substr(open + 1);
    return std::string(rest.substr(0, rest.find('"')));
}

// The separator text after "boundary=": a quoted text up to its closing quote, or a bare one
// up to the next parameter (";") or white space.
std::string CutBoundary(std::string_view rest) {
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    rest.remove_prefix(start);
    if (rest.front() == '"') {
        rest.remove_prefix(1);
        return std::string(rest.substr(0, rest.find('"')));
    }
    return std::string(rest.substr(0, rest.find_first_of("; \t")));
}

// The closing separator carries "--" after the boundary, so within its last four characters.
bool IsClosingSeparator(std::string_view line) {
    return Contains(line.substr(line.size() < 4 ? 0 : line.size() - 4), "--");
}

} // namespace

void TMessageParser::ResetForFetch() {
    TransferEncoding.clear();
    message_.Boundary.clear();
    PartFileName.clear();
    PartMode = pmHeader;
}

void TMessageParser::ParseMessage(const TLineSource& source) {
    LineIndex = 0;
    field_.clear();
    message_.Header.Clear();
    message_.Body.Clear();
    message_.RawBody.Clear();
    message_.Attachments.Clear();
    message_.Subject.clear();
    message_.From.clear();
    message_.ContentType.clear();
    message_.MessageId.clear();
    host_.ClearLineCount();

    // Once the response has ended the source is not asked again: it would wait for more.
    bool ended = false;
    const TLineSource untilEnd = [&]() -> std::optional<std::string_view> {
        if (ended)
            return std::nullopt;
        std::optional<std::string_view> line = source();
        ended = !line;
        return line;
    };
    ParseHeader(untilEnd, message_);
    // The body's lines straight from the source: one call a line fewer, on hundreds of
    // thousands of lines.
    if (!ended) {
        while (const std::optional<std::string_view> line = source())
            message_.RawBody.Add(*line);
    }
    BuildBody();
}

void TMessageParser::BuildBody() {
    if (host_.DecodesText())
        BuildTextBody();
    else if (Contains(AsciiUpper(message_.ContentType), "MULTIPART"))
        ParseMultipart();
    else
        BuildSinglePartBody();
}

void TMessageParser::BuildSinglePartBody() {
    if (!host_.ParseSinglePart()) {
        message_.Body = message_.RawBody.Lines();
    } else if (Contains(AsciiUpper(TransferEncoding), "BASE64")) {
        PartMode = pmFile;
        ExtractPart();
        if (message_.Attachments.empty())
            throw Exception("Base64 message body without content");
        message_.Body.LoadFromFile(host_.AttachFolder() + message_.Attachments.front());
    } else {
        ExtractPart();
    }
}

void TMessageParser::TakeField() {
    const std::string upper = AsciiUpper(FirstWord(field_));
    if (upper == "SUBJECT:")
        message_.Subject = FieldValue(field_, 8); // keeps the blank after the colon
    else if (upper == "FROM:")
        message_.From = FieldValue(field_, 6);
    else if (upper == "CONTENT-TYPE:")
        message_.ContentType = FieldValue(field_, 14);
    else if (upper == "MESSAGE-ID:")
        message_.MessageId = FieldValue(field_, 12, kMessageIdCap);
    field_.clear();
}

bool TMessageParser::TakeHeaderLine(std::string_view line, TMailMessage& target) {
    if (PartMode == pmHeader)
        message_.Header.Add(std::string(line));
    // Unfolding drops only the line break; the white space that begins the line stays.
    if (IsContinuation(line) && !field_.empty()) {
        field_.append(line.substr(0, kHeldFieldCap - std::min(field_.size(), kHeldFieldCap)));
    } else {
        TakeField();
        field_ = line.substr(0, kHeldFieldCap);
    }
    if (line.empty())
        return false;
    const std::string upper = AsciiUpper(line);
    // Parameters are looked for on every line, so a folded one is found too.
    if (const auto at = upper.find("BOUNDARY="); at != std::string::npos)
        target.Boundary = CutBoundary(line.substr(at + 9));
    if (Contains(upper, "CONTENT-TRANSFER-ENCODING"))
        TransferEncoding = FieldValue(line, 27);
    if (Contains(upper, "NAME"))
        PartFileName = QuotedName(line);
    return true;
}

void TMessageParser::ParseHeader(const TLineSource& source, TMailMessage& target) {
    while (const std::optional<std::string_view> line = source())
        if (!TakeHeaderLine(*line, target))
            break;
    TakeField();
    if (PartMode == pmHeader)
        PartMode = pmBody;
}

void TMessageParser::ParseHeader(TMailMessage& target) {
    while (LineIndex < message_.RawBody.Count())
        if (!TakeHeaderLine(message_.RawBody[LineIndex++], target))
            break;
    TakeField();
    if (PartMode == pmHeader)
        PartMode = pmBody;
}

void TMessageParser::ParseMultipart() {
    const std::string& boundary = message_.Boundary;
    if (boundary.empty())
        throw Exception("Multipart message without a boundary");
    // The preamble before the first separator is not shown.
    LineIndex = message_.RawBody.Find(LineIndex, boundary);
    if (LineIndex == message_.RawBody.Count())
        throw Exception("Multipart message without a separator line");
    ++LineIndex;
    // Alternatives (RFC 2046 5.1.4) are one content in several forms, the plainest first: only
    // that one is shown, and the others are no attachments to store.
    const bool alternative = Contains(AsciiUpper(message_.ContentType), "MULTIPART/ALTERNATIVE");
    // Boundaries of nested multiparts land here and are not followed.
    TMailMessage nested;
    bool closed = false;
    do {
        ParseHeader(nested);
        closed = ExtractPart();
    } while (!alternative && LineIndex < message_.RawBody.Count() && !closed);
}

bool TMessageParser::ExtractPart() {
    std::string tempPath;
    std::unique_ptr<TFileStream> temp;
    if (PartMode == pmFile) {
        tempPath = NextTempPath();
        temp = CreateReplacing(tempPath);
    }
    host_.Report(kProgressLevel, "Extracting file");
    if (LineIndex >= message_.RawBody.Count()) {
        if (temp)
            temp->Flush();
        return false;
    }

    const int first = LineIndex;
    const int last = message_.RawBody.Find(first, message_.Boundary); // the separator, if any
    for (; LineIndex < last; ++LineIndex) {
        if (!temp)
            message_.Body.Add(std::string(message_.RawBody[LineIndex]));
        host_.LinePassedOn();
    }
    bool closing = false;
    if (last < message_.RawBody.Count())
        closing = IsClosingSeparator(message_.RawBody[LineIndex++]);

    if (temp)
        StoreInFile(tempPath, std::move(temp), first, last);
    PartMode = pmFile;
    return closing;
}

std::string TMessageParser::NextTempPath() const {
    ++TempFileCount;
    return host_.AttachFolder() + "Temp" + std::to_string(TempFileCount) + ".mme";
}

void TMessageParser::StoreInFile(const std::string& tempPath, std::unique_ptr<TFileStream> temp,
                                 int first, int last) {
    // The stored lines already carry their CR LF, so the part goes out in a few large
    // writes; a large part is written while it is decoded from the same memory.
    const std::vector<std::string_view> part = message_.RawBody.Runs(first, last);
    TBackgroundWrite stored(*temp, part);
    if (part.empty())
        RememberTemporaryFile(tempPath);
    else
        ExtractFile(tempPath, part, stored);
    // A failure to store the part is raised here, not lost at closing.
    stored.Finish();
}

void TMessageParser::ExtractFile(const std::string& tempPath,
                                 const std::vector<std::string_view>& part,
                                 TBackgroundWrite& stored) {
    const std::string folder = host_.AttachFolder();
    const TNameBytes bytes = host_.DecodesText() ? TNameBytes::Utf8 : TNameBytes::ShiftJis;
    const std::string wanted = SafeAttachmentName(PartFileName, bytes);
    const std::string free = FreeAttachmentName(folder, wanted);
    PartFileName = free;
    host_.DecodeStarting(PartFileName);
    PartFileName = SafeAttachmentName(PartFileName, bytes);
    message_.Body.Add("\r\nFile \"" + PartFileName + "\" extracted");
    message_.Attachments.Add(PartFileName);

    if (!WritePartFile(tempPath, part, stored, folder + PartFileName))
        return;
    // A name the handler chose is the handler's to keep.
    if (PartFileName != free)
        return;
    if (const auto earlier = KeepEarlierCopy(folder, wanted, PartFileName)) {
        PartFileName = *earlier;
        message_.Body.ReplaceLast("\r\nFile \"" + PartFileName + "\" extracted");
        message_.Attachments.back() = PartFileName;
    }
}

bool TMessageParser::WritePartFile(const std::string& tempPath,
                                   const std::vector<std::string_view>& part,
                                   TBackgroundWrite& stored, const std::string& target) {
    const bool uuencoded = Contains(TransferEncoding, "X-UUENCODE");
    if (!uuencoded && !Contains(AsciiUpper(TransferEncoding), "BASE64")) {
        stored.Finish();
        // A failed move leaves the part in its temporary file.
        return MoveWithoutReplacing(tempPath, target);
    }
    {
        // The same bytes as the temporary file holds, without reading them back.
        TSpanStream input(part);
        const std::unique_ptr<TFileStream> output = CreateReplacing(target);
        TKestUUProcessor& coder = host_.Coder();
        const TCoderStreams streams(coder, input, *output);
        coder.Method = uuencoded ? uuCode : uuMime;
        host_.Report(kProgressLevel, "Decoding file");
        coder.Decode();
    }
    RememberTemporaryFile(tempPath);
    return true;
}
