// The scrollback store, and the VT100 view drawn from it and the screen.
#include "vt100/vt100_history.h"

#include <algorithm>

#include "core/state.h"
#include "vt100/vt100.h"

namespace zuduze {

VtHistory::VtHistory(int capacity) : capacity_(std::max(1, capacity)) {}

void VtHistory::Keep(std::string_view text, std::string_view attributes) {
    if (text_.empty()) {
        text_.assign(static_cast<size_t>(capacity_) * kColumns, ' ');
        attributes_.assign(static_cast<size_t>(capacity_) * kColumns, '0');
    }
    char* t = text_.data() + static_cast<size_t>(next_) * kColumns;
    char* a = attributes_.data() + static_cast<size_t>(next_) * kColumns;
    const size_t nt = std::min<size_t>(text.size(), kColumns), na = std::min<size_t>(attributes.size(), kColumns);
    std::copy_n(text.data(), nt, t);
    std::fill(t + nt, t + kColumns, ' ');
    std::copy_n(attributes.data(), na, a);
    std::fill(a + na, a + kColumns, '0');
    next_ = (next_ + 1) % capacity_;
    size_ = std::min(size_ + 1, capacity_);
    // A view into the past stays on the same lines while new ones arrive.
    if (back_ > 0) back_ = std::min(back_ + 1, size_);
}

void VtHistory::Clear() {
    size_ = next_ = back_ = 0;
}

const char* VtHistory::Line(const std::vector<char>& store, int n) const {
    const int row = ((next_ - n) % capacity_ + capacity_) % capacity_;
    return store.data() + static_cast<size_t>(row) * kColumns;
}

std::string_view VtHistory::TextBack(int n) const {
    if (n < 1 || n > size_) return {};
    return {Line(text_, n), kColumns};
}

std::string_view VtHistory::AttributesBack(int n) const {
    if (n < 1 || n > size_) return {};
    return {Line(attributes_, n), kColumns};
}

void VtHistory::ScrollBy(int lines) { back_ = std::clamp(back_ + lines, 0, size_); }

// The view: screen row r shows the kept line back - r when that is above the
// live screen, otherwise live row r - back.
namespace {
struct ViewRow {
    std::string_view text, attributes;
};
ViewRow RowOfView(const Vt100& vt, const VtHistory& h, int r) {
    const int back = h.Back();
    if (back - r >= 1) return {h.TextBack(back - r), h.AttributesBack(back - r)};
    return {vt.TextRow(r - back), vt.AttributeRow(r - back)};
}
}  // namespace

void Vt100::KeepLeavingRows(int rows) {
    // Only the board's lines are history, not the welcome screen's.
    const int first = std::min(welcomeRows_, rows);
    welcomeRows_ -= first;
    if (!history_ || host_.G().STprg != stprg::kOpen) return;
    for (int r = first; r < rows; ++r) history_->Keep(TextRow(r), AttributeRow(r));
}

void Vt100::KeepScreenBeforeClear() {
    int last = kRows - 1;
    while (last >= 0 && TextRow(last).find_first_not_of(' ') == std::string_view::npos) --last;
    KeepLeavingRows(last + 1);
    welcomeRows_ = 0;
}

void Vt100::PaintView() {
    // The live screen first: it settles the colours and the cursor as usual.
    VtRepaint();
    if (!history_ || history_->Back() == 0 || !CanDraw()) return;
    const bool shown = vtCursorShown;
    HideCursor();
    vtCursorShown = shown;  // back on the image when the view returns to live
    Pen walk = PlainPen();
    QRgb saved = walk.back;
    char walkAttribute = '0';
    for (int r = 0; r < kRows; ++r) {
        const ViewRow row = RowOfView(*this, *history_, r);
        int start = 0;
        Pen runPen = walk;
        for (int c = 0; c < kColumns; ++c) {
            const char a = row.attributes[static_cast<size_t>(c)];
            if (a != walkAttribute && ApplyAttribute(a >= '0' && a <= '9' ? a - '0' : 0, walk, saved))
                walkAttribute = a;
            if (!(walk == runPen)) {
                TextNow(runPen, r, start, row.text.data() + start, c - start);
                start = c;
                runPen = walk;
            }
        }
        TextNow(runPen, r, start, row.text.data() + start, kColumns - start);
    }
    dcKnown_ = false;
}

void Vt100::ViewCell(int col, int row, char& text, char& attribute) const {
    if (!history_ || history_->Back() == 0) return;
    const ViewRow view = RowOfView(*this, *history_, row);
    text = view.text[static_cast<size_t>(col)];
    attribute = view.attributes[static_cast<size_t>(col)];
}

std::string Vt100::ViewText() const {
    if (!history_ || history_->Back() == 0) return PageText();
    std::string page;
    page.reserve(kRows * kColumns);
    for (int r = 0; r < kRows; ++r) page += RowOfView(*this, *history_, r).text;
    return page;
}

}  // namespace zuduze
