// Form14: the file is read in 512-byte chunks and sent as lines of 40 or 80
// positions, fourteen lines a block, each block closed by "_" CR; the window
// waits in the event loop until the board answers a block.
#include "dialogs/form14.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QHelpEvent>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "core/cp1252.h"
#include "core/old_runtime.h"
#include "core/state.h"
#include "core/timer.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_face.h"
#include "dialogs/dialog_host.h"
#include "dialogs/line_shape.h"
#include "dialogs/modal.h"
#include "net/connection.h"
#include "screen/twips.h"

namespace zuduze {

namespace {

constexpr qint64 kChunk = 512;
const QString kTitle = QStringLiteral("T A V  V O r ");

QString WithSlash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

bool Inside(const QString& path, const QString& root) {
    return path == root || path.startsWith(WithSlash(root));
}

// A name the list cuts (too long for its place, or scrolled aside) shows whole in a tooltip.
class WholeNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (e->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(e, view, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        const int need = opt.fontMetrics.horizontalAdvance(opt.text);
        if (need > text.width() || text.left() < 0 || text.left() + need > view->viewport()->width()) {
            QToolTip::showText(e->globalPos(), opt.text, view->viewport(), view->visualRect(index));
            return true;
        }
        QToolTip::hideText();
        return true;
    }
};

}  // namespace

Form14::Form14(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V  v o r  - invio testo"), 3360, 3492);
    UseDialogFace(this);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    LabelStyle path;
    path.background = 0xFFFFFF;
    path.align = Qt::AlignLeft | Qt::AlignVCenter;
    path.wrap = false;
    Label1 = MakeLabel(this, QString(), 120, 120, 3132, 252, path);

    Drive1 = new QComboBox(this);
    twips::Place(Drive1, 120, 480, 3132, 288);
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) roots << v.rootPath();
    roots.removeDuplicates();
    roots.sort();
    for (const QString& r : roots) Drive1->addItem(r, r);

    dirModel_ = new QFileSystemModel(this);
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirModel_->setReadOnly(true);
    Dir2 = new QTreeView(this);
    Dir2->setModel(dirModel_);
    Dir2->setHeaderHidden(true);
    for (int c = 1; c < dirModel_->columnCount(); ++c) Dir2->hideColumn(c);
    // Nested names are wide: the column grows to them and the list scrolls sideways.
    Dir2->header()->setStretchLastSection(false);
    Dir2->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Dir2->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Dir2->setTextElideMode(Qt::ElideNone);
    Dir2->setItemDelegate(new WholeNameDelegate(Dir2));
    twips::Place(Dir2, 120, 840, 1572, 1536);

    fileModel_ = new QFileSystemModel(this);
    fileModel_->setFilter(QDir::Files);
    fileModel_->setReadOnly(true);
    File1 = new QListView(this);
    File1->setModel(fileModel_);
    File1->setItemDelegate(new WholeNameDelegate(File1));
    twips::Place(File1, 1800, 840, 1452, 2520);

    Command1 = MakeButton(this, QStringLiteral("&Annulla"), 120, 2520, 1572, 372);
    Command2 = MakeButton(this, QStringLiteral("&Invio"), 120, 3000, 1572, 372);
    Command3 = MakeButton(this, QStringLiteral("&STOP"), 5160, 120, 1092, 492);
    Command3->hide();

    Line1 = new LineShape(this, 0xFF0000, 10);
    const int barTop = twips::ToPxY(kBarTop) - 5;  // the thickness lies across the line
    Line1->SetLine(twips::ToPxX(kBarRight), barTop, twips::ToPxX(kBarLeft), barTop);
    Line1->hide();
    Line2 = new LineShape(this, 0x00FF00, 6);
    SetBar(3960);
    Line2->hide();

    setTabOrder(Dir2, File1);
    setTabOrder(File1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Drive1);
    setTabOrder(Drive1, Command3);

