// VT100 decoder: the 24 x 80 screen with one attribute character per cell,
// its escape-sequence parser, cursor, erase, scroll, repaint and welcome screen.
#pragma once

#include <QRgb>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/decoder.h"
#include "screen/decoder_host.h"

namespace zuduze {

class Vt100 : public Decoder {
public:
    static constexpr int kRows = 24;
    static constexpr int kColumns = 80;

    explicit Vt100(DecoderHost& host);

    // Mode 8 returns the 1920 characters of the screen; every other mode interprets
    // (mode 1 only into the buffers, without drawing).
    void VtWrite(int16_t& mode, std::string& text);
    void VtReset();
    void VtRepaint();
    void VtWelcome(int16_t mode);

    // The decoder interface under the old names.
    Emulation Kind() const override { return Emulation::Vt100; }
    void Write(int16_t& mode, std::string& text) override { VtWrite(mode, text); }
    void Reset() override { VtReset(); }
    void Repaint() override { VtRepaint(); }
    void Welcome(int16_t mode) override { VtWelcome(mode); }
    std::string PageText() const override;
    bool HasTick() const override { return false; }
    bool HasConcealment() const override { return false; }
    void SetReveal(bool) override {}
    bool Reveal() const override { return false; }

    // Read-only views of the state, for tests.
    int Row() const { return vtRow; }
    int Col() const { return vtCol; }
    std::string_view TextRow(int row) const { return {vtText[row].data(), kColumns}; }
    std::string_view AttributeRow(int row) const { return {vtAttributes[row].data(), kColumns}; }
    const std::string& Attribute() const { return vtAttribute; }
    bool EscapeActive() const { return vtEscapeActive; }
    const std::string& EscapeBuffer() const { return vtEscapeBuffer; }
    bool CursorShown() const { return vtCursorShown; }
    QRgb SavedBackground() const { return vtSavedBackground; }

    // Reference drawing for tests: every scroll repaints at once instead of at the
    // end of the block. Both ways must leave the same image after every block.
    void SetStepwiseDrawing(bool on) { stepwise_ = on; }

private:
    // Colours and font style one cell is drawn with.
    struct Pen {
        QRgb text = 0;
        QRgb back = 0;
        bool bold = false;
        bool underline = false;
        bool operator==(const Pen&) const = default;
    };
    // A drawing held back while a scroll's repaint is pending.
    struct HeldDraw {
        Pen pen;
        int16_t row = 0, col = 0;
        int16_t rows = 1, cols = 0;  // cells covered; a fill when textAt < 0
        int32_t textAt = -1;         // offset in heldText_
    };
    using Grid = std::array<std::array<char, kColumns>, kRows>;
    // Keeps a draw for the end of the call while a scroll repaint is held; false when it must go now.
    bool Hold(int row, int col, int rows, int cols, const char* text);

    // Parsing and buffers.
    void PutChar(char c);
    void LineFeed();
    void VtEscapeChar(int code);
    void ActOnSequence(char final, std::string_view params);
    static std::string_view NextParam(std::string_view& rest);
    static int LeadingNumber(std::string_view text);
    void VtSetAttribute(std::string_view parameter);
    bool ApplyAttribute(int number, Pen& pen, QRgb& savedBackground) const;
    Pen PlainPen() const;
    void ClearScreen();
    void VtScrollUp();
    void EraseToEndOfRow();
    void EraseStartOfRow();
    void EraseRow();
    void EraseBelow();
    void EraseAbove();
    void BlankCells(int row, int firstCol, int lastCol);
    void SetAttributeCell(int row, int col, char a);
    void KeepAttributesForRepaint();

    // Drawing.
    bool CanDraw() const;
    void FlushRun();
    void ShowCursor();
    void HideCursor();
    void DrawText(int row, int col, const char* text, int length);
    void DrawFill(int row, int col, int rows, int cols);
    void TextNow(const Pen& pen, int row, int col, const char* text, int length);
    void FillNow(const Pen& pen, int row, int col, int rows, int cols);
    void UsePen(const Pen& pen);
    void PaintScreen(const Grid& attributes);
    void DrawHeld();
    void DropHeld();

    DecoderHost& host_;

    // The decoder state.
    int vtRow = 0;
    int vtCol = 0;  // 80 after the last column was written (pending wrap)
    Grid vtText{};
    Grid vtAttributes{};
    std::array<char, kColumns> vtBlankAttributes{};
    std::string vtAttribute = "0";
    bool vtEscapeActive = false;
    std::string vtEscapeBuffer;
    std::string vtRun;
    int vtRunStart = 0;
    int vtRunLength = 0;
    bool vtCursorShown = false;
    QRgb vtSavedBackground = 0;

    // The attributes in force and the codes applied since the last reset, in the order
    // of their last use: enough to rebuild them after a repaint walked the screen.
    Pen pen_;
    std::array<uint8_t, 5> applied_{};
    int appliedCount_ = 0;

    // The cell the cursor is inverted on, when it is on the image.
    bool cursorDrawn_ = false;
    int cursorRow_ = 0, cursorCol_ = 0;

    // What the device context holds, so that unchanged colours are not sent again.
    Pen dcPen_;
    bool dcKnown_ = false;

    // Within one VtWrite: drawing allowed (not mode 1), and a scroll's repaint held back
    // until the end of the block, with the drawings made after it.
    bool drawing_ = true;
    bool inWrite_ = false;
    bool stepwise_ = false;
    bool repaintHeld_ = false;
    bool attributesKept_ = false;  // repaintAttributes_ holds the attributes of the last scroll
    Grid repaintAttributes_{};
    std::vector<HeldDraw> held_;
    std::string heldText_;
};

}  // namespace zuduze
