#include "nkf32/utf8_conversion.h"

#include "nkf32/charset_names.h"
#include "nkf32/euc_to_shift_jis.h"
#include "nkf32/jis_to_euc.h"
#include "nkf32/utf8_validity.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A byte EUC-JP never holds, put where 7-bit JIS is broken, so that the EUC-JP reading reports it.
constexpr std::string_view kBrokenJis = "\xFF";
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

iconv_t None() {
    return reinterpret_cast<iconv_t>(-1);
}

// iconv reads into code points, its own internal form (one step for every reader), and they are
// written as UTF-8 here: glibc's UTF-8 writer is the slower half of its conversion to UTF-8, and
// the code points beyond Unicode that some readers give (UCS-4, for one) are caught on the way.
static_assert(sizeof(wchar_t) == 4, "iconv's WCHAR_T is taken as UCS-4");

// Descriptors are opened at first use and kept for the life of the process (the library is never
// unloaded); that is why the library serves one thread only. Only names iconv accepts are kept, so
// the cache never outgrows iconv's own list, whatever names mail brings.
iconv_t DecoderOf(const std::string& charset) {
    static std::map<std::string, iconv_t> decoders;
    if (const auto known = decoders.find(charset); known != decoders.end())
        return known->second;
    const iconv_t decoder = ::iconv_open("WCHAR_T", charset.c_str());
    if (decoder != None())
        decoders.emplace(charset, decoder);
    return decoder;
}

