// Test fixture pieces: recording device context and fake decoder host.
#include "tests/fake_host.h"

#include <QCoreApplication>

namespace zuduze::test {

QString TerminalFamily() {
    static QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
        const QStringList f = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return f.isEmpty() ? QString() : f.first();
    }();
    return family;
}

int RecordingDc::Count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.op == op;
    return n;
}

void RecordingDc::TextOut(int x, int y, const char* text, int length) {
    calls.push_back({"TextOut", x, y, 0, 0, std::string(text, length), inner_.TextColor(), inner_.BkColor()});
    inner_.TextOut(x, y, text, length);
}
void RecordingDc::SetTextColor(QRgb c) {
    calls.push_back({"SetTextColor", 0, 0, 0, 0, {}, c & 0xFFFFFF, 0});
    inner_.SetTextColor(c);
}
void RecordingDc::SetBkColor(QRgb c) {
    calls.push_back({"SetBkColor", 0, 0, 0, 0, {}, c & 0xFFFFFF, 0});
    inner_.SetBkColor(c);
}
void RecordingDc::SetBkMode(int mode) {
    calls.push_back({"SetBkMode", mode, 0, 0, 0, {}, 0, 0});
    inner_.SetBkMode(mode);
}
void RecordingDc::PatBlt(int x, int y, int w, int h, uint32_t rop) {
    calls.push_back({"PatBlt", x, y, w, h, {}, rop, 0});
    inner_.PatBlt(x, y, w, h, rop);
}
void RecordingDc::FillRect(int x, int y, int w, int h) {
    calls.push_back({"FillRect", x, y, w, h, {}, inner_.TextColor(), inner_.BkColor()});
    inner_.FillRect(x, y, w, h);
}
void RecordingDc::SetFontStyle(bool bold, bool underline) {
    calls.push_back({"SetFontStyle", bold, underline, 0, 0, {}, 0, 0});
    inner_.SetFontStyle(bold, underline);
}

FakeHost::FakeHost(int columns) {
    g.cellWidth = 8;
    g.cellHeight = 16;
    g.screenTop = 20;
    QFont font(TerminalFamily());
    font.setPixelSize(16);
    image.SetCellFont(font, g.cellWidth, g.cellHeight, g.screenTop);
    image.Resize(columns * g.cellWidth, g.screenTop + 24 * g.cellHeight, 0);
}

QRgb FakeHost::CellCentre(int row, int col) const {
    return image.Image().pixel(col * g.cellWidth + g.cellWidth / 2, g.screenTop + row * g.cellHeight + g.cellHeight / 2) &
           0xFFFFFF;
}

}  // namespace zuduze::test
