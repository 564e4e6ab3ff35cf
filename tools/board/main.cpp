// zuduze-board: a demo board on loopback, with its address page, to run the
// client against and to test it; switches make it misbehave on purpose.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "board.h"
#include "pages.h"

namespace {

bool ParsePort(const QString& text, uint16_t* port) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > 65535) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

// "html", "txt" or "entrambe" (also "both").
bool ParseCopy(const QString& text, bool* html, bool* txt) {
    const QString t = text.toLower();
    if (t == "html") *html = true;
    else if (t == "txt") *txt = true;
    else if (t == "entrambe" || t == "both") *html = *txt = true;
    else return false;
    return true;
}

int Fail(const QString& message) {
    std::fprintf(stderr, "zuduze-board: %s\n", message.toLocal8Bit().constData());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zuduze-board");
    QCoreApplication::setApplicationVersion(ZZ_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Board dimostrativa per ZUDUZE, solo su 127.0.0.1.\n"
        "Pubblica la pagina dell'indirizzo (GET /ZorazozOzariz/Park/1326/ip.html o .txt)\n"
        "e risponde come board in Prestel e in VT100 (ANSI).");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption boardPort("board-port", "Porta della board (4736).", "porta", "4736");
    const QCommandLineOption pagePort("page-port", "Porta della pagina dell'indirizzo (8080).", "porta", "8080");
    const QCommandLineOption address("address", "Indirizzo scritto su entrambe le copie (127.0.0.1).", "indirizzo",
                                     "127.0.0.1");
    const QCommandLineOption txtAddress("txt-address", "Indirizzo scritto sulla copia txt.", "indirizzo");
    const QCommandLineOption wordPage("word-page", "La copia (html, txt, entrambe) porta una parola invece dell'indirizzo.",
                                      "copia");
    const QCommandLineOption noMarker("no-marker", "La copia (html, txt, entrambe) non termina con *EOF*.", "copia");
    const QCommandLineOption crlf("crlf", "La riga dell'indirizzo finisce con CR LF.");
    const QCommandLineOption endless("endless-page", "La pagina non finisce mai (testo senza *EOF*).");
    const QCommandLineOption refuse("refuse", "Nessuno ascolta sulla porta della board: connessione rifiutata.");
    const QCommandLineOption closeAfter("close-after", "Chiude la connessione dopo aver inviato n byte.", "n");
    const QCommandLineOption noFirst("no-first-screen", "Non invia mai la prima schermata.");
    const QCommandLineOption firstDelay("first-screen-delay", "Invia la prima schermata ms millisecondi dopo la connessione.",
                                        "ms");
    const QCommandLineOption silent("silent", "Dopo la prima schermata non risponde piu'.");
    const QCommandLineOption message("message", "Messaggio privato sull'ultima riga s secondi dopo la prima schermata.",
                                     "s");
    const QCommandLineOption trickle("trickle", "Invia un byte alla volta, ogni ms millisecondi.", "ms");
    const QCommandLineOption hexLog("hex-log", "Scrive su stderr, in esadecimale, quel che riceve e quel che invia.");
    const QCommandLineOption chaos("chaos", "Pagine casuali nelle due forme, byte casuali e riagganci a caso (seme).",
                                   "seme");
    const QCommandLineOption flood("flood", "Dopo la prima schermata invia n megabyte di byte casuali.", "n");
    const QCommandLineOption stream("stream", "Mezzo secondo dopo la prima schermata invia una volta il file.", "file");
    const QCommandLineOption service("service",
                                     "Anche un servizio a caratteri (eco del servizio, *NNN# e #) sulla sua porta.");
    const QCommandLineOption servicePort("service-port", "Porta del servizio (6502).", "porta", "6502");
    const QCommandLineOption telnet("telnet", "Il servizio parla telnet: negozia le opzioni e raddoppia il byte 255.");
    const QCommandLineOption check("check", "Controlla che le pagine entrino nello schermo ed esce.");
    parser.addOptions({boardPort, pagePort, address, txtAddress, wordPage, noMarker, crlf, endless, refuse,
                       closeAfter, noFirst, firstDelay, silent, message, trickle, hexLog, chaos, flood, stream, service, servicePort, telnet, check});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return Fail("argomento inatteso: " + parser.positionalArguments().first());

    if (parser.isSet(check)) {
        const std::vector<std::string> problems = board::CheckPages();
        for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        std::printf("%s\n", problems.empty() ? "pagine a posto" : "pagine da correggere");
        return problems.empty() ? 0 : 1;
    }

    board::Options o;
    if (!ParsePort(parser.value(boardPort), &o.boardPort)) return Fail("porta della board non valida");
    if (!ParsePort(parser.value(pagePort), &o.pagePort)) return Fail("porta della pagina non valida");
    o.htmlAddress = o.txtAddress = parser.value(address).toStdString();
    if (parser.isSet(txtAddress)) o.txtAddress = parser.value(txtAddress).toStdString();
    if (parser.isSet(wordPage) && !ParseCopy(parser.value(wordPage), &o.wordHtml, &o.wordTxt))
        return Fail("--word-page vuole html, txt o entrambe");
    if (parser.isSet(noMarker) && !ParseCopy(parser.value(noMarker), &o.noMarkerHtml, &o.noMarkerTxt))
        return Fail("--no-marker vuole html, txt o entrambe");
    o.crlf = parser.isSet(crlf);
    o.endlessPage = parser.isSet(endless);
    o.refuse = parser.isSet(refuse);
    if (parser.isSet(closeAfter)) {
        bool ok = false;
        o.closeAfter = parser.value(closeAfter).toLongLong(&ok);
        if (!ok || o.closeAfter < 0) return Fail("--close-after vuole un numero di byte");
    }
    o.noFirstScreen = parser.isSet(noFirst);
    if (parser.isSet(firstDelay)) {
        bool ok = false;
        o.firstScreenDelayMs = parser.value(firstDelay).toInt(&ok);
        if (!ok || o.firstScreenDelayMs < 0) return Fail("--first-screen-delay vuole i millisecondi");
    }
    o.silent = parser.isSet(silent);
    if (parser.isSet(message)) {
        bool ok = false;
        const double s = parser.value(message).toDouble(&ok);
        if (!ok || s < 0 || s > 86400) return Fail("--message vuole i secondi");
        o.messageMs = static_cast<int>(s * 1000);
    }
    if (parser.isSet(trickle)) {
        bool ok = false;
        o.trickleMs = parser.value(trickle).toInt(&ok);
        if (!ok || o.trickleMs < 0) return Fail("--trickle vuole i millisecondi");
    }
    o.hexLog = parser.isSet(hexLog);
    if (parser.isSet(chaos)) {
        bool ok = false;
        o.chaosSeed = parser.value(chaos).toLongLong(&ok);
        if (!ok || o.chaosSeed < 0) return Fail("--chaos vuole un seme (numero)");
    }
    if (parser.isSet(flood)) {
        bool ok = false;
        const double mb = parser.value(flood).toDouble(&ok);
        if (!ok || mb <= 0 || mb > 100000) return Fail("--flood vuole i megabyte");
        o.floodBytes = static_cast<long long>(mb * 1000000);
    }

    if (parser.isSet(stream)) {
        QFile f(parser.value(stream));
        if (!f.open(QIODevice::ReadOnly)) return Fail("--stream: impossibile leggere " + parser.value(stream));
        o.stream = f.readAll().toStdString();
        if (o.stream.empty()) return Fail("--stream: il file e' vuoto");
    }

    o.service = parser.isSet(service);
    o.telnet = parser.isSet(telnet);
    if (o.telnet && !o.service) return Fail("--telnet vale solo con --service");
    if (!ParsePort(parser.value(servicePort), &o.servicePort)) return Fail("porta del servizio non valida");

    board::Board b(o);
    std::string error;
    if (!b.Start(&error)) {
        std::fprintf(stderr, "zuduze-board: %s\n", error.c_str());
        return 1;
    }
    // One line on stdout once both ports listen: scripts and tests wait for it.
    std::printf("zuduze-board: pronta, pagina su 127.0.0.1:%d, board su 127.0.0.1:%d%s", o.pagePort, o.boardPort,
                o.refuse ? " (rifiutata)" : "");
    if (o.service) std::printf(", servizio su 127.0.0.1:%d%s", o.servicePort, o.telnet ? " (telnet)" : "");
    std::printf("\n");
    std::fflush(stdout);
    return app.exec();
}
