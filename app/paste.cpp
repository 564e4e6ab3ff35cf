// The paste path: translation, the question, typed bytes or paced blocks.
#include "app/paste.h"

#include <QGuiApplication>

#include "app/inet.h"
#include "screen/decoder.h"
#include "core/cp1252.h"
#include "dialogs/modal.h"
#include "dialogs/paste_dialog.h"
#include "dialogs/text_blocks.h"

namespace zuduze {

std::string PasteBytes(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const std::string bytes = ToCp1252(t, '?');
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A pasted escape or form feed would be a command to the board, not text.
        if ((b < 0x20 && b != '\r' && b != '\t') || b == 0x7F) continue;
        out += c;
    }
    return out;
}

int PasteLines(const std::string& bytes) {
    if (bytes.empty()) return 0;
    int lines = 1;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\r') ++lines;
    return lines;
}

Paste::Paste(TTY& w) : w_(w) {
    ask = [this](int lines) {
        PasteDialog d(w_, lines);
        return ShowModal(d) == QDialog::Accepted;
    };
    sendBlock = [this](const std::string& m) { return w_.conn.SendAtOnce(m, true) ? 0 : w_.conn.LastSendError(); };
}

void Paste::FromClipboard(QClipboard::Mode mode) {
    const QClipboard* c = QGuiApplication::clipboard();
    if (!c) return;
    if (mode == QClipboard::Selection && !c->supportsSelection()) return;
    Text(c->text(mode));
}

void Paste::Text(const QString& text) {
    Globals& g = w_.g;
    if (g.STprg != stprg::kOpen) {
        if (!text.isEmpty()) w_.notify.ShowStatus("NON CONNESSO");
        return;
    }
    if (busy_) return;
    const std::string bytes = PasteBytes(text);
    if (bytes.empty()) return;
    const int lines = PasteLines(bytes);
    // As if typed, key by key: echo, the line buffer and its flush at CR (or, to a
    // service, each key at once).
    auto typed = [&] {
        for (char c : bytes) w_.keys.KeyPress(static_cast<unsigned char>(c));
    };
    if (bytes.size() <= kAskAbove && lines <= 1) {
        typed();
        return;
    }
    if (!ask(lines) || g.STprg != stprg::kOpen) return;
    // A service knows no upload blocks and echoes for itself: the lines go as typed.
    if (w_.conn.ServiceMode()) {
        typed();
        return;
    }
    Blocks(bytes);
}

void Paste::Blocks(const std::string& bytes) {
    busy_ = true;
    TextBlocks blocks(w_, static_cast<int16_t>(Traits(w_.g.emulation).columns));
    blocks.send = sendBlock;
    blocks.forcedDisconnect = [this] { w_.conn.ForcedDisconnect(); };
    blocks.SendBlock(0, bytes);
    if (w_.g.STprg == stprg::kOpen && w_.g.sendTextStop != -1) blocks.SendBlock(1, std::string());
    w_.g.sendTextStop = 0;
    busy_ = false;
}

}  // namespace zuduze
