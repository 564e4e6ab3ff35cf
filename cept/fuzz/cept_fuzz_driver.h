// Turns fuzzer bytes into a sequence of CeptWrite calls on a host that
// draws nothing, and checks after each call that everything stayed in range.
// Shared by the libFuzzer target and the test that replays its findings.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "cept/cept.h"
#include "screen/decoder_host.h"

namespace zuduze::fuzz {

// A device context that only checks where it is asked to draw.
class CheckingDc : public Gdi {
public:
    const Globals* g = nullptr;
    std::string error;

    void TextOut(int x, int y, const char* text, int length) override {
        if (length < 1 || !text) error = "empty TextOut";
        if (x < 0 || x + length * g->cellWidth > 40 * g->cellWidth) error = "TextOut outside the columns";
        if (y < g->screenTop || y >= g->screenTop + 24 * g->cellHeight) error = "TextOut outside the rows";
    }
    void SetTextColor(QRgb c) override { fg_ = c; }
    void SetBkColor(QRgb c) override { bg_ = c; }
    void SetBkMode(int mode) override {
        if (mode != OPAQUE) error = "background mode";
    }
    void PatBlt(int, int, int, int, uint32_t) override { error = "PatBlt"; }
    void FillRect(int, int, int, int) override { error = "FillRect"; }
    void SetFontStyle(bool, bool) override { error = "SetFontStyle"; }
    QRgb TextColor() const override { return fg_; }
    QRgb BkColor() const override { return bg_; }

private:
    QRgb fg_ = 0, bg_ = 0;
};

class FuzzHost : public DecoderHost {
public:
    FuzzHost() { dc.g = &g; }
    Globals g;
    CheckingDc dc;
    bool minimized = false;
    bool timer1 = false;

    Globals& G() override { return g; }
    Gdi& Dc() override {
        if (minimized) dc.error = "drawing while minimised";
        return dc;
    }
    bool IsMinimized() const override { return minimized; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool on) override { timer1 = on; }
    bool Timer1Enabled() const override { return timer1; }
};

inline std::string CheckCept(const Cept& cept, FuzzHost& host) {
    if (!host.dc.error.empty()) return host.dc.error;
    const CeptState& s = cept.State();
    if (s.row < 1 || s.row > 24 || s.col < 1 || s.col > 40) return "cursor outside the page";
    if (s.fg < 0 || s.fg > 15 || s.bg < 0 || s.bg > 15) return "state colour outside the palette";
    if (s.escPending != 0 && s.escPending != 1) return "escPending";
    if (cept.CursorPhase() != 0 && cept.CursorPhase() != 1) return "cursor phase";
    const bool wantTimer = (s.modeFlags & CursorVisible) || s.flashCount != 0;
    if (host.timer1 != wantTimer) return "Timer1";
    if (cept.Row(0).usedLength || cept.Row(0).doubleHeight || cept.Row(0).newBackgrounds || cept.Row(0).flashes)
        return "row 0 written";
    for (int r = 0; r <= 24; ++r) {
        if (cept.Row(r).usedLength < 0 || cept.Row(r).usedLength > 40) return "usedLength";
        for (int c = 1; c <= 40; ++c) {
            const CeptCell& cell = cept.Cell(r, c);
            if (cell.code < 0 || cell.code > 0xFF || (cell.code > 0 && cell.code < 0x20)) return "cell code";
            if (cell.fgPlus1 < 0 || cell.fgPlus1 > 16 || cell.bgPlus1 < 0 || cell.bgPlus1 > 16) return "cell colour";
        }
    }
    return {};
}

// Input: one settings byte, then records of (operation byte, length byte, block).
inline std::string RunCeptInput(const uint8_t* data, size_t size) {
    FuzzHost host;
    if (size == 0) return {};
    const uint8_t settings = data[0];
    host.g.backgroundIndex = settings & 1 ? 7 : 0;
    host.g.intensityOffset = settings & 2 ? 8 : 0;
    host.g.foregroundIndex = static_cast<int16_t>(7 + host.g.intensityOffset);
    if (host.g.backgroundIndex != 0) host.g.foregroundIndex = 15;
    host.g.soundOn = settings & 4 ? 1 : 0;
    Cept cept(host);
    cept.CeptReset();
    size_t i = 1;
    while (i < size) {
        const uint8_t op = data[i++];
        const size_t length = i < size ? data[i++] : 0;
        std::string block(reinterpret_cast<const char*>(data + i), std::min(length, size - i));
        i += block.size();
        if (op & 0x08) host.minimized = !host.minimized;
        int16_t mode = 0;
        switch (op & 7) {
        case 4: mode = 1; break;
        case 5: mode = 4; break;
        case 6: mode = 8; block.clear(); break;
        case 7:
            mode = 8;
            block = "memo";
            break;
        default: break;
        }
        if ((op & 7) == 6 && (op & 0x10)) {
            cept.CeptRepaint();
        } else if ((op & 7) == 3 && (op & 0x10)) {
            cept.CeptWelcome(static_cast<int16_t>(op >> 7));
        } else {
            cept.CeptWrite(mode, block);
        }
        if ((op & 7) == 7 && block.size() != 960) return "memo is not 960 characters";
        std::string error = CheckCept(cept, host);
        if (!error.empty()) return error;
    }
    return {};
}

}  // namespace zuduze::fuzz
