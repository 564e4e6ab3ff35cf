// Form8: reads the last 32000 bytes of the memo file in 2000-byte blocks,
// rewrites the file when it had to cut, and saves the box's text on request.
#include "dialogs/form8.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "core/cp1252.h"
#include "core/program_files.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"
#include "dialogs/modal.h"
#include "screen/twips.h"
#include "store/store_io.h"

namespace zuduze {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
const QChar kLineBreak(0x2028);       // a lone LF inside a paragraph
const QChar kParagraphBreak(0x2029);  // how the box's document separates paragraphs

QIcon MemoIcon() {
    QPixmap p(32, 32);
    p.fill(QColor(192, 192, 192));
    QPainter painter(&p);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, 31, 31);
    QFont f = painter.font();
    f.setPixelSize(13);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(QRect(0, 1, 32, 15), Qt::AlignCenter, QStringLiteral("TAV"));
    painter.drawText(QRect(0, 15, 32, 15), Qt::AlignCenter, QStringLiteral("memo"));
    return QIcon(p);
}

}  // namespace

MemoView BuildMemoView(const std::string& tail, bool startCut, std::size_t window, std::size_t blockSize) {
    MemoView v;
    v.cut = startCut;
    std::string text;
    for (std::size_t pos = 0;; pos += blockSize) {
        // Bytes beyond the end of the file read as zero bytes.
        std::string block = pos < tail.size() ? tail.substr(pos, blockSize) : std::string();
        block.resize(blockSize, '\0');
        const std::size_t zero = block.find('\0');
        const bool last = zero != std::string::npos;
        if (last) {
            block.resize(zero + 1);
            v.zeroInside = pos + zero < tail.size();
        }
        std::string data;
        data.reserve(block.size() + block.size() / 8);
        for (std::size_t i = 0; i < block.size(); ++i) {
            data += block[i];
            if (block[i] != kCR) continue;
            // A CR LF split by the block boundary keeps its own LF.
            const std::size_t next = pos + i + 1;
            const char following = i + 1 < block.size() ? block[i + 1] : (next < tail.size() ? tail[next] : '\0');
            if (following != kLF) data += kLF;
        }
        if (text.size() + data.size() > window) {
            const std::size_t lf = text.find(kLF, data.size() - 1);
            if (lf != std::string::npos) text.erase(0, lf + 1);
            v.cut = true;
        }
        text += data;
        if (last) break;
    }
    text.pop_back();  // the zero byte that ended the data
    v.text = std::move(text);
    return v;
}

QString MemoToBox(const std::string& bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == kCR) {
            // Every CR reaches the box with its LF; the pair is one paragraph break.
            if (i + 1 < bytes.size() && bytes[i + 1] == kLF) ++i;
            s += QLatin1Char('\n');
        } else if (c == kLF) {
            s += kLineBreak;
        } else {
            s += QChar(Cp1252ToUnicode(c));
        }
    }
    return s;
}

std::string BoxToMemo(const QString& raw) {
    std::string out;
    out.reserve(static_cast<std::size_t>(raw.size()) + 64);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == kParagraphBreak || c == QLatin1Char('\n')) {
            out += "\r\n";
        } else if (c == kLineBreak) {
            out += kLF;
        } else {
            // One "?" for a character the set lacks, also one beyond 16 bits.
            out += ToCp1252(raw.mid(i, c.isHighSurrogate() ? 2 : 1), '?');
            if (c.isHighSurrogate()) ++i;
        }
    }
    return out;
}

Form8::Form8(DialogHost& main) : QWidget(main.Window(), Qt::Window), main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("T A V  V O r - memo"));
    setWindowIcon(MemoIcon());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(p);
    resize(twips::ToPxX(6348), twips::ToPxY(2712));
    Command1 = MakeButton(this, QStringLiteral("&Esci"), 0, 0, 852, 252, 8.25, false);
    Command2 = MakeButton(this, QStringLiteral("&Cancella"), 840, 0, 852, 252, 8.25, false);
    Command3 = MakeButton(this, QStringLiteral("&Salva"), 1680, 0, 852, 252, 8.25, false);
    Command4 = MakeButton(this, QStringLiteral("Rileggi"), 2520, 0, 852, 252, 8.25, false);
    Command5 = MakeButton(this, QStringLiteral("&?"), 3360, 0, 252, 252, 8.25, false);
    Memo = new QPlainTextEdit(this);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setPlainText(FromCp1252(kMemoEmptyText));
    twips::Place(Memo, 0, 240, 6372, 2532);
    setTabOrder(Memo, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Command5);
    widthMargin_ = twips::ToPxX(6348) - Memo->width();
    heightMargin_ = twips::ToPxY(2712) - Memo->height();

    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    connect(Command2, &QPushButton::clicked, this, [this] {
        Memo->clear();
        Memo->setFocus();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        SaveMemo();
        Memo->setFocus();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        LoadMemo();
        Memo->setFocus();
    });
    connect(Command5, &QPushButton::clicked, this, [this] {
        main_.OpenHelp(8);
        Memo->setFocus();
    });
    LoadMemo();
}

