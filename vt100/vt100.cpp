// VT100 decoder: the entry VtWrite, control characters, the escape-sequence
// parser, attributes, erase and scroll on the text and attribute buffers.
#include "vt100/vt100.h"

#include <algorithm>

#include "core/state.h"

namespace zuduze {

namespace {

constexpr int kLastRow = Vt100::kRows - 1;
constexpr int kLastCol = Vt100::kColumns - 1;
// Numbers saturate instead of wrapping.
constexpr int kHuge = 1000000;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Vt100::Vt100(DecoderHost& host) : host_(host) {
    vtBlankAttributes.fill('0');
    for (auto& row : vtText) row.fill(' ');
    for (auto& row : vtAttributes) row = vtBlankAttributes;
    held_.reserve(256);
    heldText_.reserve(4096);
    SettlePlainPen();
    pen_ = PlainPen();
    vtSavedBackground = pen_.back;
}

void Vt100::VtReset() {
    host_.SetScreen();
    vtRunStart = vtRunLength = vtCol = vtRow = 0;
    vtEscapeActive = false;
    sequenceLength_ = 0;
    vtCursorShown = false;
    cursorDrawn_ = false;
    top_ = 0;
    for (auto& row : vtText) row.fill(' ');
    for (auto& row : vtAttributes) row = vtBlankAttributes;
    attributeText_ = "0";
    attributeLength_ = 1;
    // The layout just set the window to its default colours; start from them.
    SettlePlainPen();
    pen_ = PlainPen();
    vtSavedBackground = pen_.back;
    appliedCount_ = 0;
    welcomeRows_ = 0;
    DropHeld();
}

std::string Vt100::PageText() const {
    std::string page;
    page.reserve(kRows * kColumns);
    for (int r = 0; r < kRows; ++r) page.append(Text(r).data(), kColumns);
    return page;
}

void Vt100::VtWrite(int16_t& mode, std::string& text) {
    if (mode == decoder_mode::kPageText) {
        text = PageText();
        return;
    }
    Settle();
    drawing_ = mode != decoder_mode::kModelOnly;
    inWrite_ = true;
    dcKnown_ = false;
    HideCursor();
    vtRunLength = 0;
    vtRunStart = vtCol;

    const char* bytes = text.data();
    const size_t n = text.size();
    size_t at = 0;
    while (at < n) {
        if (vtEscapeActive) {
            ReadSequence(bytes, n, at);
            vtRunStart = vtCol;
            continue;
        }
        const int code = static_cast<unsigned char>(bytes[at]) & 127;
        if (code >= 32) {
            PutRun(bytes, n, at);
            continue;
        }
        ++at;
        switch (code) {
        case 13:  // CR
            FlushRun();
            vtCol = 0;
            break;
        case 10:  // LF
            FlushRun();
            LineFeed();
            break;
        case 12:  // FF: down without scrolling
            FlushRun();
            if (vtRow < kLastRow) ++vtRow;
            break;
        case 11:  // VT: up
            FlushRun();
            if (vtRow > 0) --vtRow;
            break;
        case 8:  // BS: back over the start of the row to the end of the row above
            FlushRun();
            if (vtCol > 0) {
                --vtCol;
            } else if (vtRow > 0) {
                vtCol = kLastCol;
                --vtRow;
            }
            break;
        case 9:  // HT: one column, boards expect no tab stops
            FlushRun();
            if (vtCol < kLastCol) {
                ++vtCol;
            } else if (vtRow < kLastRow) {
                vtCol = 0;
                ++vtRow;
            }
            break;
        case 7:  // BEL
            if (g_->soundOn != 0) host_.Beep();
            continue;
        case 27:  // ESC
            FlushRun();
            StartSequence();
            break;
        default:  // other control characters are ignored
            continue;
        }
        vtRunStart = vtCol;
    }

    if (vtRunLength != 0) FlushRun();
    inWrite_ = false;
    DrawHeld();
    ShowCursor();
    drawing_ = true;
}

// Printable characters from text[at] on, as far as the row or the next control
// byte: stored and given their attribute at once, drawn later as one run.
void Vt100::PutRun(const char* text, size_t length, size_t& at) {
    if (vtCol >= kColumns) {
        FlushRun();
        vtCol = 0;
        LineFeed();
        vtRunStart = vtCol;
    }
    const size_t room = std::min<size_t>(static_cast<size_t>(kColumns - vtCol), length - at);
    char* cells = Text(vtRow).data() + vtCol;
    const char* from = text + at;
    size_t k = 0;
    for (; k < room; ++k) {
        const char c = static_cast<char>(from[k] & 127);
        if (c < 32) break;
        cells[k] = c;
    }
    if (attributeLength_ == 0) {
        attributeText_ = "0";
        attributeLength_ = 1;
    }
    const char a = attributeText_[0];
    char* attrs = Attributes(vtRow).data() + vtCol;
    for (size_t i = 0; i < k; ++i) {
        if (attrs[i] == a) continue;
        KeepAttributesForRepaint();
        std::fill(attrs + i, attrs + k, a);
        break;
    }
    at += k;
    vtCol += static_cast<int>(k);
    vtRunLength += static_cast<int>(k);
}

void Vt100::LineFeed() {
    if (vtRow < kLastRow) {
        ++vtRow;
    } else {
        VtScrollUp();
    }
}

void Vt100::StartSequence() {
    vtEscapeActive = true;
    // Read into the buffer the attribute text does not point into.
    collecting_ = attributeText_ >= sequence_[0] && attributeText_ < sequence_[0] + sizeof sequence_[0] ? 1 : 0;
    sequenceLength_ = 0;
    paramCount_ = 0;
    paramValue_ = 0;
    inDigits_ = true;
    paramStart_ = 1;
}

// The bytes of a sequence in one go, up to its end or the end of the text:
// each parameter's leading number is counted as its digits come.
void Vt100::ReadSequence(const char* text, size_t length, size_t& at) {
    char* seq = sequence_[collecting_];
    int len = sequenceLength_, count = paramCount_, value = paramValue_, start = paramStart_;
    bool digits = inDigits_;
    while (at < length) {
        const char c = static_cast<char>(text[at++] & 127);
        if (len == 0) {
            if (c != '[') {
                vtEscapeActive = false;  // not a control sequence: the character is dropped
                break;
            }
            seq[len++] = c;
            continue;
        }
        seq[len++] = c;
        if (c >= '0' && c <= '9') {
            if (digits) value = value >= kHuge / 10 ? kHuge : value * 10 + (c - '0');
        } else if (c == ';') {
            params_[count] = value;
            paramStarts_[count] = static_cast<uint8_t>(start);
            ++count;
            value = 0;
            digits = true;
            start = len;
        } else if (IsLetter(c)) {
            // The final letter closes the last parameter, whose text keeps the letter.
            params_[count] = value;
            paramStarts_[count] = static_cast<uint8_t>(start);
            paramCount_ = count + 1;
            sequenceLength_ = len;
            vtEscapeActive = false;
            ActOnSequence(c);
            sequenceLength_ = 0;
            return;
        } else {
            digits = false;  // only the digits at the start of a parameter count
        }
        if (len > kMaxSequence) {
            // Too long without a final letter: abandoned, its characters unseen.
            vtEscapeActive = false;
            len = 0;
            break;
        }
    }
    sequenceLength_ = len;
    paramCount_ = count;
    paramValue_ = value;
    paramStart_ = start;
    inDigits_ = digits;
}

void Vt100::ActOnSequence(char final) {
    const int first = params_[0];
    switch (final) {
    case 'H':
    case 'f': {
        const int col = paramCount_ > 1 ? params_[1] : 0;
        vtRow = std::clamp(first - 1, 0, kLastRow);
        vtCol = std::clamp(col - 1, 0, kLastCol);
        break;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
        const int n = first == 0 ? 1 : first;
        if (final == 'A') vtRow = std::max(vtRow - n, 0);
        if (final == 'B') vtRow = std::min(vtRow + n, kLastRow);
        if (final == 'C') vtCol = std::min(vtCol + n, kLastCol);
        if (final == 'D') vtCol = std::max(vtCol - n, 0);
        break;
    }
    case 'K':
        switch (first) {
        case 0: EraseToEndOfRow(); break;
        case 1: EraseStartOfRow(); break;
        case 2: EraseRow(); break;
        default: break;
        }
        break;
    case 'J':
        switch (first) {
        case 0: EraseBelow(); break;
        case 1: EraseAbove(); break;
        case 2: ClearScreen(); break;
        default: break;
        }
        break;
    case 'm': {
        // Each parameter in turn; the text of the last one still carries the "m",
        // and that text is what the cells store.
        const char* seq = sequence_[collecting_];
        for (int i = 0; i < paramCount_; ++i) {
            const int from = paramStarts_[i];
            const int to = i + 1 < paramCount_ ? paramStarts_[i + 1] - 1 : sequenceLength_;
            VtSetAttribute(params_[i], seq + from, to - from);
        }
        break;
    }
    default:
        break;
    }
}

void Vt100::SettlePlainPen() {
    const Globals& g = host_.G();
    plain_ = Pen{PaletteRgb(g.foregroundIndex), PaletteRgb(g.backgroundIndex), false, false};
}

bool Vt100::ApplyAttribute(int number, Pen& pen, QRgb& savedBackground) const {
    switch (number) {
    case 0:
        pen = PlainPen();
        savedBackground = pen.back;
        return true;
    case 1:
        pen.text = PaletteRgb(9);
        return true;
    case 4:
        pen.underline = true;
        return true;
    case 5:
        pen.text = PaletteRgb(3);
        return true;
    case 7:
        // Inverse from the saved background: the current one may already be inverted.
        pen.text = savedBackground;
        pen.back = plain_.text;
        return true;
    case 8:
        pen.back = savedBackground;
        // Revealed, the text keeps its colour; one that would vanish gets the default.
        if (!reveal)
            pen.text = savedBackground;
        else if (pen.text == savedBackground)
            pen.text = plain_.text;
        return true;
    default:
        return false;  // colour codes and the rest are ignored
    }
}

void Vt100::VtSetAttribute(int number, const char* text, int length) {
    if (!ApplyAttribute(number, pen_, vtSavedBackground)) return;
    if (number == 0) {
        appliedCount_ = 0;
    } else {
        const auto code = static_cast<uint8_t>(number);
        auto* end = applied_.begin() + appliedCount_;
        end = std::remove(applied_.begin(), end, code);
        *end = code;
        appliedCount_ = static_cast<int>(end - applied_.begin()) + 1;
    }
    // The text stays where its sequence was read; the next sequence uses the other buffer.
    attributeText_ = text;
    attributeLength_ = length;
}

void Vt100::BlankCells(int row, int firstCol, int lastCol) {
    auto& attrs = Attributes(row);
    if (std::any_of(attrs.begin() + firstCol, attrs.begin() + lastCol + 1, [](char a) { return a != '0'; })) {
        KeepAttributesForRepaint();
        std::fill(attrs.begin() + firstCol, attrs.begin() + lastCol + 1, '0');
    }
    std::fill(Text(row).begin() + firstCol, Text(row).begin() + lastCol + 1, ' ');
}

void Vt100::KeepAttributesForRepaint() {
    // A held repaint must show the attributes of its scroll, not later ones.
    if (repaintHeld_ && !attributesKept_) {
        repaintAttributes_ = vtAttributes;
        attributesKept_ = true;
    }
}

namespace {
constexpr char kSpaces[Vt100::kColumns + 1] =
    "                                                                                ";
}  // namespace

void Vt100::EraseToEndOfRow() {
    if (vtCol > kLastCol) return;  // past the last column there is nothing left to erase
    BlankCells(vtRow, vtCol, kLastCol);
    DrawText(vtRow, vtCol, kSpaces, kColumns - vtCol);
}

void Vt100::EraseStartOfRow() {
    const int last = std::min(vtCol, kLastCol);
    BlankCells(vtRow, 0, last);
    DrawFill(vtRow, 0, 1, last + 1);
}

void Vt100::EraseRow() {
    BlankCells(vtRow, 0, kLastCol);
    DrawFill(vtRow, 0, 1, kColumns);
}

void Vt100::EraseBelow() {
    EraseToEndOfRow();
    for (int r = vtRow + 1; r < kRows; ++r) BlankCells(r, 0, kLastCol);
    if (vtRow < kLastRow) DrawFill(vtRow + 1, 0, kLastRow - vtRow, kColumns);
}

void Vt100::EraseAbove() {
    for (int r = 0; r < vtRow; ++r) BlankCells(r, 0, kLastCol);
    if (vtRow > 0) DrawFill(0, 0, vtRow, kColumns);
    EraseStartOfRow();
}

Decoder::ShownCell Vt100::Shown(int col, int row) const {
    row = std::clamp(row, 0, kRows - 1);
    col = std::clamp(col, 0, kColumns - 1);
    const Globals& g = host_.G();
    ShownCell out;
    // Scrolled back, the cells are those of the view, so a selection and a copy take what is shown.
    char text = vtText[row][col], attribute = vtAttributes[row][col];
    ViewCell(col, row, text, attribute);
    out.code = static_cast<unsigned char>(text & 0x7F);
    out.fg = static_cast<int8_t>(g.foregroundIndex);
    out.bg = static_cast<int8_t>(g.backgroundIndex);
    switch (attribute) {
        case '1': out.fg = 9; break;
        case '4': out.underline = true; break;
        case '5': out.fg = 3; break;
        case '7': std::swap(out.fg, out.bg); break;
        case '8':
            // Concealed: a blank, unless revealed.
            if (!reveal) {
                out.fg = out.bg;
                out.code = ' ';
            }
            break;
        default: break;
    }
    return out;
}

bool Vt100::CursorCell(int& col, int& row) const {
    if (!vtCursorShown) return false;
    col = std::min(vtCol, kColumns - 1);
    row = vtRow;
    return true;
}

void Vt100::ClearScreen() {
    ++pageClears_;
    KeepScreenBeforeClear();
    VtSetAttribute(0, "0", 1);
    // Every cell is drawn again, so a repaint held back by a scroll is not needed.
    DropHeld();
    for (int r = 0; r < kRows; ++r) {
        Text(r).fill(' ');
        Attributes(r) = vtBlankAttributes;
        DrawText(r, 0, kSpaces, kColumns);
    }
}

void Vt100::VtScrollUp() {
    KeepLeavingRows(1);
    // The ring turns: the old top row comes back blank at the bottom.
    top_ = top_ == kLastRow ? 0 : top_ + 1;
    Text(kLastRow).fill(' ');
    Attributes(kLastRow) = vtBlankAttributes;
    VtRepaint();
}

}  // namespace zuduze
