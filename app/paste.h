// Pasting into the line: the text goes to the board as if typed, through the
// typed-key path; a long or multi-line text asks first and then goes in the
// send-text window's paced blocks.
#pragma once

#include <QClipboard>
#include <QString>
#include <functional>
#include <string>

namespace zuduze {

class TTY;

// A pasted text as typed bytes: Windows-1252 with "?" for what the set lacks,
// CR LF and LF as CR, tab as the typed tab, other control characters dropped.
std::string PasteBytes(const QString& text);
// Lines of typed bytes: CR-separated, a final CR ending the last line.
int PasteLines(const std::string& bytes);

class Paste {
public:
    explicit Paste(TTY& w);

    // Above this many bytes, or with more than one line, a paste asks first.
    static constexpr size_t kAskAbove = 512;

    // The clipboard (Ctrl+Shift+V, Shift+Insert) or the X selection (middle click).
    void FromClipboard(QClipboard::Mode mode);
    void Text(const QString& text);

    // Asks whether to send that many lines; defaults to the paste dialog.
    std::function<bool(int lines)> ask;
    // Where the paced blocks go; defaults to the connection, as the send-text window.
    std::function<int(const std::string&)> sendBlock;

private:
    void Blocks(const std::string& bytes);

    TTY& w_;
    bool busy_ = false;  // paced blocks are waiting for the board
};

}  // namespace zuduze
