// Form13: the debug window; DebugTrace keeps whole lines within the capacity.
#include "dialogs/form13.h"

#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <string_view>

#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"
#include "screen/twips.h"

namespace zuduze {

Form13::Form13(DialogHost& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setWindowTitle(QStringLiteral("T A V  V O r  -  Debug"));
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_debug.png")));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(p);
    resize(twips::ToPxX(4800), twips::ToPxY(2760));
    Command1 = MakeButton(this, QStringLiteral("&Esci"), 0, 0, 852, 252, 8.25, false);
    Command2 = MakeButton(this, QStringLiteral("&Cancella"), 840, 0, 852, 252, 8.25, false);
    Text1 = new QPlainTextEdit(this);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setUndoRedoEnabled(false);  // trace lines are not edits to take back
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    twips::Place(Text1, 0, 240, 4812, 2532);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    widthMargin_ = twips::ToPxX(4800) - Text1->width();
    heightMargin_ = twips::ToPxY(2760) - Text1->height();
    connect(Command1, &QPushButton::clicked, this, [this] {
        main_.G().debugMode = -1;
        close();
        Clear();  // the trace lives only while the window is open
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        Clear();
        Command1->setFocus();
    });
}

namespace {

// Characters a byte text takes in the box: a CR LF pair is one line break,
// a lone CR or LF is one too.
int BoxLength(const std::string& bytes) {
    int n = 0;
    for (size_t i = 0; i < bytes.size(); ++i, ++n)
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    return n;
}

QString BoxText(const std::string& bytes) {
    QString t = UiText(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

void Form13::DebugTrace(const std::string& line) {
    // A line that could never fit is cut, so the loop below always ends.
    const std::string piece = line.size() + 2 > kCapacity ? line.substr(0, kCapacity - 2) : line;
    // The box is edited at its two ends only, so a line costs the same whatever the box holds.
    size_t dropped = 0;  // bytes cut from the front of text_
    int boxDropped = 0;  // the same in box characters
    while (text_.size() - dropped + piece.size() > kCapacity) {
        const size_t cr = text_.find('\r', dropped);
        if (cr == std::string::npos) {
            dropped = text_.size();
            boxDropped = -1;
            break;
        }
        const std::string_view cut(text_.data() + dropped, cr + 1 - dropped);
        boxDropped += BoxLength(std::string(cut));
        // A CR LF pair was one break in the box; its LF stays, as a break of its own.
        if (cr + 1 < text_.size() && text_[cr + 1] == '\n') --boxDropped;
        dropped = cr + 1;
    }
    QTextCursor c(Text1->document());
    if (boxDropped < 0) {
        Text1->clear();
    } else if (boxDropped > 0) {
        c.setPosition(0);
        c.setPosition(boxDropped, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    text_.erase(0, dropped);
    text_ += piece;
    text_ += "\r\n";
    c.movePosition(QTextCursor::End);
    c.insertText(BoxText(piece + "\r\n"));
    Text1->verticalScrollBar()->setValue(Text1->verticalScrollBar()->maximum());
}

void Form13::Clear() {
    text_.clear();
    Text1->clear();
}

void Form13::showEvent(QShowEvent* e) {
    move(twips::ToPxX(1), twips::ToPxY(1));
    QWidget::showEvent(e);
    Relayout();
}

void Form13::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Relayout();
}

void Form13::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Relayout();
}

void Form13::Relayout() {
    if (isMinimized()) {
        setWindowTitle(QStringLiteral("TAV VOr"));
        return;
    }
    Command1->setFocus();
    setWindowTitle(QStringLiteral("T A V  V O r  -  Debug"));
    Text1->resize(std::max(1, width() - widthMargin_), std::max(1, height() - heightMargin_));
}

}  // namespace zuduze
