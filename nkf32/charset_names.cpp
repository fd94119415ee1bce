#include "nkf32/charset_names.h"

#include <algorithm>
#include <array>

namespace {

struct Alias {
    std::string_view name; // lower case
    std::string_view primary;
    std::string_view superset; // empty when there is none
};

constexpr std::string_view kJis = "iso-2022-jp";

// Names glibc's iconv does not know, or reads more narrowly than mail means them. Shift_JIS is
// read as code page 932 from the start: glibc's SHIFT_JIS turns the backslash into a yen sign.
// EUC-KR likewise as code page 949, its superset: glibc's EUC-KR passes the lead bytes of code
// page 949 through as control characters instead of failing on them.
constexpr std::array kAliases = {
    Alias{"iso-2022-jp", kJis, ""},
    Alias{"csiso2022jp", kJis, ""},
    Alias{"iso-2022-jp-ms", kJis, ""},
    Alias{"cp50220", kJis, ""},
    Alias{"cp50221", kJis, ""},
    Alias{"cp50222", kJis, ""},
    Alias{"shift_jis", "CP932", ""},
    Alias{"shift-jis", "CP932", ""},
    Alias{"sjis", "CP932", ""},
    Alias{"x-sjis", "CP932", ""},
    Alias{"ms_kanji", "CP932", ""},
    Alias{"csshiftjis", "CP932", ""},
    Alias{"windows-31j", "CP932", ""},
    Alias{"x-ms-cp932", "CP932", ""},
    Alias{"ms932", "CP932", ""},
    Alias{"euc-jp", "EUC-JP", "EUC-JP-MS"},
    Alias{"eucjp", "EUC-JP", "EUC-JP-MS"},
    Alias{"x-euc-jp", "EUC-JP", "EUC-JP-MS"},
    Alias{"cseucpkdfmtjapanese", "EUC-JP", "EUC-JP-MS"},
    Alias{"euc-kr", "CP949", ""},
    Alias{"cseuckr", "CP949", ""},
    Alias{"ks_c_5601-1987", "CP949", ""},
    Alias{"ks_c_5601-1989", "CP949", ""},
    Alias{"ks_c_5601", "CP949", ""},
    Alias{"ksc5601", "CP949", ""},
    Alias{"ksc_5601", "CP949", ""},
    Alias{"gb2312", "GB2312", "GB18030"},
    Alias{"csgb2312", "GB2312", "GB18030"},
    Alias{"euc-cn", "GB2312", "GB18030"},
    Alias{"x-gbk", "GBK", "GB18030"},
    Alias{"gbk", "GBK", "GB18030"},
    Alias{"cp936", "GBK", "GB18030"},
    Alias{"big5", "BIG5", "BIG5-HKSCS"},
    Alias{"x-big5", "BIG5", "BIG5-HKSCS"},
    Alias{"csbig5", "BIG5", "BIG5-HKSCS"},
    Alias{"big-5", "BIG5", "BIG5-HKSCS"},
    Alias{"cn-big5", "BIG5", "BIG5-HKSCS"},
    Alias{"iso-8859-8-i", "ISO-8859-8", ""},
    Alias{"windows-874", "CP874", ""},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.:+()").find(c) != std::string_view::npos;
}

Decoding Read(std::string_view name) {
    return {std::string(name), false};
}

} // namespace

std::vector<Decoding> DecodingsOf(std::string_view charset) {
    // A parameter value may come as a quoted string (RFC 2045).
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
        charset = charset.substr(1, charset.size() - 2);
    charset = charset.substr(0, charset.find('*'));
    const std::string name = Lower(charset);
    if (name.empty() || !std::all_of(name.begin(), name.end(), NameCharacter))
        return {};
    for (const auto& alias : kAliases) {
        if (alias.name != name)
            continue;
        // glibc's ISO-2022-JP reader where it may read the text; where it fails (the NEC rows),
        // the text shifted into EUC-JP (jis_to_euc.h), then the same with the NEC and IBM rows of
        // Windows mailers read by code page 932 (euc_to_shift_jis.h); EUC-JP-MS last, for
        // JIS X 0212.
        if (alias.primary == kJis)
            return {{"ISO-2022-JP", false, true},
                    {"EUC-JP", true},
                    {"CP932", true},
                    {"EUC-JP-MS", true}};
        std::vector<Decoding> decodings = {Read(alias.primary)};
        if (!alias.superset.empty())
            decodings.push_back(Read(alias.superset));
        return decodings;
    }
    return {{name}};
}

std::vector<Decoding> DecodingsOf(Encoding encoding) {
    switch (encoding) {
    case Encoding::Ascii:
        break;
    case Encoding::Jis:
        return DecodingsOf(kJis);
    case Encoding::EucJp:
        return DecodingsOf("euc-jp");
    case Encoding::ShiftJis:
        return DecodingsOf("shift_jis");
    case Encoding::Utf8:
        return DecodingsOf("utf-8");
    }
    return {};
}

bool Stateful(std::string_view charset) {
    const std::string name = Lower(charset.substr(0, charset.find('*')));
    return name.find("2022") != std::string::npos || name.find("utf-7") != std::string::npos ||
           name.starts_with("hz");
}