    send = [this](const std::string& m) { return main_.Conn().SendAtOnce(m, true) ? 0 : main_.Conn().LastSendError(); };
    forcedDisconnect = [this] { main_.Conn().ForcedDisconnect(); };

    // Load: the lists start on the current directory, Label1 stays empty.
    Globals& g = main_.G();
    blockPosition_ = 0;
    bytesProcessed_ = 0;
    g.sendTextStop = 0;
    lineWidth_ = static_cast<int16_t>(Traits(g.emulation).columns);
    blockSize_ = static_cast<int16_t>(14 * lineWidth_);
    const QString cwd = QDir::currentPath();
    SelectDriveOf(cwd);
    PointDirTo(cwd);
    dirPath_ = cwd;
    fileModel_->setRootPath(cwd);
    File1->setRootIndex(fileModel_->index(cwd));

    connect(Drive1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) DriveChange(Drive1->itemData(i).toString());
    });
    // A choice is a selection by mouse or arrow keys; the item a list marks
    // as current when it takes the focus is not one.
    connect(Dir2->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& now) {
        followCurrent_ = false;
        if (!now.indexes().isEmpty()) DirChange(dirModel_->filePath(now.indexes().first()));
    });
    connect(File1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& now) {
        if (!now.indexes().isEmpty()) FileClick(fileModel_->fileName(now.indexes().first()));
    });
    connect(File1, &QListView::clicked, this, [this](const QModelIndex& idx) {
        if (idx.isValid()) FileClick(fileModel_->fileName(idx));
    });
    // The model fills in the directories one by one, each arrival moving the
    // rows: the current one is kept in view until the user moves the list.
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, &Form14::KeepCurrentInView);
    connect(dirModel_, &QAbstractItemModel::rowsInserted, this, &Form14::KeepCurrentInView);
    connect(dirModel_, &QAbstractItemModel::layoutChanged, this, &Form14::KeepCurrentInView);
    for (QScrollBar* bar : {Dir2->verticalScrollBar(), Dir2->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { followCurrent_ = false; });
    connect(Command1, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3Click(); });
}

Form14::~Form14() = default;

void Form14::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
    KeepCurrentInView();  // the list has its real size only now
}

void Form14::KeepCurrentInView() {
    const QModelIndex current = Dir2->currentIndex();
    if (!followCurrent_ || !current.isValid()) return;
    Dir2->scrollTo(current, QAbstractItemView::PositionAtCenter);
    // Centring sideways centres the whole wide column, where a short name has
    // nothing to show: its row would look blank. Start at its branch mark instead.
    QScrollBar* bar = Dir2->horizontalScrollBar();
    bar->setValue(Dir2->visualRect(current).left() + bar->value() - Dir2->indentation());
}

void Form14::reject() {
    // Closing the strip stops the transfer; the window closes when it has ended.
    if (sending_)
        Command3Click();
    else
        QDialog::reject();
}

