#include "mime/message_parser.h"

#include "mime/attachment_files.h"
#include "mime/attachment_names.h"
#include "mime/background_write.h"
#include "mime/span_stream.h"
#include "platform/runtime.h"

#include <string_view>

namespace {

// Numbers the temporary files of every parser in the program; it only grows, so a run never
// reuses a number it has handed out.
int TempFileCount = 0;

constexpr int kProgressLevel = 1;
constexpr std::size_t kFieldCap = 256;

// Letter case is folded for ASCII only: Shift-JIS bytes stay as they are.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The line from a 0-based position on, at most kFieldCap characters.
std::string FieldValue(std::string_view line, std::size_t position) {
    return position < line.size() ? std::string(line.substr(position, kFieldCap)) : std::string();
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

// The coder keeps plain pointers to its streams; they must not outlive the files.
class TCoderStreams {
public:
    TCoderStreams(TKestUUProcessor& coder, TStream& input, TStream& output)
        : coder_(coder) {
        coder_.InputStream = &input;
        coder_.OutputStream = &output;
    }
    ~TCoderStreams() {
        coder_.InputStream = nullptr;
        coder_.OutputStream = nullptr;
    }
    TCoderStreams(const TCoderStreams&) = delete;
    TCoderStreams& operator=(const TCoderStreams&) = delete;

private:
    TKestUUProcessor& coder_;
};

} // namespace

void TMessageParser::ResetForFetch() {
    TransferEncoding.clear();
    message_.Boundary.clear();
    PartFileName.clear();
    PartMode = pmHeader;
}

void TMessageParser::ParseMessage(const TLineSource& source) {
    LineIndex = 0;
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
    while (const std::optional<std::string_view> line = untilEnd())
        message_.RawBody.Add(*line);
    BuildBody();
}

void TMessageParser::BuildBody() {
    if (Contains(Upper(message_.ContentType), "MULTIPART")) {
        ParseMultipart();
    } else if (!host_.ParseSinglePart()) {
        message_.Body = message_.RawBody.Lines();
    } else if (Contains(Upper(TransferEncoding), "BASE64")) {
        PartMode = pmFile;
        ExtractPart();
        if (message_.Attachments.empty())
            throw Exception("Base64 message body without content");
        message_.Body.LoadFromFile(host_.AttachFolder() + message_.Attachments.front());
    } else {
        ExtractPart();
    }
}

bool TMessageParser::TakeHeaderLine(std::string_view line, TMailMessage& target) {
    if (PartMode == pmHeader)
        message_.Header.Add(std::string(line));
    if (line.empty())
        return false;
    const std::string upper = Upper(line);
    const std::string_view word = FirstWord(upper);
    if (word == "SUBJECT:")
        message_.Subject = FieldValue(line, 8); // keeps the blank after the colon
    else if (word == "FROM:")
        message_.From = FieldValue(line, 6);
    else if (word == "CONTENT-TYPE:")
        message_.ContentType = FieldValue(line, 14);
    else if (word == "MESSAGE-ID:")
        message_.MessageId = FieldValue(line, 12);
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
    if (PartMode == pmHeader)
        PartMode = pmBody;
}

void TMessageParser::ParseHeader(TMailMessage& target) {
    while (LineIndex < message_.RawBody.Count())
        if (!TakeHeaderLine(message_.RawBody[LineIndex++], target))
            break;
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
    // Boundaries of nested multiparts land here and are not followed.
    TMailMessage nested;
    bool closed = false;
    do {
        ParseHeader(nested);
        closed = ExtractPart();
    } while (LineIndex < message_.RawBody.Count() && !closed);
}

bool TMessageParser::ExtractPart() {
    const std::string folder = host_.AttachFolder();
    std::string tempPath;
    std::unique_ptr<TFileStream> temp;
    if (PartMode == pmFile) {
        ++TempFileCount;
        tempPath = folder + "Temp" + std::to_string(TempFileCount) + ".mme";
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

    if (temp) {
        // The stored lines already carry their CR LF, so the part goes out in a few large
        // writes; a large part is written while it is decoded from the same memory.
        const std::vector<std::string_view> part = message_.RawBody.Runs(first, last);
        TBackgroundWrite stored(*temp, part);
        if (!part.empty())
            ExtractFile(tempPath, part, stored);
        // A failure to store the part is raised here, not lost at closing.
        stored.Finish();
        temp.reset();
    }
    PartMode = pmFile;
    return closing;
}

void TMessageParser::ExtractFile(const std::string& tempPath,
                                 const std::vector<std::string_view>& part,
                                 TBackgroundWrite& stored) {
    const std::string folder = host_.AttachFolder();
    PartFileName = FreeAttachmentName(folder, SafeAttachmentName(PartFileName));
    host_.DecodeStarting(PartFileName);
    PartFileName = SafeAttachmentName(PartFileName);
    message_.Body.Add("\r\nFile \"" + PartFileName + "\" extracted");
    message_.Attachments.Add(PartFileName);

    const std::string target = folder + PartFileName;
    const bool uuencoded = Contains(TransferEncoding, "X-UUENCODE");
    if (!uuencoded && !Contains(Upper(TransferEncoding), "BASE64")) {
        stored.Finish();
        // A failed move leaves the part in its temporary file.
        MoveWithoutReplacing(tempPath, target);
        return;
    }
    // The same bytes as the temporary file holds, without reading them back.
    TSpanStream input(part);
    const std::unique_ptr<TFileStream> output = CreateReplacing(target);
    TKestUUProcessor& coder = host_.Coder();
    const TCoderStreams streams(coder, input, *output);
    coder.Method = uuencoded ? uuCode : uuMime;
    host_.Report(kProgressLevel, "Decoding file");
    coder.Decode();
}
