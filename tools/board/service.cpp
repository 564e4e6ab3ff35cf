// The demo board's service mode: its pages (some with 8-bit attributes, some
// with mosaics), the key reader with remote echo, and its side of telnet.
#include "service.h"

#include <QTcpSocket>
#include <cstdio>

namespace board {

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
constexpr qint64 kMaxBacklog = 1024 * 1024;

const std::string CLS = "\x0c";
const std::string CRLF = "\r\n";
std::string Esc(char c) { return std::string("\x1b") + c; }
// The same attribute as one byte from the C1 set: what "8-bit form" means.
std::string C1(char c) { return std::string(1, static_cast<char>(c - 0x40 + 0x80)); }

std::string Header(const std::string& id) {
    std::string h = Esc('D') + Esc(']') + Esc('G') + "VALDORIA SERVIZI" + Esc('C') + "pag. " + id;
    return h;
}

std::string Footer() { return "\x1e\x0b" + Esc('B') + "*NNN# una pagina   # la seguente"; }

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

void Log(int id, const char* dir, const char* data, size_t size) {
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (i) hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::fprintf(stderr, "servizio#%d %s %s\n", id, dir, hex.c_str());
    std::fflush(stderr);
}

}  // namespace

const std::vector<std::string>& ServicePageIds() {
    static const std::vector<std::string> ids = {"1", "2", "3", "4", "5"};
    return ids;
}

std::string ServicePage(const std::string& id, bool telnet) {
    std::string p = CLS + Header(id) + CRLF;
    if (id == "1") {
        p += CRLF + Esc('M') + Esc('C') + "Benvenuti nel servizio" + CRLF + CRLF;
        p += Esc('F') + "Ogni tasto arriva subito: l'eco e'" + CRLF;
        p += Esc('F') + "del servizio." + CRLF + CRLF;
        p += Esc('G') + " 2  Mosaici (attributi a 8 bit)" + CRLF;
        p += Esc('G') + " 3  Notizie (attributi a 8 bit)" + CRLF;
        p += Esc('G') + " 4  Mosaici tenuti" + CRLF;
        p += Esc('G') + " 5  Il byte 255" + CRLF;
    } else if (id == "2") {
        p += C1('C') + "Tricolore, attributi a 8 bit:" + CRLF;
        for (int r = 0; r < 3; ++r)
            p += " " + C1('R') + Repeat("\x7f", 11) + C1('W') + Repeat("\x7f", 11) + C1('Q') + Repeat("\x7f", 11) + CRLF;
        p += CRLF + C1('V') + C1('Z') + Repeat("\x7f", 18) + CRLF;
        p += C1('T') + Repeat("j5", 16) + CRLF;
    } else if (id == "3") {
        p += C1('C') + C1('M') + "NOTIZIE" + CRLF + CRLF;
        p += C1('G') + "Il mercato coperto riapre sabato." + CRLF;
        p += C1('F') + "Serata di poesia in biblioteca." + CRLF;
        p += C1('A') + C1('H') + "LAMPEGGIA" + C1('I') + C1('G') + " fisso" + CRLF;
    } else if (id == "4") {
        p += Esc('G') + "Mosaici tenuti:" + CRLF;
        p += " " + Esc('Q') + Esc('^') + Repeat("\x7f", 8) + Esc('T') + Repeat("\x7f", 8) + Esc('_') + Esc('R') +
             Repeat("\x7f", 8) + CRLF;
        p += " " + Esc('S') + Repeat("#0", 12) + CRLF;
    } else if (id == "5") {
        p += Esc('G') + "Qui sotto un byte 255 di dati:" + CRLF;
        p += " [" + std::string(1, '\xff') + "]" + CRLF;
        p += Esc('F') + (telnet ? "inviato come IAC IAC" : "inviato cosi' com'e'") + CRLF;
    }
    return p + Footer();
}

