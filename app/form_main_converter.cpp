// Which converter turns From, Subject and body into display text: the external library when it is
// found whole at start-up, in UTF-8 when it offers that, otherwise the built-in one in Shift-JIS.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/html_text.h"
#include "jtext/rudiraru.h"
#include "platform/module_loader.h"
#include "platform/runtime.h"

#include <QLineEdit>
#include <cctype>
#include <cstdint>
#include <vector>

namespace {

// Raised and caught inside the probe only: it says why the library is not used.
class ENkf32Error : public Exception {
public:
    using Exception::Exception;
};

template <class Function> Function Find(win::HMODULE module, const char* name) {
    const win::FARPROC function = win::GetProcAddress(module, name);
    if (!function)
        throw ENkf32Error("'" + std::string(name) + "' not found.");
    return reinterpret_cast<Function>(function);
}

// The first "iso-2022-jp", in any letter case, written in capitals.
void CapitaliseCharset(std::string& value) {
    constexpr std::string_view charset = "ISO-2022-JP";
    for (std::size_t at = 0; at + charset.size() <= value.size(); ++at) {
        bool match = true;
        for (std::size_t i = 0; i < charset.size() && match; ++i)
            match = std::toupper(static_cast<unsigned char>(value[at + i])) == charset[i];
        if (match) {
            value.replace(at, charset.size(), charset);
            return;
        }
    }
}

// A word that decodes to plain ASCII keeps the return to one-byte mode that the decoder appends,
// and the conversion leaves a text without kanji as it is: the escape must not reach the field.
std::string WithoutOneByteEscapes(std::string text) {
    for (const std::string_view escape : {"\x1b(J", "\x1b(B"}) {
        for (std::size_t at; (at = text.find(escape)) != std::string::npos;)
            text.erase(at, escape.size());
    }
    return text;
}

} // namespace

void TFormMain::LoadExternalConverter() {
    NkfAvailable = true;
    try {
        const win::HMODULE module = win::LoadLibraryA("nkf32.dll");
        if (reinterpret_cast<std::uintptr_t>(module) < 32)
            throw ENkf32Error("Loading 'nkf32.dll' failed.");
        getNkfVersion_ = Find<decltype(getNkfVersion_)>(module, "GetNkfVersion");
        setNkfOption_ = Find<decltype(setNkfOption_)>(module, "SetNkfOption");
        nkfConvert_ = Find<decltype(nkfConvert_)>(module, "NkfConvert");
        // Optional: a library without it still converts, in Shift-JIS.
        nkfConvertSized_ = reinterpret_cast<decltype(nkfConvertSized_)>(
            win::GetProcAddress(module, "NkfConvertSized"));
        NkfGivesUtf8 = nkfConvertSized_ != nullptr;
    } catch (const ENkf32Error&) {
        NkfAvailable = false;
        NkfGivesUtf8 = false;
    }

    if (NkfAvailable) {
        char version[256] = {};
        getNkfVersion_(version);
        version[255] = '\0';
        NkfVersion = version;
        SetStatusText("nkf32.dll version " + NkfVersion + ", " + NKF32_COPYRIGHT);
        // With UTF-8 on offer the component hands each text part here, and its Body is UTF-8.
        if (NkfGivesUtf8)
            KestPOP3.OnTextForDisplay = [this](TObject*, std::string_view bytes,
                                               const std::string& charset, bool html) {
                return TextForDisplay(bytes, charset, html);
            };
    } else {
        NkfVersion = "N/A";
        SetStatusText("nkf32.dll is not available. " + std::string(rudiraru::Version) +
                      " is used instead.");
    }
}

std::string TFormMain::NkfConvert(const char* options, const std::string& input) {
    setNkfOption_(options);
    // The library's contract: at most 2 x n bytes and the terminator.
    std::vector<char> output(2 * input.size() + 1, '\0');
    nkfConvert_(output.data(), input.c_str());
    output.back() = '\0';
    return output.data();
}

std::string TFormMain::NkfConvertToUtf8(const std::string& options, std::string_view input) {
    setNkfOption_(options.c_str());
    // Two bytes per input byte hold Japanese text (a two-byte character becomes three) and the
    // accented letters of the single-byte charsets; the library says when a text needs more (a
    // half-width katakana byte becomes three), and the second call has that. The library writes
    // into a buffer kept between calls and the text is copied out at its size: a buffer made for
    // each call would be cleared whole first, and its pages taken anew from the system.
    const std::size_t size = 2 * input.size() + 16;
    if (utf8Output_.size() < size)
        utf8Output_.resize(size);
    std::size_t written = 0;
    const std::size_t needed = nkfConvertSized_(utf8Output_.data(), utf8Output_.size(), &written,
                                                input.data(), input.size());
    if (needed > utf8Output_.size()) {
        utf8Output_.resize(needed);
        nkfConvertSized_(utf8Output_.data(), utf8Output_.size(), &written, input.data(),
                         input.size());
    }
    std::string output(utf8Output_.data(), written);
    // Kept for the bodies of everyday mail; the buffer of an exceptionally large one goes.
    if (utf8Output_.size() > kKeptOutputBuffer)
        std::string().swap(utf8Output_);
    return output;
}

std::string TFormMain::NkfConvertHeader(const std::string& value) {
    return NkfConvert("-mB -s", value);
}

void TFormMain::ShowFromSubject() {
    CapitaliseCharset(CurrentFrom);
    CapitaliseCharset(CurrentSubject);
    edtFrom->setText(HeaderText(CurrentFrom));
    edtSubject->setText(HeaderText(CurrentSubject));
}

QString TFormMain::HeaderText(std::string value) {
    CapitaliseCharset(value);
    if (NkfAvailable && NkfGivesUtf8)
        return Utf8ToWidgetText(NkfConvertToUtf8("-m -w", value));
    if (NkfAvailable)
        return ToWidgetText(NkfConvertHeader(value));
    return ToWidgetText(WithoutOneByteEscapes(
        rudiraru::ConvertKanjiCode(rudiraru::DecodeMimeHeader(value), rudiraru::KanjiCode::Sjis)));
}

std::string TFormMain::ConvertBodyText(const std::string& body) {
    if (NkfAvailable)
        return NkfConvert("-s", body);
    return rudiraru::ConvertKanjiCode(body, rudiraru::KanjiCode::Sjis);
}

std::string TFormMain::TextForDisplay(std::string_view Bytes, const std::string& Charset,
                                      bool Html) {
    // A charset name is one word; anything else in the parameter would be read as options.
    const bool named = !Charset.empty() && Charset.find_first_of(" \t\r\n") == std::string::npos;
    std::string text = NkfConvertToUtf8(named ? "-w --ic=" + Charset : "-w", Bytes);
    if (Html)
        return PlainTextOfHtml(text);
    return text;
}