void Form8::Tell(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("T A V  V O r  -  memo"), text, QMessageBox::Ok, this);
    ShowModal(box);
}

std::string Form8::MemoBytes() const { return BoxToMemo(Memo->document()->toRawText()); }

void Form8::LoadMemo() {
    const QString path = QString::fromStdString(main_.Files().Path(".mem"));
    readFailed_ = false;
    QFile file(path);
    if (!file.exists()) {
        // Created empty as the window finds it, the user's alone; if that fails the save will say so.
        (void)AppendToFile(path.toStdString(), {}, "del memo");
    }
    std::string tail;
    bool cut = false;
    qint64 size = 0;
    QString reason;
    if (file.exists()) {
        if (!QFileInfo(path).isFile()) {
            // A directory or a device is not read (a pipe would never end).
            readFailed_ = true;
            reason = QStringLiteral("non e' un file");
        } else if (!file.open(QIODevice::ReadOnly)) {
            readFailed_ = true;
        } else {
            size = file.size();
            // The last 32000 bytes; a file of exactly that size counts as cut.
            const auto window = static_cast<qint64>(kMemoWindow);
            const qint64 start = size >= window ? size - window : 0;
            cut = size >= window;
            if (size > 0 && file.seek(start)) {
                const QByteArray bytes = file.read(size - start);
                if (bytes.size() != size - start) readFailed_ = true;
                tail.assign(bytes.constData(), static_cast<std::size_t>(std::max<qsizetype>(0, bytes.size())));
            } else if (size > 0) {
                readFailed_ = true;
            }
        }
    }
    if (readFailed_) {
        Memo->clear();
        if (reason.isEmpty()) reason = file.errorString();
        Tell(QStringLiteral("Impossibile leggere il memo %1: %2").arg(path, reason));
        return;
    }
    if (size == 0) {
        Memo->setPlainText(FromCp1252(kMemoEmptyText));
        Memo->moveCursor(QTextCursor::End);
        return;
    }
    const MemoView view = BuildMemoView(tail, cut);
    Memo->setPlainText(MemoToBox(view.text));
    if (view.zeroInside) {
        // Rewriting now would drop everything after the zero byte for good.
        Tell(QStringLiteral("Il memo contiene un carattere nullo: il testo che lo segue non e' mostrato "
                            "e il file non viene riscritto. Salvando, quel testo andrebbe perso."));
    } else if (view.cut) {
        SaveMemo();
    }
    Memo->moveCursor(QTextCursor::End);
}

bool Form8::SaveMemo() {
    const std::string path = main_.Files().Path(".mem");
    if (readFailed_) {
        Tell(QStringLiteral("Il memo non e' stato letto: il file non viene sovrascritto. Usare Rileggi."));
        return false;
    }
    const StoreResult r = ReplaceFileContent(path, MemoBytes() + "\r\n", "del memo");
    if (!r.ok) {
        Tell(QString::fromStdString(r.message));
        return false;
    }
    return true;
}

void Form8::showEvent(QShowEvent* e) {
    if (!positioned_) {
        positioned_ = true;
        move(twips::ToPxX(48), twips::ToPxY(708));
    }
    QWidget::showEvent(e);
    Relayout();
}

void Form8::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Relayout();
}

void Form8::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Relayout();
}

void Form8::Relayout() {
    if (isMinimized()) {
        setWindowTitle(QStringLiteral("TAV VOr"));
        return;
    }
    setWindowTitle(QStringLiteral("T A V  V O r  -  memo"));
    Memo->resize(std::max(1, width() - widthMargin_), std::max(1, height() - heightMargin_));
}

}  // namespace zuduze