void Form14::SelectDriveOf(const QString& path) {
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString root = Drive1->itemData(i).toString();
        if (Inside(path, root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    const QSignalBlocker quiet(Drive1);
    if (best >= 0) Drive1->setCurrentIndex(best);
}

void Form14::PointDirTo(const QString& path) {
    const QString drive = Drive1->currentIndex() >= 0 ? Drive1->currentData().toString() : QDir::rootPath();
    const QSignalBlocker quiet(Dir2->selectionModel());
    dirModel_->setRootPath(drive);
    Dir2->setRootIndex(dirModel_->index(drive));
    const QModelIndex idx = dirModel_->index(path);
    if (idx.isValid() && path != drive) {
        for (QModelIndex up = idx.parent(); up.isValid(); up = up.parent()) Dir2->expand(up);
        Dir2->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        followCurrent_ = true;
        KeepCurrentInView();
    } else {
        Dir2->setCurrentIndex(QModelIndex());
    }
}

void Form14::DriveChange(const QString& root) {
    if (sending_) return;
    for (;;) {
        const QFileInfo fi(root);
        if (fi.isDir() && fi.isReadable() && QDir(root).isReadable()) break;
        QMessageBox box(QMessageBox::Critical, kTitle, QStringLiteral("Errore della periferica"),
                        QMessageBox::Retry | QMessageBox::Cancel, this);
        if (ShowModal(box) != QMessageBox::Retry) {
            SelectDriveOf(dirPath_);
            return;
        }
    }
    {
        const QSignalBlocker quiet(Drive1);
        const int i = Drive1->findData(root);
        if (i >= 0) Drive1->setCurrentIndex(i);
    }
    PointDirTo(root);
    DirChange(root);
}

void Form14::DirChange(const QString& path) {
    if (sending_) return;  // the path of a transfer stays as it was chosen
    dirPath_ = path;
    fileModel_->setRootPath(path);
    File1->setRootIndex(fileModel_->index(path));
    Label1->setText(WithSlash(path));
}

void Form14::FileClick(const QString& name) {
    if (!sending_) Label1->setText(WithSlash(dirPath_) + name);
}

void Form14::Command3Click() { main_.G().sendTextStop = -1; }

void Form14::Refuse(const QString& text) {
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok, this);
    ShowModal(box);
}

void Form14::Command2Click() {
    if (sending_) return;
    const QString path = Label1->text();
    if (path.isEmpty()) {
        QDialog::reject();
        return;
    }
    // What cannot be sent is said, and the window stays for another choice.
    const QFileInfo fi(path);
    if (path.endsWith(QLatin1Char('/')) || fi.isDir()) {
        Refuse(QStringLiteral("%1 e' una cartella: scegliere un file da inviare.").arg(path));
        return;
    }
    if (!fi.exists()) {
        Refuse(QStringLiteral("Il file %1 non esiste piu'.").arg(path));
        return;
    }
    if (!fi.isFile()) {
        Refuse(QStringLiteral("%1 non e' un file: nulla da inviare.").arg(path));
        return;
    }
    if (main_.G().STprg != stprg::kOpen) {
        Refuse(QStringLiteral("NON CONNESSO: il testo non e' stato inviato."));
        QDialog::reject();
        return;
    }
    sendFile_.setFileName(path);
    if (!sendFile_.open(QIODevice::ReadOnly)) {
        Refuse(QStringLiteral("Impossibile aprire il file %1: %2").arg(path, sendFile_.errorString()));
        return;
    }
    if (sendFile_.size() <= 0) {
        sendFile_.close();
        Refuse(QStringLiteral("Il file %1 e' vuoto: nulla da inviare.").arg(path));
        return;
    }
    StartSending();
}

void Form14::SetBar(double endX) {
    line2EndX_ = endX;
    const int y = twips::ToPxY(kBarTop) - 3;
    Line2->SetLine(twips::ToPxX(kBarLeft), y, twips::ToPxX(endX), y);
}

void Form14::StartSending() {
    Globals& g = main_.G();
    sending_ = true;
    setFixedSize(twips::ToPxX(6516), twips::ToPxY(1104));
    Label1->resize(twips::ToPxX(4932), Label1->height());
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);"));
    Command3->show();
    Command3->setFocus();
    Drive1->hide();
    SetBar(kBarLeft);
    Line1->show();
    Line2->show();
    Line1->raise();
    Line2->raise();
    main_.CenterOverMain(this);
    g.nopaint = 0;
    main_.Invalidate();
    repaint();
    // The lists lie outside the strip; they take no part in a transfer.
    for (QWidget* w : {static_cast<QWidget*>(Dir2), static_cast<QWidget*>(File1)}) {
        w->setEnabled(false);
        w->hide();
    }
    Command1->setEnabled(false);
    Command2->setEnabled(false);

    // A file that grows while it is sent is sent as long as it was at the start.
    const qint64 length = sendFile_.size();
    if (g.debugMode > 0)
        main_.DebugTrace("Sendtext " + ToCp1252(Label1->text(), '?') + " len " + Str(static_cast<long>(length)));
    progressScale_ = (kBarRight - kBarLeft) / static_cast<double>(length);

    qint64 offset = 0;
    for (;;) {
        std::string chunk(kChunk, '\0');
        const qint64 want = std::clamp<qint64>(length - offset, 0, kChunk);
        if (want > 0) {
            // A read error ends the data as the end of the file does.
            const qint64 got = sendFile_.read(chunk.data(), want);
            offset += std::max<qint64>(0, got);
        }
        const std::size_t zero = chunk.find('\0');
        if (zero != std::string::npos) {
            SendBlock(0, chunk.substr(0, zero));
            break;
        }
        SendBlock(0, chunk);
        if (g.STprg != stprg::kOpen || g.sendTextStop == -1) break;
    }
    if (g.STprg == stprg::kOpen && g.sendTextStop != -1) SendBlock(1, std::string());

    g.sendTextStop = 0;
    SetBar(kBarRight);
    Line2->repaint();
    sendFile_.close();
    sending_ = false;
    accept();
}

