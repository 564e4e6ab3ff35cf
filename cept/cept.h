// CEPT2 / Prestel videotex decoder: the 24 x 40 page model, its serial
// attributes, cell drawing, cursor and flashing, and the entry CeptWrite.
#pragma once

#include <QRgb>
#include <array>
#include <cstdint>
#include <string>

#include "screen/decoder.h"
#include "screen/decoder_host.h"

namespace zuduze {

struct CeptCell {
    int16_t code = 0;     // 0 never written, 0x20-0x7F displayable, 0x80-0xFF attribute code
    int16_t attr = 0;     // flags in effect after this cell
    int16_t fgPlus1 = 0;  // foreground after this cell, plus one (0 = never rendered)
    int16_t bgPlus1 = 0;  // background after this cell, plus one
};

struct CeptRow {
    int16_t usedLength = 0;      // highest column written since the last clear
    int16_t doubleHeight = 0;    // >0 upper row of a pair, <0 lower row with its own attributes
    int16_t newBackgrounds = 0;  // only tested for non-zero
    int16_t flashes = 0;         // only tested for non-zero
};

struct CeptState {
    int16_t fg = 7;
    int16_t bg = 0;
    int16_t escPending = 0;
    int16_t row = 1;  // 1-24
    int16_t col = 1;  // 1-40 between characters
    int16_t attr = 0;
    int16_t modeFlags = 0;
    int16_t flashPhase = 0;
    int16_t flashCount = 0;
};

constexpr int16_t AttrConceal = 0x0001;
constexpr int16_t AttrDoubleHeight = 0x0002;
constexpr int16_t AttrNewBackground = 0x0008;
constexpr int16_t AttrFlash = 0x0010;
constexpr int16_t AttrMosaic = 0x0020;
constexpr int16_t AttrSeparated = 0x0040;
constexpr int16_t AttrHold = 0x1000;
constexpr int16_t CursorVisible = 0x0200;

// Attribute letters in table order; an attribute is named by its 1-based position.
inline constexpr char attributeLetters[] = "@ABCDEFGPQRSTUVW]\\ZYLMHIX_^";

// The letter of an attribute code: a raw 0x80-0x9F byte means the letter 0x40 above it.
constexpr int AttributeLetter(int code) {
    const int letter = code & 0x7F;
    return letter < 0x20 ? letter + 0x40 : letter;
}

namespace detail {
constexpr std::array<int8_t, 256> MakeAttributePositions() {
    std::array<int8_t, 256> table{};
    for (int code = 0; code < 256; ++code)
        for (int i = 0; attributeLetters[i]; ++i)
            if (attributeLetters[i] == AttributeLetter(code)) table[code] = static_cast<int8_t>(i + 1);
    return table;
}
inline constexpr std::array<int8_t, 256> kAttributePositions = MakeAttributePositions();
}  // namespace detail

// Table position 1-27 of an attribute code's letter, 0 for a code without effect.
constexpr int16_t AttributePosition(int code) { return detail::kAttributePositions[code & 0xFF]; }

// The attributes by their table position.
namespace attribute {
constexpr int16_t None = 0;
constexpr int16_t AlphaBlack = 1;   // @, the first of eight alphanumeric then eight mosaic colours
constexpr int16_t MosaicWhite = 16;  // W, the last colour
constexpr int16_t NewBackground = 17;
constexpr int16_t BlackBackground = 18;
constexpr int16_t Separated = 19;
constexpr int16_t Contiguous = 20;
constexpr int16_t NormalHeight = 21;
constexpr int16_t DoubleHeight = 22;
constexpr int16_t Flash = 23;
constexpr int16_t Steady = 24;
constexpr int16_t Conceal = 25;
constexpr int16_t Release = 26;
constexpr int16_t Hold = 27;

constexpr bool IsColour(int position) { return position >= AlphaBlack && position <= MosaicWhite; }
// The code an attribute is stored as when it came after ESC.
constexpr int EscCode(int position) { return 0x80 | attributeLetters[position - 1]; }

static_assert(EscCode(AlphaBlack) == 0xC0 && EscCode(MosaicWhite) == 0xD7 && EscCode(NewBackground) == 0xDD &&
              EscCode(BlackBackground) == 0xDC && EscCode(Separated) == 0xDA && EscCode(Contiguous) == 0xD9 &&
              EscCode(NormalHeight) == 0xCC && EscCode(DoubleHeight) == 0xCD && EscCode(Flash) == 0xC8 &&
              EscCode(Steady) == 0xC9 && EscCode(Conceal) == 0xD8 && EscCode(Release) == 0xDF && EscCode(Hold) == 0xDE);
}  // namespace attribute

class Cept : public Decoder {
public:
    static constexpr int kRows = 24;
    static constexpr int kCols = 40;

    explicit Cept(DecoderHost& host);

    // The modes of decoder_mode::.
    void CeptWrite(int16_t& mode, std::string& text);
    void CeptReset();
    void CeptRepaint();
    void CeptWelcome(int16_t mode);