std::string ServiceNegotiation() {
    std::string s;
    for (unsigned char verb : {WILL, DO}) {
        for (unsigned char option : {ECHO, SGA}) {
            s += static_cast<char>(IAC);
            s += static_cast<char>(verb);
            s += static_cast<char>(option);
        }
    }
    for (unsigned char option : {TTYPE, NAWS}) {
        s += static_cast<char>(IAC);
        s += static_cast<char>(DO);
        s += static_cast<char>(option);
    }
    return s;
}

ServiceSession::ServiceSession(QTcpSocket* socket, const Options& options, int id)
    : QObject(socket), socket_(socket), options_(options), id_(id) {
    connect(socket_, &QTcpSocket::readyRead, this, &ServiceSession::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    if (options_.hexLog) {
        std::fprintf(stderr, "servizio#%d aperta\n", id_);
        connect(socket_, &QTcpSocket::disconnected, this, [this] { std::fprintf(stderr, "servizio#%d chiusa\n", id_); });
    }
    // No waiting for anything: the negotiation and the start page at once.
    std::string first;
    if (options_.telnet) first = ServiceNegotiation();
    socket_->write(first.data(), static_cast<qint64>(first.size()));
    if (options_.hexLog && !first.empty()) Log(id_, ">", first.data(), first.size());
    Show(ServicePageIds().front());
}

void ServiceSession::OnReadyRead() {
    const QByteArray data = socket_->readAll();
    if (options_.hexLog) Log(id_, "<", data.constData(), static_cast<size_t>(data.size()));
    for (char ch : data) {
        if (socket_->state() != QAbstractSocket::ConnectedState) return;
        const auto c = static_cast<unsigned char>(ch);
        if (!options_.telnet) {
            Key(c);
            continue;
        }
        switch (parse_) {
            case Data:
                if (c == IAC) parse_ = Iac;
                else Key(c);
                break;
            case Iac:
                if (c == IAC) {
                    parse_ = Data;
                    Key(c);
                } else if (c >= WILL && c <= DONT) {
                    parse_ = Verb;
                } else {
                    parse_ = c == SB ? Sub : Data;
                }
                break;
            case Verb: parse_ = Data; break;
            case Sub: if (c == IAC) parse_ = SubIac; break;
            case SubIac: parse_ = c == SE ? Data : Sub; break;
        }
    }
}

// "*NNN#" goes to a page, "#" alone to the next one; "*#" is nothing here.
void ServiceSession::Key(unsigned char c) {
    if (c == '*') {
        command_ = true;
        digits_.clear();
        Send("*");
        return;
    }
    if (c == '#' || c == '_') {
        if (!command_) {
            page_ = (page_ + 1) % ServicePageIds().size();
            Show(ServicePageIds()[page_]);
            return;
        }
        command_ = false;
        if (digits_.empty()) {
            Send("\x08 \x08");  // the echoed "*" goes away
            return;
        }
        const auto& ids = ServicePageIds();
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == digits_) {
                page_ = i;
                Show(ids[i]);
                return;
            }
        }
        Send("\x1e\x0b" + Esc('A') + "Pagina " + digits_ + " inesistente      ");
        return;
    }
    if (command_ && c >= '0' && c <= '9') {
        if (digits_.size() < 9) digits_ += static_cast<char>(c);
        Send(std::string(1, static_cast<char>(c)));
        return;
    }
    // The echo of every other printable key.
    if (c >= 32 && c < 127) Send(std::string(1, static_cast<char>(c)));
}

void ServiceSession::Show(const std::string& id) { Send(ServicePage(id, options_.telnet)); }

void ServiceSession::Send(const std::string& bytes) {
    std::string out;
    if (options_.telnet) {
        for (char c : bytes) {
            out += c;
            if (static_cast<unsigned char>(c) == IAC) out += c;
        }
    } else {
        out = bytes;
    }
    if (options_.hexLog) Log(id_, ">", out.data(), out.size());
    socket_->write(out.data(), static_cast<qint64>(out.size()));
    // A client that never reads does not make the service buffer without end.
    if (socket_->bytesToWrite() > kMaxBacklog) socket_->abort();
}

}  // namespace board