// Writes the code points as UTF-8 at `out`, a surrogate or a value beyond U+10FFFF as U+FFFD.
// Returns the end of what was written and adds the replaced ones to `invalid`. ASCII and the
// three-byte characters of CJK text are tried first.
char* EncodeUtf8(const wchar_t* points, std::size_t count, char* out, std::size_t& invalid) {
    for (const wchar_t* const end = points + count; points < end; ++points) {
        const auto code = static_cast<char32_t>(*points);
        if (code < 0x80) {
            *out++ = static_cast<char>(code);
        } else if (code - 0x800 < 0xD800 - 0x800 || code - 0xE000 < 0x10000 - 0xE000) {
            out[0] = static_cast<char>(0xE0 | code >> 12);
            out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out[2] = static_cast<char>(0x80 | (code & 0x3F));
            out += 3;
        } else if (code < 0x800) {
            out[0] = static_cast<char>(0xC0 | code >> 6);
            out[1] = static_cast<char>(0x80 | (code & 0x3F));
            out += 2;
        } else if (code < 0x10000 || code > 0x10FFFF) {
            // A surrogate, or beyond Unicode.
            ++invalid;
            std::memcpy(out, kReplacement.data(), kReplacement.size());
            out += kReplacement.size();
        } else {
            out[0] = static_cast<char>(0xF0 | code >> 18);
            out[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out[3] = static_cast<char>(0x80 | (code & 0x3F));
            out += 4;
        }
    }
    return out;
}

// The whole text through iconv, its code points written straight into the output while it has
// room. Returns the number of invalid sequences.
std::size_t Convert(std::string_view bytes, iconv_t decoder, BoundedOutput& out) {
    ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t invalid = 0;
    wchar_t points[4096];
    // Where the output is full, the rest is written here only to be counted.
    char scratch[4 * std::size(points)];
    while (inLeft > 0) {
        char* end = reinterpret_cast<char*>(points);
        std::size_t room = sizeof points;
        const std::size_t result = ::iconv(decoder, &in, &inLeft, &end, &room);
        const int error = errno;
        // A code point takes at most four bytes of UTF-8.
        const std::size_t count = (sizeof points - room) / sizeof(wchar_t);
        if (out.Room() >= 4 * count) {
            out.Commit(static_cast<std::size_t>(EncodeUtf8(points, count, out.End(), invalid) -
                                                out.End()));
        } else {
            const char* const made = EncodeUtf8(points, count, scratch, invalid);
            out.Append(std::string_view(scratch, static_cast<std::size_t>(made - scratch)));
        }
        if (result != kFailed || error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL)
            break;
        out.Append(kReplacement);
        ++invalid;
        // An invalid sequence costs one byte and reading resumes at the next; a sequence cut
        // short by the end of the text ends it.
        if (error == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    return invalid;
}

// The rows JIS X 0208 leaves empty that Windows mailers fill from code page 932, by their EUC-JP
// lead byte: the NEC special characters (row 13) and the NEC-selected IBM kanji (rows 89 to 92).
bool WindowsRow(unsigned char lead) {
    return lead == 0xAD || (lead >= 0xF9 && lead <= 0xFC);
}

// How many bytes the EUC-JP unit at the start of `euc` takes.
std::size_t EucUnit(std::string_view euc) {
    const auto lead = static_cast<unsigned char>(euc[0]);
    const std::size_t size = lead == 0x8F                                     ? 3
                             : lead == 0x8E || (lead >= 0xA1 && lead != 0xFF) ? 2
                                                                              : 1;
    return std::min(size, euc.size());
}

// 7-bit JIS as Windows mailers write it, shifted into EUC-JP: every pair that JIS X 0208 defines
// read by the standard table, as mail readers do (a minus sign stays U+2212), and only the pairs
// of the Windows rows by code page 932 (`windows`), which reads them as the characters meant.
std::size_t ConvertWindowsJis(std::string_view euc, iconv_t windows, BoundedOutput& out) {
    const iconv_t standard = DecoderOf("EUC-JP");
    if (standard == None())
        return Convert(EucJpToShiftJis(euc), windows, out);
    std::size_t invalid = 0;
    while (!euc.empty()) {
        const bool windowsRun = WindowsRow(static_cast<unsigned char>(euc[0]));
        std::size_t end = 0;
        while (end < euc.size() && WindowsRow(static_cast<unsigned char>(euc[end])) == windowsRun)
            end += EucUnit(euc.substr(end));
        const std::string_view run = euc.substr(0, end);
        invalid +=
            windowsRun ? Convert(EucJpToShiftJis(run), windows, out) : Convert(run, standard, out);
        euc.remove_prefix(end);
    }
    return invalid;
}

bool IsUtf8(const Decoding& decoding) {
    return decoding.iconvName == "utf-8" || decoding.iconvName == "utf8";
}

// UTF-8 as it stands, each byte where no well-formed character starts replaced (glibc's own UTF-8
// reader takes the five- and six-byte forms of old and would pass them on).
std::size_t AppendRepaired(std::string_view text, BoundedOutput& out) {
    std::size_t invalid = 0;
    while (!text.empty()) {
        const std::size_t valid = ValidUtf8Prefix(text);
        out.Append(text.substr(0, valid));
        text.remove_prefix(valid);
        if (text.empty())
            break;
        out.Append(kReplacement);
        ++invalid;
        if (CutUtf8Character(text))
            break;
        text.remove_prefix(1);
    }
    return invalid;
}

template <class Appender> std::string IntoString(std::size_t sizeHint, Appender append) {
    std::string result(sizeHint, '\0');
    BoundedOutput out(result.data(), result.size());
    append(out);
    if (out.Needed() > out.Size()) {
        result.assign(out.Needed(), '\0');
        BoundedOutput again(result.data(), result.size());
        append(again);
    }
    result.resize(out.Needed());
    return result;
}

std::size_t Append(std::string_view text, const Decoding& decoding, iconv_t decoder,
                   BoundedOutput& out) {
    if (decoding.fromJis) {
        const std::string euc = JisToEucJp(text, kBrokenJis);
        if (decoding.iconvName == "CP932")
            return ConvertWindowsJis(euc, decoder, out);
        return Convert(euc, decoder, out);
    }
    if (IsUtf8(decoding)) {
        if (text.starts_with(kByteOrderMark))
            text.remove_prefix(kByteOrderMark.size());
        return AppendRepaired(text, out);
    }
    return Convert(text, decoder, out);
}

// Without any usable reading (iconv's converter modules missing) only ASCII stays readable.
void AppendAsciiOnly(std::string_view text, BoundedOutput& out) {
    for (const char c : text)
        out.Append(static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : kReplacement);
}

// Tries the readings in order and keeps the first without invalid sequences, else the one with
// the fewest. `more` gives further readings, asked for only when those before all failed.
template <class MoreReadings>
void AppendBestReading(std::string_view text, std::vector<Decoding> readings, MoreReadings more,
                       BoundedOutput& out) {
    const BoundedOutput::Mark start = out.Position();
    std::optional<std::size_t> best;
    std::size_t bestInvalid = 0;
    bool askedForMore = false;
    for (std::size_t i = 0;; ++i) {
        if (i == readings.size() && !askedForMore) {
            askedForMore = true;
            for (auto& reading : more())
                if (std::find(readings.begin(), readings.end(), reading) == readings.end())
                    readings.push_back(std::move(reading));
        }
        if (i == readings.size())
            break;
        const iconv_t decoder = DecoderOf(readings[i].iconvName);
        if (decoder == None() || (readings[i].plainJisOnly && !PlainJis(text)))
            continue;
        out.Rewind(start);
        const std::size_t invalid = Append(text, readings[i], decoder, out);
        if (invalid == 0)
            return;
        if (!best || invalid < bestInvalid) {
            best = i;
            bestInvalid = invalid;
        }
    }
    out.Rewind(start);
    if (!best)
        return AppendAsciiOnly(text, out);
    Append(text, readings[*best], DecoderOf(readings[*best].iconvName), out);
}

} // namespace

void AppendAsUtf8(std::string_view text, std::string_view charset, BoundedOutput& out) {
    if (charset.empty())
        return AppendAsUtf8(text, DetectEncoding(text), out);
    AppendBestReading(
        text, DecodingsOf(charset), [text] { return DecodingsOf(DetectEncoding(text)); }, out);
}

void AppendAsUtf8(std::string_view text, Encoding encoding, BoundedOutput& out) {
    if (encoding == Encoding::Ascii)
        return out.Append(text);
    AppendBestReading(
        text, DecodingsOf(encoding), [] { return std::vector<Decoding>{}; }, out);
}

std::string Utf8Of(std::string_view text, std::string_view charset) {
    return IntoString(3 * text.size() + 16,
                      [&](BoundedOutput& out) { AppendAsUtf8(text, charset, out); });
}

std::string Utf8Of(std::string_view text, Encoding encoding) {
    return IntoString(3 * text.size() + 16,
                      [&](BoundedOutput& out) { AppendAsUtf8(text, encoding, out); });
}

bool ReadableCharset(std::string_view charset) {
    for (const Decoding& decoding : DecodingsOf(charset))
        if (DecoderOf(decoding.iconvName) != None())
            return true;
    return false;
}
