#pragma once
// Lines of text held in one buffer: a body of a hundred thousand lines costs a few allocations
// rather than one a line, and a text taken whole is kept as it came, not copied line by line.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class TTextLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const TTextLines* lines, std::size_t at)
            : lines_(lines)
            , at_(at) {}
        std::string_view operator*() const { return (*lines_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const TTextLines* lines_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    TTextLines() = default;
    TTextLines(std::initializer_list<std::string_view> lines);

    int Count() const { return static_cast<int>(spans_.size()); }
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](std::size_t index) const {
        return std::string_view(text_).substr(spans_[index].offset, spans_[index].size);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void Add(std::string_view line);
    // The last line becomes `line`.
    void ReplaceLast(std::string_view line);
    void Clear();

    // The text's lines after those the list holds. CR LF, LF and a lone CR each end a line; a
    // last line without a line end counts, a line end at the very end adds no empty line. Into
    // an empty list the text is taken as it is, without a copy.
    void AddText(std::string text);
    // Replaces the list with a file's lines, read as AddText reads them; a file that cannot be
    // opened raises Exception.
    void LoadFromFile(const std::filesystem::path& path);

private:
    struct TSpan {
        std::size_t offset;
        std::size_t size;
    };

    // Indexes the lines of text_ from `from` on.
    void IndexLines(std::size_t from);

    std::string text_;
    std::vector<TSpan> spans_;
};

bool operator==(const TTextLines& lines, const std::vector<std::string>& expected);
bool operator==(const TTextLines& lines, const TTextLines& other);
