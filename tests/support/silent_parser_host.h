/*
 * Implements TMessageParserHost with methods that do nothing or return fixed values, so the parser
 * runs without reporting or counting. AttachFolder returns the folder given, "/nonexistent/" by
 * default. DecodesText tells whether a callback was given, and TextForDisplay calls it. The public
 * field parse is what ParseSinglePart returns.
 */
#pragma once
// The parser's host where only the parsing counts (benchmarks, the fuzzer): it reports nothing,
// counts nothing, and hands text parts to `textForDisplay` when one is given.

#include "mime/kest_uu_processor.h"
#include "mime/message_parser.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class SilentParserHost : public TMessageParserHost {
public:
    using TTextForDisplay =
        std::function<std::string(std::string_view bytes, const std::string& charset, bool html)>;

    explicit SilentParserHost(std::string folder = "/nonexistent/",
                              TTextForDisplay textForDisplay = nullptr)
        : folder_(std::move(folder))
        , textForDisplay_(std::move(textForDisplay)) {}

    std::string AttachFolder() const override { return folder_; }
    bool ParseSinglePart() const override { return parse; }
    TKestUUProcessor& Coder() override { return coder_; }
    void Report(int, const std::string&) override {}
    void DecodeStarting(std::string&) override {}
    void ClearLineCount() override {}
    void LinePassedOn() override {}
    // TextForDisplay calls the callback without checking, so it needs DecodesText to be true; an
    // empty std::function throws std::bad_function_call.
    bool DecodesText() const override { return bool(textForDisplay_); }
    std::string TextForDisplay(std::string_view bytes, const std::string& charset,
                               bool html) override {
        return textForDisplay_(bytes, charset, html);
    }

    // Read by ParseSinglePart; false unless the caller sets it before parsing.
    bool parse = false;

private:
    std::string folder_;
    TTextForDisplay textForDisplay_;
    TKestUUProcessor coder_{nullptr};
};
