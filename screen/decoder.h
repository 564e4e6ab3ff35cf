// One emulation's decoder as the rest of the program sees it: the entry with
// its modes, reset, repaint, the welcome page, the page as text and its size.
#pragma once

#include <cstdint>
#include <string>

#include "core/emulation.h"

namespace zuduze {

// The modes of the decoder entry (Write, CeptWrite, VtWrite).
namespace decoder_mode {
constexpr int16_t kDraw = 0;        // decode and draw
constexpr int16_t kModelOnly = 1;   // decode into the page model, draw nothing
constexpr int16_t kTick = 4;        // the one-second flash and cursor tick
constexpr int16_t kPageText = 8;    // non-empty text: the page comes back in it; empty: repaint
}  // namespace decoder_mode

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual Emulation Kind() const = 0;
    virtual void Write(int16_t& mode, std::string& text) = 0;
    virtual void Reset() = 0;
    virtual void Repaint() = 0;
    virtual void Welcome(int16_t mode) = 0;
    // The page's characters, row after row, Columns() to a row.
    virtual std::string PageText() const = 0;
    int Columns() const { return Traits(Kind()).columns; }
    int Rows() const { return Traits(Kind()).rows; }
    // True when the decoder wants the one-second tick (flashing, cursor).
    virtual bool HasTick() const = 0;
    // Concealed text drawn with its text; false when the emulation has none.
    virtual bool HasConcealment() const = 0;
    virtual void SetReveal(bool on) = 0;
    virtual bool Reveal() const = 0;
};

}  // namespace zuduze