void Form14::Echo() {
    if (pendingEcho_.empty()) return;
    int16_t mode = 0;
    std::string text;
    text.swap(pendingEcho_);
    main_.DecoderWrite(mode, text);
}

void Form14::WaitForBoard() {
    Globals& g = main_.G();
    while (g.STprg == stprg::kOpen && g.sendTextStop >= 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Form14::SendBlock(int16_t final, const std::string& text) {
    Globals& g = main_.G();
    const int W = lineWidth_;
    auto traceFailure = [&](int err) {
        if (g.debugMode > 0) main_.DebugTrace("Sendtext: err " + Str(err));
    };
    g.sendTextStop = 0;
    for (const char c : text) {
        if (g.sendTextStop == -1) return;
        ++bytesProcessed_;
        ++blockPosition_;
        const auto code = static_cast<unsigned char>(c);
        if (code == 13) {
            // Blanks fill the rest of the line instead of the carriage return.
            const int p = blockPosition_;
            const int n = (p + W - 1) / W * W - p;
            blockPosition_ = static_cast<int16_t>(blockPosition_ + n);
            pendingBlock_.append(static_cast<std::size_t>(n), ' ');
            pendingEcho_ += "\r\n";
        } else if (code == 27) {
            --blockPosition_;  // sent, but takes no position
            pendingBlock_ += c;
            pendingEcho_ += c;
        } else if (code < 32) {
            --blockPosition_;  // dropped
        } else {
            pendingBlock_ += c;
            pendingEcho_ += c;
        }
        if (pendingEcho_.size() > static_cast<std::size_t>(W)) Echo();
        if (blockPosition_ == blockSize_) {
            Echo();
            main_.AnswerTimer().SetEnabled(true);
            const int err = send(pendingBlock_ + "_\r");
            g.sendTextStop = 1;
            blockPosition_ = 0;
            pendingBlock_.clear();
            if (err != 0) {
                traceFailure(err);
                g.sendTextStop = -1;
                forcedDisconnect();
                return;
            }
            WaitForBoard();
            if (g.STprg != stprg::kOpen || g.sendTextStop == -1) return;
            SetBar(kBarLeft + progressScale_ * static_cast<double>(bytesProcessed_));
            Line2->repaint();
        }
    }
    if (final != 0) {
        main_.AnswerTimer().SetEnabled(true);
        const int err = send(pendingBlock_ + "\r");
        bytesProcessed_ = 0;
        blockPosition_ = 0;
        pendingBlock_.clear();
        if (err != 0) {
            traceFailure(err);
            g.sendTextStop = 0;
            forcedDisconnect();
        }
        Echo();
        // After a failed write there is no answer to wait for.
        if (err != 0) return;
        g.sendTextStop = 1;
        WaitForBoard();
    }
}

}  // namespace zuduze
