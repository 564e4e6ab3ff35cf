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
#include "vt100/vt100_history.h"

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
    bool HasConcealment() const override { return true; }
    void SetReveal(bool on) override { reveal = on; }
    bool Reveal() const override { return reveal; }

    // Read-only views of the state, for tests.
    int Row() const { return vtRow; }
    int Col() const { return vtCol; }
    std::string_view TextRow(int row) const { return {Text(row).data(), kColumns}; }
    std::string_view AttributeRow(int row) const { return {Attributes(row).data(), kColumns}; }
    std::string Attribute() const { return std::string(attributeText_, attributeLength_); }
    bool EscapeActive() const { return vtEscapeActive; }
    std::string_view EscapeBuffer() const { return {sequence_[collecting_], static_cast<size_t>(sequenceLength_)}; }
    bool CursorShown() const { return vtCursorShown; }
    QRgb SavedBackground() const { return vtSavedBackground; }
    // Text as the font draws it; concealed cells (SGR 8) show a blank unless revealed.
    ShownCell Shown(int col, int row) const override;
    int PageClears() const override { return pageClears_; }
    bool CursorCell(int& col, int& row) const override;

    // Lines that leave the screen (by a scroll, or a clear of the page) go to
    // history while the line is open; PaintView draws the screen as far back as
    // it is set, ViewText gives that view as text.
    void SetHistory(VtHistory* history) { history_ = history; }
    void PaintView();
    std::string ViewText() const;
    // The text and attribute characters the view shows at a cell, when it is scrolled back.
    void ViewCell(int col, int row, char& text, char& attribute) const;

    // Reference drawing for tests: every scroll repaints at once instead of at the
    // end of the block. Both ways must leave the same image after every block.
    void SetStepwiseDrawing(bool on) { stepwise_ = on; }

    // Concealed (SGR 8) text drawn visibly; only drawing reads it, the buffers
    // stay as received. Change it, then repaint.
    bool reveal = false;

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
    void PutRun(const char* text, size_t length, size_t& at);
    void LineFeed();
    void ReadSequence(const char* text, size_t length, size_t& at);
    void StartSequence();
    void ActOnSequence(char final);
    void VtSetAttribute(int number, const char* text, int length);
    bool ApplyAttribute(int number, Pen& pen, QRgb& savedBackground) const;
    // The default colours, settled with the host for each call.
    Pen PlainPen() const { return plain_; }
    void SettlePlainPen();
    void ClearScreen();
    void VtScrollUp();
    void EraseToEndOfRow();
    void EraseStartOfRow();
    void EraseRow();
    void EraseBelow();
    void EraseAbove();
    void BlankCells(int row, int firstCol, int lastCol);
    void KeepAttributesForRepaint();
    // Screen rows are a ring: row r lives at (top_ + r) mod 24, so a scroll moves no row.
    int Physical(int row) const { return row + top_ < kRows ? row + top_ : row + top_ - kRows; }
    std::array<char, kColumns>& Text(int row) { return vtText[Physical(row)]; }
    const std::array<char, kColumns>& Text(int row) const { return vtText[Physical(row)]; }
    std::array<char, kColumns>& Attributes(int row) { return vtAttributes[Physical(row)]; }
    const std::array<char, kColumns>& Attributes(int row) const { return vtAttributes[Physical(row)]; }

    // Drawing.
    // Settles the device context, the settings and the window state for a call.
    void Settle();
    bool CanDraw() const { return drawing_ && !minimized_; }
    void FlushRun();
    void ShowCursor();
    void HideCursor();
    void DrawText(int row, int col, const char* text, int length);
    void DrawFill(int row, int col, int rows, int cols);
    void TextNow(const Pen& pen, int row, int col, const char* text, int length);
    void FillNow(const Pen& pen, int row, int col, int rows, int cols);
    void UsePen(const Pen& pen);
    void PaintScreen(const Grid& attributes);  // physical rows, in the ring order of top_
    void DrawHeld();
    void DropHeld();

    void KeepLeavingRows(int rows);
    void KeepScreenBeforeClear();

    DecoderHost& host_;
    Gdi* dc_ = nullptr;
    const Globals* g_ = nullptr;
    bool minimized_ = false;
    Pen plain_;
    VtHistory* history_ = nullptr;
    int welcomeRows_ = 0;  // rows at the top still showing the welcome screen: no history

    // The decoder state.
    int vtRow = 0;
    int vtCol = 0;  // 80 after the last column was written (pending wrap)
    Grid vtText{};
    Grid vtAttributes{};
    int top_ = 0;  // physical row of screen row 0
    std::array<char, kColumns> vtBlankAttributes{};
    bool vtEscapeActive = false;
    // The pending run is the cells stored last in the cursor row, from vtRunStart on.
    int vtRunStart = 0;
    int vtRunLength = 0;
    bool vtCursorShown = false;
    QRgb vtSavedBackground = 0;
    int pageClears_ = 0;

    // The escape sequence being read, its parameters counted as they come: the
    // leading number of each and where its text starts. Two buffers take turns,
    // so that the attribute text can stay where its sequence was read.
    static constexpr int kMaxSequence = 16;  // longest text after ESC while no final letter came
    static constexpr int kMaxParams = kMaxSequence;  // all but the "[" may be ";"
    char sequence_[2][kMaxSequence + 2] = {};
    int collecting_ = 0;
    int sequenceLength_ = 0;
    int paramCount_ = 0;     // parameters closed by ";"
    int paramValue_ = 0;     // leading number of the open parameter
    bool inDigits_ = true;   // the open parameter is still in its leading digits
    int paramStart_ = 1;     // offset of the open parameter's text
    std::array<int, kMaxParams> params_{};
    std::array<uint8_t, kMaxParams> paramStarts_{};
    // vtAttribute: the text of the last accepted SGR parameter ("0" after a reset).
    const char* attributeText_ = "0";
    int attributeLength_ = 1;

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
