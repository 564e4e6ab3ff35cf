// Command-line parsing.
#include "app/command_line.h"

#include "core/cp1252.h"

namespace zuduze {

const char* Usage() {
    return "uso: zuduze [--address-host HOST[:PORT]] [--record] [--help] [--version] [kvd]\n"
           "       zuduze --board HOST[:PORT] [--service-mode] [--telnet]\n"
           "       zuduze --service NOME\n"
           "       zuduze --replay FILE [--vt100]\n"
           "       zuduze --render FILE --png OUT.png [--frame N] [--size PUNTI] [--vt100] [--reveal]\n"
           "  --address-host HOST[:PORT]  server della pagina con l'indirizzo della BBS\n"
           "                              (predefinito 127.0.0.1:8080)\n"
           "  --board HOST[:PORT]         si collega direttamente alla BBS (porta 4736),\n"
           "                              senza la pagina dell'indirizzo\n"
           "  --service-mode              la BBS e' un servizio a caratteri: ogni tasto\n"
           "                              parte subito e l'eco e' del servizio\n"
           "  --telnet                    il servizio parla telnet\n"
           "  --service NOME              si collega alla voce NOME della rubrica (ALT B)\n"
           "  --record                    registra cio' che invia la BBS (come ALT G)\n"
           "  --replay FILE               rivede fuori linea una registrazione o un file di pagine\n"
           "  --render FILE               salva una pagina del file come PNG, senza finestra\n"
           "  --png OUT.png               il file PNG da scrivere (con --render)\n"
           "  --frame N                   la pagina da salvare, dalla prima (1)\n"
           "  --size PUNTI                dimensione dei caratteri (12)\n"
           "  --vt100                     emulazione VT100 invece di Prestel\n"
           "  --reveal                    mostra il testo nascosto\n"
           "  --help                      mostra questo aiuto\n"
           "  --version                   mostra la versione\n"
           "  kvd                         abilita la finestra di debug (Alt+Home)\n";
}

std::string VersionLine() { return std::string("zuduze ") + ZZ_VERSION + "\n"; }

bool SplitBoardAddress(const std::string& text, std::string* host, int* port) {
    std::string h = text, digits;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        h = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            digits = rest.substr(1);
            if (digits.empty()) return false;
        }
    } else if (const size_t colon = text.find(':'); colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        h = text.substr(0, colon);
        digits = text.substr(colon + 1);
        if (digits.empty()) return false;
    }
    if (h.empty()) return false;
    int p = 4736;
    if (!digits.empty()) {
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        p = std::stoi(digits);
        if (p < 1 || p > 65535) return false;
    }
    *host = h;
    *port = p;
    return true;
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList rest;
    auto fail = [&cl](const std::string& message) {
        if (cl.error.empty()) cl.error = message;
    };
    // "--name value" or "--name=value"; false (and the error) when the value is missing.
    auto value = [&](qsizetype& i, const char* name, QString& out) {
        const QString a = args[i];
        const QString eq = QLatin1String(name) + QLatin1Char('=');
        if (a.startsWith(eq)) {
            out = a.mid(eq.size());
        } else if (a == QLatin1String(name) && i + 1 < args.size()) {
            out = args[++i];
        } else {
            fail(std::string("manca il valore di ") + name);
            return false;
        }
        if (out.isEmpty()) fail(std::string("manca il valore di ") + name);
        return !out.isEmpty();
    };
    auto is = [](const QString& a, const char* name) {
        return a == QLatin1String(name) || a.startsWith(QLatin1String(name) + QLatin1Char('='));
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString v;
        if (!a.startsWith(QLatin1String("--"))) {
            rest << a;
        } else if (a == QLatin1String("--help")) {
            cl.help = true;
        } else if (a == QLatin1String("--version")) {
            cl.version = true;
        } else if (a == QLatin1String("--record")) {
            cl.record = true;
        } else if (a == QLatin1String("--vt100")) {
            cl.vt100 = true;
        } else if (a == QLatin1String("--reveal")) {
            cl.reveal = true;
        } else if (a == QLatin1String("--service-mode")) {
            cl.serviceMode = true;
        } else if (a == QLatin1String("--telnet")) {
            cl.telnet = true;
        } else if (is(a, "--board")) {
            if (value(i, "--board", v) && !SplitBoardAddress(v.toStdString(), &cl.boardHost, &cl.boardPort))
                fail("--board vuole HOST o HOST:PORTA (porta da 1 a 65535): " + v.toStdString());
        } else if (is(a, "--service")) {
            if (value(i, "--service", v)) cl.service = ToCp1252(v);
        } else if (is(a, "--address-host")) {
            if (value(i, "--address-host", v)) cl.addressHost = v.toStdString();
        } else if (is(a, "--replay")) {
            if (value(i, "--replay", v)) cl.replay = v.toLocal8Bit().toStdString();
        } else if (is(a, "--render")) {
            if (value(i, "--render", v)) cl.render = v.toLocal8Bit().toStdString();
        } else if (is(a, "--png")) {
            if (value(i, "--png", v)) cl.png = v.toLocal8Bit().toStdString();
        } else if (is(a, "--frame")) {
            if (value(i, "--frame", v)) {
                bool ok = false;
                cl.frame = v.toInt(&ok);
                if (!ok || cl.frame < 1) fail("--frame vuole un numero di pagina da 1 in su: " + v.toStdString());
            }
        } else if (is(a, "--size")) {
            if (value(i, "--size", v)) {
                bool ok = false;
                cl.size = v.toFloat(&ok);
                if (!ok || !(cl.size >= 4 && cl.size <= 200))
                    fail("--size vuole una dimensione in punti da 4 a 200: " + v.toStdString());
            }
        } else {
            fail("opzione sconosciuta: " + a.toStdString());
        }
    }
    if (!cl.render.empty() && cl.png.empty()) fail("--render vuole --png OUT.png");
    if (cl.render.empty() && !cl.png.empty()) fail("--png va con --render");
    if (!cl.render.empty() && !cl.replay.empty()) fail("--render e --replay non vanno insieme");
    if ((cl.serviceMode || cl.telnet) && cl.boardHost.empty()) fail("--service-mode e --telnet vanno con --board");
    if (!cl.boardHost.empty() && !cl.service.empty()) fail("--board e --service non vanno insieme");
    if ((!cl.boardHost.empty() || !cl.service.empty()) && (!cl.replay.empty() || !cl.render.empty()))
        fail("--board e --service non vanno con --replay o --render");
    cl.debugSwitch = rest.join(QLatin1Char(' ')) == QLatin1String("kvd");
    return cl;
}

}  // namespace zuduze
