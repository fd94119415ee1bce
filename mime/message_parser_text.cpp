// The display of a message when the host shows text: every text part is decoded and converted
// to UTF-8 by the host, and files are written only for the parts that are not the text shown.

#include "mime/ascii_text.h"
#include "mime/attachment_files.h"
#include "mime/coder_streams.h"
#include "mime/memory_stream.h"
#include "mime/message_parser.h"
#include "mime/quoted_printable.h"
#include "mime/span_stream.h"
#include "platform/runtime.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kProgressLevel = 1;
// Deeper nesting than any mailer writes; it bounds the recursion a hostile message could ask
// for.
constexpr int kMaxDepth = 32;

bool OnlyBlanks(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A boundary delimiter line (RFC 2046 5.1.1): "--", the boundary, "--" for the close, and
// white space that a gateway may have added.
enum class TDelimiter { None, Next, Close };

TDelimiter DelimiterOf(std::string_view line, std::string_view boundary) {
    if (line.size() < boundary.size() + 2 || !line.starts_with("--") ||
        line.substr(2, boundary.size()) != boundary)
        return TDelimiter::None;
    std::string_view rest = line.substr(2 + boundary.size());
    if (rest.starts_with("--"))
        return OnlyBlanks(rest.substr(2)) ? TDelimiter::Close : TDelimiter::None;
    return OnlyBlanks(rest) ? TDelimiter::Next : TDelimiter::None;
}

bool HasLeaf(const auto& part, std::string_view type) {
    if (part.children.empty())
        return part.header.type == type && !part.header.attachment;
    for (const auto& child : part.children)
        if (HasLeaf(child, type))
            return true;
    return false;
}

// The text shown: the first text/plain part that is no attachment, else the first text/html
// one, among the parts that are shown.
template <class Part> const Part* BodyPart(const Part& part, std::string_view type) {
    if (!part.shown)
        return nullptr;
    if (part.children.empty())
        return part.header.type == type && !part.header.attachment ? &part : nullptr;
    for (const Part& child : part.children)
        if (const Part* found = BodyPart(child, type))
            return found;
    return nullptr;
}

} // namespace

TMessageParser::TPart TMessageParser::ReadPart(TPartHeader header, int first, int last,
                                               int depth) const {
    TPart part{std::move(header), first, last, {}, true};
    if (!part.header.IsMultipart() || part.header.boundary.empty() || depth >= kMaxDepth)
        return part;
    const TRawLines& lines = message_.RawBody;
    int start = -1; // the first line of the child being read
    for (int i = first; i < last; ++i) {
        const TDelimiter delimiter = DelimiterOf(lines[i], part.header.boundary);
        if (delimiter == TDelimiter::None)
            continue;
        if (start >= 0) {
            // The child's header runs to its first empty line.
            TUnfoldedHeader childHeader;
            int body = start;
            while (body < i && !lines[body].empty())
                childHeader.Add(lines[body++]);
            body = std::min(body + 1, i);
            part.children.push_back(ReadPart(ReadPartHeader(childHeader), body, i, depth + 1));
        }
        if (delimiter == TDelimiter::Close)
            break;
        start = i + 1;
    }
    // Of alternatives (RFC 2046 5.1.4) one is shown: the plain text, else the HTML.
    if (part.header.type == "multipart/alternative") {
        for (const std::string_view type : {"text/plain", "text/html"}) {
            const auto chosen =
                std::find_if(part.children.begin(), part.children.end(),
                             [&](const TPart& child) { return HasLeaf(child, type); });
            if (chosen == part.children.end())
                continue;
            for (TPart& child : part.children)
                child.shown = &child == &*chosen;
            break;
        }
    }
    return part;
}

std::string TMessageParser::PartBytes(const TPart& part) {
    const std::vector<std::string_view> runs = message_.RawBody.Runs(part.first, part.last);
    const std::string encoding = AsciiLower(part.header.transferEncoding);
    if (encoding == "base64") {
        TSpanStream input(runs);
        TMemoryStream output;
        TKestUUProcessor& coder = host_.Coder();
        const TCoderStreams streams(coder, input, output);
        coder.Method = uuMime;
        coder.Decode();
        return output.Bytes();
    }
    std::size_t size = 0;
    std::size_t longest = 0;
    for (const std::string_view run : runs) {
        size += run.size();
        longest = std::max(longest, run.size());
    }
    std::string bytes;
    bytes.reserve(size);
    if (encoding != "quoted-printable") {
        for (const std::string_view run : runs)
            bytes.append(run);
        return bytes;
    }
    // Each run is decoded into a scratch buffer the size of a block and appended: the text
    // shrinks to a third, and a string sized for the encoded part would be cleared whole first.
    // Every run holds whole lines, so a soft line break never spans two of them.
    const auto scratch = std::make_unique_for_overwrite<char[]>(longest);
    for (const std::string_view run : runs)
        bytes.append(scratch.get(), DecodeQuotedPrintable(run, scratch.get()));
    return bytes;
}

void TMessageParser::ShowText(const TPart& part) {
    message_.Body.AddText(
        host_.TextForDisplay(PartBytes(part), part.header.charset, part.header.IsHtml()));
}

void TMessageParser::WritePart(const TPart& part) {
    const std::string tempPath = NextTempPath();
    std::unique_ptr<TFileStream> temp = CreateReplacing(tempPath);
    host_.Report(kProgressLevel, "Extracting file");
    TransferEncoding = part.header.transferEncoding;
    PartFileName = part.header.fileName;
    StoreInFile(tempPath, std::move(temp), part.first, part.last);
}

void TMessageParser::WriteParts(const TPart& part, const TPart* body) {
    if (!part.shown || &part == body)
        return;
    for (const TPart& child : part.children)
        WriteParts(child, body);
    // A leaf with no body lines has nothing to store. A multipart that could not be split is
    // stored whole, so nothing of it is lost.
    if (!part.children.empty() || part.first == part.last)
        return;
    for (int i = part.first; i < part.last; ++i)
        host_.LinePassedOn();
    WritePart(part);
}

void TMessageParser::BuildTextBody() {
    TUnfoldedHeader header;
    for (const std::string& line : message_.Header)
        header.Add(line);
    const TPartHeader top = ReadPartHeader(header);
    if (!top.IsMultipart()) {
        if (!top.type.starts_with("text/")) {
            BuildSinglePartBody();
            return;
        }
        // Files are written as the caller asked; the text shown is the part decoded.
        if (host_.ParseSinglePart())
            BuildSinglePartBody();
        message_.Body.Clear();
        const TPart part{top, 0, message_.RawBody.Count(), {}, true};
        ShowText(part);
        return;
    }
    if (top.boundary.empty())
        throw Exception("Multipart message without a boundary");
    if (message_.RawBody.Find(0, top.boundary) == message_.RawBody.Count())
        throw Exception("Multipart message without a separator line");
    const TPart tree = ReadPart(top, 0, message_.RawBody.Count(), 0);
    const TPart* body = BodyPart(tree, "text/plain");
    if (!body)
        body = BodyPart(tree, "text/html");
    PartMode = pmFile;
    // The text comes first, whatever part holds it, as it always has; the lines of the files
    // follow.
    if (body) {
        for (int i = body->first; i < body->last; ++i)
            host_.LinePassedOn();
        ShowText(*body);
    }
    WriteParts(tree, body);
}