    // Page as text: mode 0 the rebuild stream, mode 1 the 960-character snapshot.
    std::string PageText(int16_t mode) const;
    // The welcome page as the stream CeptWelcome writes.
    static std::string WelcomeStream();

    // The decoder interface under the old names.
    Emulation Kind() const override { return Emulation::Prestel; }
    void Write(int16_t& mode, std::string& text) override { CeptWrite(mode, text); }
    void Reset() override { CeptReset(); }
    void Repaint() override { CeptRepaint(); }
    void Welcome(int16_t mode) override { CeptWelcome(mode); }
    std::string PageText() const override { return PageText(1); }
    bool HasTick() const override { return true; }
    bool HasConcealment() const override { return true; }
    void SetReveal(bool on) override { reveal = on; }
    bool Reveal() const override { return reveal; }

    // Read-only views for the main window's diagnostics and the tests.
    const CeptCell& Cell(int row, int col) const { return ceptCells[Clip(row, 0, kRows)][Clip(col, 1, kCols)]; }
    const CeptRow& Row(int row) const { return ceptRows[Clip(row, 0, kRows)]; }
    const CeptState& State() const { return ceptState; }
    int16_t TextColourCache() const { return textColourCache; }
    int16_t BackColourCache() const { return backColourCache; }
    int16_t CursorPhase() const { return cursorPhase; }

    // Concealed cells drawn with their text; only drawing reads it, the page
    // model stays as received. Change it, then repaint.
    bool reveal = false;

private:
    static int Clip(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

    // Decoding (cept.cpp).
    void TakeCharacter(int16_t mode, int c);
    void CeptControlCode(int16_t mode, int c);
    void WrapAndDerive();
    void DeriveCursorAttributes(int col);
    void ClearPage(int16_t mode);

    // Attributes and re-rendering (attributes.cpp).
    void ApplyAttribute(int code);
    void AttributeChangeSpan(int16_t mode, int16_t& count, int16_t& index);
    bool RemovedAttribute(int16_t mode, int16_t& count, int16_t& index);
    bool RemovedNormalHeight(int16_t& count, int16_t& index);
    bool RemovedDoubleHeight(int16_t mode, int16_t& count, int16_t& index);
    bool RemovedSteady(int16_t& count, int16_t& index);
    int16_t SpanToEither(int lastCol, int16_t first, int16_t second) const;
    void NormalHeightSpan(int16_t& count);
    void DoubleHeightSpan(int16_t mode, int16_t& count);
    int16_t ConcealSpan(bool toggle);
    int16_t HoldSpan() const;
    void ColourChangeSpan(int16_t mode, int16_t& count);
    void RenderSpan(int16_t mode, int16_t& count);
    void DoubleHeightChange(int16_t mode, int16_t& count, int removing);
    void RerenderRow(int16_t mode, int16_t& row);
    int16_t ColourOf(int letter) const;

    // Drawing, cursor and flashing (cells.cpp).
    // Where cells go, taken once for a run of cells; no device context while minimised.
    struct CellTarget {
        Gdi* dc = nullptr;
        int cellWidth = 0, cellHeight = 0, screenTop = 0;
    };
    CellTarget Target();
    // The target settled at the start of the current CeptWrite call.
    CellTarget target_;
    const Globals* g_ = nullptr;  // the host's settings, for the current call
    bool TakeDisplayable(int16_t mode, int c);
    // Glyphs of consecutive cells of one row in one pair of colours, drawn
    // together before anything else is drawn and at the end of each call.
    struct CellRun {
        int row = 0, col = 0, fg = 0, bg = 0, length = 0;
        char glyphs[kCols];
    };
    CellRun run_;
    void FlushCells();
    void DrawCell(int col, int row, int code, int fg, int bg, int attr);
    void DrawCell(const CellTarget& t, int col, int row, int code, int fg, int bg, int attr);
    void DrawRun(int row, int firstCol, int fg, int bg, char* text, int length);
    int HeldMosaic(int row, int col) const;
    void SetCursorPhase(int state);
    void FlashTick();
    void SetBackColour(int bg);
    void SetBackColour(Gdi& dc, int bg);
    QRgb WindowBackground() const;

    DecoderHost& host_;

    std::array<std::array<CeptCell, kCols + 1>, kRows + 1> ceptCells{};  // column 0 unused
    std::array<CeptRow, kRows + 1> ceptRows{};                           // row 0 stays empty
    CeptState ceptState;

    int16_t textColourCache = -1;
    int16_t backColourCache = -1;
    int16_t cursorPhase = 0;
    int16_t savedRow = -1;
    int16_t savedCol = 0;
    int16_t restoreCursor = 0;
    int16_t savedEscPending = 0;  // an ESC that ended the last block outlives the repaint
    std::string pendingInput;
    size_t pendingPos = 0;
    QRgb windowBackground_ = 0xFFFFFFFF;  // what CeptRepaint last gave the window; none yet
};

}  // namespace zuduze
