// The demo board's sessions: the address page reply, and the board's line reader
// with navigation, emulation switch, upload acknowledgment and the misbehaviours.
#include "board.h"
#include "service.h"

#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>

namespace board {

namespace {

const char* const kPagePath = "/ZorazozOzariz/Park/1326/ip.";
constexpr size_t kMaxRequest = 4096;
constexpr int kRequestDeadlineMs = 10000;
// An upload block of 14 VT100 lines is 1120 positions plus its escapes.
constexpr size_t kMaxLine = 8192;
// A client that never reads does not make the board buffer without end.
constexpr qint64 kMaxBacklog = 1024 * 1024;
constexpr size_t kMaxHistory = 20;
constexpr unsigned char kKeepAlive = 133;
constexpr int kTestMessageMs = 3000;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void Log(const char* what, int id, const std::string& text) {
    std::fprintf(stderr, "%s#%d %s\n", what, id, text.c_str());
    std::fflush(stderr);
}

}  // namespace

std::string Hex(const char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (i) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---- servers -----------------------------------------------------------------

Board::Board(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    connect(&pageServer_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = pageServer_.nextPendingConnection()) new PageSession(s, options_, ++sessions_);
    });
    connect(&boardServer_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = boardServer_.nextPendingConnection()) new BoardSession(s, options_, ++sessions_);
    });
    connect(&serviceServer_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = serviceServer_.nextPendingConnection()) new ServiceSession(s, options_, ++sessions_);
    });
}

bool Board::Start(std::string* error) {
    if (!pageServer_.listen(QHostAddress::LocalHost, options_.pagePort)) {
        *error = "porta " + std::to_string(options_.pagePort) + ": " + pageServer_.errorString().toStdString();
        return false;
    }
    if (!options_.refuse && !boardServer_.listen(QHostAddress::LocalHost, options_.boardPort)) {
        *error = "porta " + std::to_string(options_.boardPort) + ": " + boardServer_.errorString().toStdString();
        return false;
    }
    if (options_.service && !serviceServer_.listen(QHostAddress::LocalHost, options_.servicePort)) {
        *error = "porta " + std::to_string(options_.servicePort) + ": " + serviceServer_.errorString().toStdString();
        return false;
    }
    return true;
}

// ---- address page --------------------------------------------------------------

PageSession::PageSession(QTcpSocket* socket, const Options& options, int id)
    : QObject(socket), socket_(socket), options_(options), id_(id) {
    connect(socket_, &QTcpSocket::readyRead, this, &PageSession::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!answered_) socket_->abort();
    });
    deadline_.start(kRequestDeadlineMs);
    endless_.setInterval(10);
    connect(&endless_, &QTimer::timeout, this, &PageSession::Pour);
    if (options_.hexLog) Log("pagina", id_, "aperta");
}

void PageSession::OnReadyRead() {
    const QByteArray data = socket_->readAll();
    if (options_.hexLog) Log("pagina", id_, "< " + Hex(data.constData(), static_cast<size_t>(data.size())));
    if (answered_) return;
    request_.append(data.constData(), static_cast<size_t>(data.size()));
    size_t end = request_.find("\n\n");
    if (end == std::string::npos) end = request_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (request_.size() > kMaxRequest) socket_->abort();
        return;
    }
    answered_ = true;
    std::string first = request_.substr(0, request_.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    std::string path;
    if (first.rfind("GET ", 0) == 0) path = first.substr(4, first.find(' ', 4) - 4);
    Reply(path);
}

void PageSession::Reply(const std::string& path) {
    const std::string prefix = kPagePath;
    const bool html = path == prefix + "html";
    const bool txt = path == prefix + "txt";
    if (!html && !txt) {
        socket_->write("Pagina inesistente\n");
        socket_->disconnectFromHost();
        return;
    }
    const bool word = html ? options_.wordHtml : options_.wordTxt;
    const bool marker = !(html ? options_.noMarkerHtml : options_.noMarkerTxt) && !options_.endlessPage;
    std::string page = word ? "manutenzione" : (html ? options_.htmlAddress : options_.txtAddress);
    page += options_.crlf ? "\r\n" : "\n";
    if (marker) page += "*EOF*";
    socket_->write(page.data(), static_cast<qint64>(page.size()));
    if (options_.endlessPage) {
        endless_.start();
        return;
    }
    socket_->disconnectFromHost();
}

