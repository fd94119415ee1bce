#include "jtext/kanji_detect.h"

#include "jtext/byte_scan.h"

#include <algorithm>

namespace rudiraru {

namespace {

constexpr unsigned char Esc = 0x1B;

bool IsControl(unsigned char byte) {
    return byte < 0x08 || byte == 0xFF;
}

class Detector {
public:
    explicit Detector(std::string_view text)
        : bytes_(reinterpret_cast<const unsigned char*>(text.data()))
        , size_(text.size()) {}

    KanjiCode Run() {
        // The last byte is never tested: it cannot begin a character worth deciding by.
        const std::size_t scanned = std::min(ControlScanLimit, size_ == 0 ? 0 : size_ - 1);
        if (std::any_of(bytes_, bytes_ + scanned, IsControl))
            return KanjiCode::NotText;

        while (Undecided() && i_ + 1 < size_) {
            i_ += scan::QuietRun(bytes_ + i_, size_ - 1 - i_);
            if (i_ + 1 >= size_)
                break;
            Examine(bytes_[i_]);
            ++i_;
        }
        return result_;
    }

private:
    bool Undecided() const {
        return result_ == KanjiCode::NoKanji || result_ == KanjiCode::EucOrSjis;
    }

    // Moves onto the byte after the one last examined; past the end it is -1, in no range.
    int TakeNext() {
        ++i_;
        return i_ < size_ ? bytes_[i_] : -1;
    }

    static bool In(int byte, int low, int high) { return byte >= low && byte <= high; }

    void Examine(unsigned char x) {
        if (x == Esc) {
            if (TakeNext() == '$') {
                const int y = TakeNext();
                if (y == 'B')
                    result_ = KanjiCode::Jis;
                else if (y == '@')
                    result_ = KanjiCode::JisOld;
            }
        } else if (IsControl(x)) {
            result_ = KanjiCode::NotText;
        } else if (In(x, 0x81, 0x8D) || In(x, 0x8F, 0x9F)) {
            result_ = KanjiCode::Sjis;
        } else if (x == 0x8E) {
            const int y = TakeNext();
            if (In(y, 0x40, 0x7E) || In(y, 0x80, 0xA0) || In(y, 0xE0, 0xFC))
                result_ = KanjiCode::Sjis;
            else if (In(y, 0xA1, 0xDF))
                result_ = KanjiCode::EucOrSjis;
        } else if (In(x, 0xA1, 0xDF)) {
            const int y = TakeNext();
            if (In(y, 0xF0, 0xFE)) {
                result_ = KanjiCode::Euc;
            } else if (In(y, 0xA1, 0xDF)) {
                result_ = KanjiCode::EucOrSjis;
            } else if (In(y, 0xE0, 0xEF)) {
                result_ = KanjiCode::EucOrSjis;
                ScanAmbiguousRun();
            } else if (In(y, 0x00, 0x9F)) {
                result_ = KanjiCode::Sjis;
            }
        } else if (In(x, 0xF0, 0xFE)) {
            result_ = KanjiCode::Euc;
        } else if (In(x, 0xE0, 0xEF)) {
            const int y = TakeNext();
            if (In(y, 0x40, 0x7E) || In(y, 0x80, 0xA0))
                result_ = KanjiCode::Sjis;
            else if (y == 0xFD || y == 0xFE)
                result_ = KanjiCode::Euc;
            else if (In(y, 0xA1, 0xFC))
                result_ = KanjiCode::EucOrSjis;
        }
    }

    // A kana-range byte followed by 0xE0..0xEF reads as EUC-JP or as Shift-JIS; the bytes that
    // follow, up to the first below 0x40, may still tell. Inside such a run a Shift-JIS first
    // byte ends at 0x9C. Detection goes on after the byte where the run stopped.
    void ScanAmbiguousRun() {
        while (i_ < size_ && bytes_[i_] >= 0x40 && result_ == KanjiCode::EucOrSjis) {
            const unsigned char byte = bytes_[i_];
            if (In(byte, 0x81, 0x8D) || In(byte, 0x8F, 0x9C))
                result_ = KanjiCode::Sjis;
            else if (byte == 0xFD || byte == 0xFE)
                result_ = KanjiCode::Euc;
            ++i_;
        }
    }

    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t i_ = 0;
    KanjiCode result_ = KanjiCode::NoKanji;
};

} // namespace

KanjiCode DetectKanjiCode(std::string_view text) {
    return Detector(text).Run();
}

} // namespace rudiraru
