// VT100 decoder: the entry VtWrite, control characters, the escape-sequence
// parser, attributes, erase and scroll on the text and attribute buffers.
#include "vt100/vt100.h"

#include <algorithm>

#include "core/state.h"

namespace zuduze {

namespace {

constexpr int kLastRow = Vt100::kRows - 1;
constexpr int kLastCol = Vt100::kColumns - 1;
// Longest text collected after ESC while no final letter came.
constexpr std::size_t kMaxSequence = 16;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Vt100::Vt100(DecoderHost& host) : host_(host) {
    vtBlankAttributes.fill('0');
    for (auto& row : vtText) row.fill(' ');
    for (auto& row : vtAttributes) row = vtBlankAttributes;
    vtEscapeBuffer.reserve(kMaxSequence + 8);
    vtAttribute.reserve(kMaxSequence + 8);
    vtRun.reserve(kColumns);
    held_.reserve(256);
    heldText_.reserve(4096);
    pen_ = PlainPen();
    vtSavedBackground = pen_.back;
}

void Vt100::VtReset() {
    host_.SetScreen();
    vtRun.clear();
    vtRunStart = vtRunLength = vtCol = vtRow = 0;
    vtEscapeActive = false;
    vtEscapeBuffer.clear();
    vtCursorShown = false;
    cursorDrawn_ = false;
    for (auto& row : vtText) row.fill(' ');
    for (auto& row : vtAttributes) row = vtBlankAttributes;
    vtAttribute = "0";
    // The layout just set the window to its default colours; start from them.
    pen_ = PlainPen();
    vtSavedBackground = pen_.back;
    appliedCount_ = 0;
    DropHeld();
}

std::string Vt100::PageText() const {
    std::string page;
    page.reserve(kRows * kColumns);
    for (const auto& row : vtText) page.append(row.data(), kColumns);
    return page;
}

void Vt100::VtWrite(int16_t& mode, std::string& text) {
    if (mode == decoder_mode::kPageText) {
        text = PageText();
        return;
    }
    drawing_ = mode != decoder_mode::kModelOnly;
    inWrite_ = true;
    dcKnown_ = false;
    HideCursor();
    vtRun.clear();
    vtRunLength = 0;
    vtRunStart = vtCol;

    for (const char byte : text) {
        const int code = static_cast<unsigned char>(byte) & 127;
        if (vtEscapeActive) {
            VtEscapeChar(code);
            vtRunStart = vtCol;
            continue;
        }
        if (code >= 32) {
            PutChar(static_cast<char>(code));
            continue;
        }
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
            if (host_.G().soundOn != 0) host_.Beep();
            continue;
        case 27:  // ESC
            FlushRun();
            vtEscapeActive = true;
            vtEscapeBuffer.clear();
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

void Vt100::PutChar(char c) {
    if (vtCol >= kColumns) {
        FlushRun();
        vtCol = 0;
        LineFeed();
        vtRunStart = vtCol;
    }
    vtRun.push_back(c);
    ++vtRunLength;
    vtText[vtRow][vtCol] = c;
    if (vtAttribute.empty()) vtAttribute = "0";
    SetAttributeCell(vtRow, vtCol, vtAttribute[0]);
    ++vtCol;
}

void Vt100::LineFeed() {
    if (vtRow < kLastRow) {
        ++vtRow;
    } else {
        VtScrollUp();
    }
}

void Vt100::VtEscapeChar(int code) {
    const char c = static_cast<char>(code);
    if (vtEscapeBuffer.empty() && c != '[') {
        vtEscapeActive = false;  // not a control sequence: the character is dropped
        return;
    }
    vtEscapeBuffer.push_back(c);
    if (!IsLetter(c)) {
        if (vtEscapeBuffer.size() > kMaxSequence) {
            vtEscapeActive = false;
            vtEscapeBuffer.clear();
        }
        return;
    }
    ActOnSequence(c, std::string_view(vtEscapeBuffer).substr(1));
    vtEscapeActive = false;
    vtEscapeBuffer.clear();
}

std::string_view Vt100::NextParam(std::string_view& rest) {
    const auto semicolon = rest.find(';');
    std::string_view param = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    return param;
}

int Vt100::LeadingNumber(std::string_view text) {
    // Only the digits at the start count; huge numbers saturate instead of wrapping.
    constexpr int kHuge = 1000000;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        n = n >= kHuge / 10 ? kHuge : n * 10 + (c - '0');
    }
    return n;
}

void Vt100::ActOnSequence(char final, std::string_view params) {
    std::string_view rest = params;
    switch (final) {
    case 'H':
    case 'f': {
        const int row = LeadingNumber(NextParam(rest));
        const int col = LeadingNumber(rest);
        vtRow = std::clamp(row - 1, 0, kLastRow);
        vtCol = std::clamp(col - 1, 0, kLastCol);
        break;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
        int n = LeadingNumber(NextParam(rest));
        if (n == 0) n = 1;
        if (final == 'A') vtRow = std::max(vtRow - n, 0);
        if (final == 'B') vtRow = std::min(vtRow + n, kLastRow);
        if (final == 'C') vtCol = std::min(vtCol + n, kLastCol);
        if (final == 'D') vtCol = std::max(vtCol - n, 0);
        break;
    }
    case 'K':
        switch (LeadingNumber(params)) {
        case 0: EraseToEndOfRow(); break;
        case 1: EraseStartOfRow(); break;
        case 2: EraseRow(); break;
        default: break;
        }
        break;
    case 'J':
        switch (LeadingNumber(params)) {
        case 0: EraseBelow(); break;
        case 1: EraseAbove(); break;
        case 2: ClearScreen(); break;
        default: break;
        }
        break;
    case 'm':
        // The last parameter still carries the "m"; it is what the cells store.
        while (!rest.empty()) VtSetAttribute(NextParam(rest));
        break;
    default:
        break;
    }
}

Vt100::Pen Vt100::PlainPen() const {
    const Globals& g = host_.G();
    return Pen{PaletteRgb(g.foregroundIndex), PaletteRgb(g.backgroundIndex), false, false};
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
        pen.back = PaletteRgb(host_.G().foregroundIndex);
        return true;
    case 8:
        pen.text = pen.back = savedBackground;
        return true;
    default:
        return false;  // colour codes and the rest are ignored
    }
}

void Vt100::VtSetAttribute(std::string_view parameter) {
    const int number = LeadingNumber(parameter);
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
    vtAttribute.assign(parameter);
}

void Vt100::SetAttributeCell(int row, int col, char a) {
    if (vtAttributes[row][col] == a) return;
    KeepAttributesForRepaint();
    vtAttributes[row][col] = a;
}

void Vt100::BlankCells(int row, int firstCol, int lastCol) {
    auto& attrs = vtAttributes[row];
    if (std::any_of(attrs.begin() + firstCol, attrs.begin() + lastCol + 1, [](char a) { return a != '0'; })) {
        KeepAttributesForRepaint();
        std::fill(attrs.begin() + firstCol, attrs.begin() + lastCol + 1, '0');
    }
    std::fill(vtText[row].begin() + firstCol, vtText[row].begin() + lastCol + 1, ' ');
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

void Vt100::ClearScreen() {
    VtSetAttribute("0");
    // Every cell is drawn again, so a repaint held back by a scroll is not needed.
    DropHeld();
    for (int r = 0; r < kRows; ++r) {
        vtText[r].fill(' ');
        vtAttributes[r] = vtBlankAttributes;
        DrawText(r, 0, kSpaces, kColumns);
    }
}

void Vt100::VtScrollUp() {
    std::move(vtText.begin() + 1, vtText.end(), vtText.begin());
    std::move(vtAttributes.begin() + 1, vtAttributes.end(), vtAttributes.begin());
    vtText[kLastRow].fill(' ');
    vtAttributes[kLastRow] = vtBlankAttributes;
    VtRepaint();
}

}  // namespace zuduze