// Text without the marker, for as long as the client keeps reading.
void PageSession::Pour() {
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        endless_.stop();
        return;
    }
    if (socket_->bytesToWrite() > 64 * 1024) return;
    static const std::string filler = [] {
        std::string s;
        while (s.size() < 4096) s += "Valdoria, pagina senza fine. ";
        return s;
    }();
    socket_->write(filler.data(), static_cast<qint64>(filler.size()));
}

// ---- board -------------------------------------------------------------------

namespace {
// Wall-clock microseconds, comparable with other programs' clocks on the machine.
long long WallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

BoardSession::BoardSession(QTcpSocket* socket, const Options& options, int id)
    : QObject(socket), socket_(socket), options_(options), id_(id) {
    connect(socket_, &QTcpSocket::readyRead, this, &BoardSession::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    if (options_.hexLog) {
        connect(socket_, &QTcpSocket::disconnected, this, [this] { Log("board", id_, "chiusa"); });
        Log("board", id_, "aperta");
    }
    trickleTimer_.setInterval(std::max(0, options_.trickleMs));
    connect(&trickleTimer_, &QTimer::timeout, this, &BoardSession::Trickle);
    messageTimer_.setSingleShot(true);
    connect(&messageTimer_, &QTimer::timeout, this, [this] { Send(RenderPrivateMessage(emulation_)); });

    if (options_.closeAfter == 0) {
        CloseNow();
        return;
    }
    auto greet = [this] {
        if (!options_.noFirstScreen) Show();
        greeted_ = true;
        if (options_.messageMs >= 0) messageTimer_.start(options_.messageMs);
    };
    if (options_.firstScreenDelayMs > 0 && !options_.noFirstScreen)
        QTimer::singleShot(options_.firstScreenDelayMs, this, greet);
    else
        greet();
    if (options_.chaosSeed >= 0) {
        random_.seed(static_cast<uint64_t>(options_.chaosSeed) * 7919 + static_cast<uint64_t>(id_));
        chaosTimer_.setSingleShot(true);
        connect(&chaosTimer_, &QTimer::timeout, this, &BoardSession::ChaosStep);
        chaosTimer_.start(static_cast<int>(random_() % 600 + 100));
        // The hang-up comes 5 to 60 seconds in.
        QTimer::singleShot(static_cast<int>(random_() % 55000 + 5000), this, [this] {
            if (!closing_) CloseNow();
        });
    }
    if (!options_.stream.empty()) {
        // The pause lets the client settle on the emulation it asked for.
        QTimer::singleShot(500, this, [this] {
            if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
            streamAt_ = 0;
            std::printf("zuduze-board: flusso di %zu byte da %lld us\n", options_.stream.size(), WallMicros());
            std::fflush(stdout);
            connect(socket_, &QTcpSocket::bytesWritten, this, &BoardSession::StreamStep);
            StreamStep();
        });
    }
    if (options_.floodBytes > 0) {
        floodLeft_ = options_.floodBytes;
        connect(socket_, &QTcpSocket::bytesWritten, this, &BoardSession::FloodStep);
        FloodStep();
    }
}

void BoardSession::ChaosStep() {
    if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    const unsigned roll = static_cast<unsigned>(random_() % 100);
    const std::vector<std::string> ids = PageIds();
    const Page& page = *FindPage(ids[random_() % ids.size()]);
    const int frame = static_cast<int>(random_() % page.frames.size());
    if (roll < 55) {
        Send(RenderPage(page, frame, emulation_));
    } else if (roll < 70) {
        // A page of the other form: what a board that switched on its own would send.
        Send(RenderPage(page, frame, emulation_ == Emulation::Prestel ? Emulation::Ansi : Emulation::Prestel));
    } else if (roll < 85) {
        std::string junk(static_cast<size_t>(random_() % 4096 + 1), '\0');
        for (char& c : junk) c = static_cast<char>(random_() & 0xFF);
        Send(junk);
    } else if (roll < 95) {
        Status("Evento casuale " + std::to_string(random_() % 1000));
    } else {
        Send(RenderPrivateMessage(emulation_));
    }
    chaosTimer_.start(static_cast<int>(random_() % 600 + 100));
}

void BoardSession::FloodStep() {
    // Keeps about 256 KB queued so the flood runs as fast as the client reads.
    while (floodLeft_ > 0 && !closing_ && socket_->bytesToWrite() < 256 * 1024) {
        std::string chunk(static_cast<size_t>(std::min<long long>(floodLeft_, 64 * 1024)), '\0');
        for (char& c : chunk) c = static_cast<char>(random_() & 0xFF);
        floodLeft_ -= static_cast<long long>(chunk.size());
        socket_->write(chunk.data(), static_cast<qint64>(chunk.size()));
    }
}

void BoardSession::StreamStep() {
    const std::string& s = options_.stream;
    while (streamAt_ < s.size() && !closing_ && socket_->bytesToWrite() < 256 * 1024) {
        const size_t n = std::min<size_t>(s.size() - streamAt_, 64 * 1024);
        socket_->write(s.data() + streamAt_, static_cast<qint64>(n));
        streamAt_ += n;
    }
    if (streamAt_ == s.size()) {
        streamAt_ = std::string::npos;
        std::printf("zuduze-board: flusso inviato a %lld us\n", WallMicros());
        std::fflush(stdout);
    }
}

void BoardSession::OnReadyRead() {
    const QByteArray data = socket_->readAll();
    if (options_.hexLog) Log("board", id_, "< " + Hex(data.constData(), static_cast<size_t>(data.size())));
    for (char c : data) {
        if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
        Feed(static_cast<unsigned char>(c));
    }
}

void BoardSession::Feed(unsigned char c) {
    if (c == kKeepAlive) return;
    if (c == '\r') {
        std::string line;
        line.swap(line_);
        const bool overflow = overflow_;
        overflow_ = false;
        Handle(line, overflow);
        return;
    }
    if (c == 8) {
        if (!line_.empty()) line_.pop_back();
        return;
    }
    if (c < 32 && c != 27) return;  // cursor keys and line feeds move nothing here
    if (line_.size() >= kMaxLine) {
        overflow_ = true;
        return;
    }
    line_.push_back(static_cast<char>(c));
}

void BoardSession::Handle(const std::string& line, bool overflow) {
    if (overflow) {
        Status("Riga troppo lunga, ignorata");
        return;
    }
    // Uploads: every block of 14 lines ends with "_", the last one without.
    if (!line.empty() && line.back() == '_') {
        ++uploadBlocks_;
        uploadChars_ += static_cast<long long>(line.size()) - 1;
        Status("Blocco " + std::to_string(uploadBlocks_) + " ricevuto, avanti");
        return;
    }
    if (uploadBlocks_ > 0 || line.size() >= 40) {
        uploadChars_ += static_cast<long long>(line.size());
        const int blocks = uploadBlocks_ + 1;
        Status("Testo ricevuto: " + std::to_string(blocks) + (blocks == 1 ? " blocco, " : " blocchi, ") +
               std::to_string(uploadChars_) + " car.");
        uploadBlocks_ = 0;
        uploadChars_ = 0;
        return;
    }
    // Soft keys: ESC, a code, "4"; typed text before it does not count.
    const size_t esc = line.rfind('\x1b');
    if (esc != std::string::npos) {
        SoftKey(esc + 1 < line.size() ? line[esc + 1] : 0);
        return;
    }
    const std::string t = Trim(line);
    const std::string u = Upper(t);
    // "as8" is also the client's answer to the first screen, without "*#".
    if (u == "AS8") return Switch(Emulation::Ansi);
    if (u == "PST") return Switch(Emulation::Prestel);
    if (t == "*#") return;  // no answer: the emulation's name follows
    if (t == "*00") return Show();
    if (!t.empty() && t[0] == '*') {
        std::string id = t.substr(1);
        while (!id.empty() && id.back() == '#') id.pop_back();
        if (id.empty()) id = "0";
        if (FindPage(id)) return Go(id);
        return Status("Pagina " + id.substr(0, 8) + " inesistente");
    }
    const Page* page = FindPage(page_);
    if (t.empty()) {
        if (frame_ + 1 < static_cast<int>(page->frames.size())) {
            ++frame_;
            return Show();
        }
        return Status(page->menu.empty() ? "Fine pagina: INDICE per l'indice" : "Scegli una voce e premi INVIO");
    }
    const auto choice = page->menu.find(t);
    if (choice == page->menu.end()) return Status("Scelta non valida: " + t.substr(0, 10));
    if (choice->second == kActionPrivateMessage) {
        messageTimer_.start(kTestMessageMs);
        return Status("Messaggio di prova fra 3 secondi");
    }
    Go(choice->second);
}

void BoardSession::SoftKey(char code) {
    const Page* page = FindPage(page_);
    switch (code) {
    case '&':  // INDICE
        return Go("0");
    case '$':  // GUIDA
        return Go("9");
    case '"':  // Prec.
        return Back();
    case '(':  // Seg.
        if (frame_ + 1 < static_cast<int>(page->frames.size())) {
            ++frame_;
            return Show();
        }
        return Status("Non ci sono altre pagine");
    case '/':  // Annulla
        if (page->parent.empty()) return Status("Sei gia' all'indice");
        return Go(page->parent);
    default:
        return Status("Tasto non previsto");
    }
}

void BoardSession::Go(const std::string& id) {
    if (history_.size() >= kMaxHistory) history_.erase(history_.begin());
    history_.emplace_back(page_, frame_);
    page_ = id;
    frame_ = 0;
    Show();
}

void BoardSession::Back() {
    if (frame_ > 0) {
        --frame_;
        return Show();
    }
    if (history_.empty()) return Status("Sei alla prima pagina");
    page_ = history_.back().first;
    frame_ = history_.back().second;
    history_.pop_back();
    Show();
}

void BoardSession::Show() { Send(RenderPage(*FindPage(page_), frame_, emulation_)); }

void BoardSession::Status(const std::string& text) { Send(RenderStatus(text, emulation_)); }

void BoardSession::Switch(Emulation e) {
    emulation_ = e;
    Show();
}

void BoardSession::Send(std::string bytes) {
    if (closing_ || bytes.empty()) return;
    if (options_.silent && greeted_) return;
    bool last = false;
    if (options_.closeAfter >= 0) {
        const long long room = std::max(0LL, options_.closeAfter - sent_);
        if (static_cast<long long>(bytes.size()) >= room) {
            bytes.resize(static_cast<size_t>(room));
            last = true;
        }
    }
    sent_ += static_cast<long long>(bytes.size());
    if (options_.hexLog) Log("board", id_, "> " + Hex(bytes.data(), bytes.size()));
    if (options_.trickleMs >= 0) {
        trickle_ += bytes;
        if (trickle_.size() > static_cast<size_t>(kMaxBacklog)) {
            socket_->abort();
            return;
        }
        if (!trickleTimer_.isActive()) trickleTimer_.start();
    } else {
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (socket_->bytesToWrite() > kMaxBacklog) {
            socket_->abort();
            return;
        }
    }
    if (last) CloseNow();
}

void BoardSession::Trickle() {
    if (trickle_.empty() || socket_->state() != QAbstractSocket::ConnectedState) {
        trickleTimer_.stop();
        if (closing_) socket_->disconnectFromHost();
        return;
    }
    socket_->write(trickle_.data(), 1);
    trickle_.erase(0, 1);
}

void BoardSession::CloseNow() {
    closing_ = true;
    // With trickling on, the close waits until the last byte is out.
    if (options_.trickleMs < 0 || trickle_.empty()) socket_->disconnectFromHost();
}

}  // namespace board
