// Page tree of the demo board (index, graphics, news, messages, guide) and its two
// renderers; texts are plain ASCII, accents written as apostrophes.
#include "pages.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace board {

namespace {

constexpr char ESC = 27;
constexpr char RS = 30;
constexpr char VT = 11;
const std::string CRLF = "\r\n";

// Prestel rows end early with CR LF; a row of 40 cells wraps by itself.
constexpr int kRowCells = 40;
constexpr int kFreeRowCells = 39;
// Rows 23 and 24 are the board's own: hints and prompt.
constexpr int kContentRows = 22;

std::string Alpha(Colour c) { return {ESC, static_cast<char>('@' + c)}; }
std::string Mosaic(Colour c) { return {ESC, static_cast<char>('P' + c)}; }
std::string Attr(char letter) { return {ESC, letter}; }

// Cells taken by a Prestel row: ESC and its letter share one cell.
int Cells(const std::string& row) {
    int n = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == ESC && i + 1 < row.size()) ++i;
        ++n;
    }
    return n;
}

std::string CutCells(const std::string& row, int maxCells) {
    int n = 0;
    size_t i = 0;
    while (i < row.size() && n < maxCells) {
        i += (row[i] == ESC && i + 1 < row.size()) ? 2 : 1;
        ++n;
    }
    return row.substr(0, i);
}

std::string PadCells(std::string row, int cells) {
    const int n = Cells(row);
    if (n < cells) row.append(static_cast<size_t>(cells - n), ' ');
    return CutCells(row, cells);
}

std::string AnsiText(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20) c = '?';
    }
    return out;
}

// "_" shows as "#" on a Prestel screen and bytes from 0x80 are attributes.
std::string PrestelText(const std::string& s) {
    std::string out = AnsiText(s);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

std::string Sgr(const std::string& params) { return std::string(1, ESC) + "[" + params + "m"; }
std::string AnsiColour(Colour c) {
    if (c == White) return Sgr("0");
    if (c == Yellow) return Sgr("0;1;33");
    return Sgr("0;3" + std::to_string(static_cast<int>(c)));
}
std::string At(int row, int col = 1) {
    return std::string(1, ESC) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}
const std::string kEraseLine = std::string(1, ESC) + "[K";

std::string PadText(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s.substr(0, width);
}

int RowsOf(const Line& l) { return (l.kind == Line::Kind::Title || l.kind == Line::Kind::Double) ? 2 : 1; }

// A Prestel row as composed, before it is fitted to the screen.
std::string PrestelRowComposed(const Line& l) {
    const std::string t = PrestelText(l.text);
    switch (l.kind) {
    case Line::Kind::Blank: return "";
    case Line::Kind::Title: return Alpha(l.bg) + Attr(']') + Alpha(Yellow) + Attr('M') + " " + t;
    case Line::Kind::Bar: return Alpha(l.bg) + Attr(']') + Alpha(l.fg) + t;
    case Line::Kind::Text: return Alpha(l.fg) + t;
    case Line::Kind::Double: return Alpha(l.fg) + Attr('M') + t;
    case Line::Kind::Raw: return l.prestel;
    }
    return "";
}

int PrestelLimit(const Line& l) { return l.kind == Line::Kind::Raw ? kRowCells : kFreeRowCells; }

// Bars run to the end of the row so that the new background covers it all.
std::string PrestelRow(const Line& l) {
    const std::string r = PrestelRowComposed(l);
    if (l.kind == Line::Kind::Title || l.kind == Line::Kind::Bar) return PadCells(r, kFreeRowCells);
    return CutCells(r, PrestelLimit(l));
}

// Characters an ANSI row shows, escape sequences left out.
size_t AnsiVisible(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ESC) {
            while (i < s.size() && !std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
            continue;
        }
        ++n;
    }
    return n;
}

std::string AnsiRow(const Line& l) {
    const std::string t = AnsiText(l.text);
    const std::string colour = std::to_string(static_cast<int>(l.bg));
    switch (l.kind) {
    case Line::Kind::Blank: return "";
    case Line::Kind::Title: return Sgr("0;1;7;3" + colour) + PadText(" " + t, 79) + Sgr("0");
    case Line::Kind::Bar: return Sgr("0;7;3" + colour) + PadText(t, 79) + Sgr("0");
    case Line::Kind::Text: return AnsiColour(l.fg) + t.substr(0, 79) + Sgr("0");
    case Line::Kind::Double: return Sgr("0;1;3" + std::to_string(static_cast<int>(l.fg))) + t.substr(0, 79) + Sgr("0");
    case Line::Kind::Raw: return l.ansi + Sgr("0");
    }
    return "";
}

const char* const kPrompt = "Scelta: ";

std::string PrestelPrompt() { return Alpha(White) + kPrompt; }
std::string AnsiPrompt() { return At(24) + Sgr("0") + kEraseLine + kPrompt; }

// ---- content ---------------------------------------------------------------

Line Blank() { return {}; }
Line Styled(Line::Kind kind, Colour fg, Colour bg, const std::string& text) {
    Line l;
    l.kind = kind;
    l.fg = fg;
    l.bg = bg;
    l.text = text;
    return l;
}
Line Title(Colour bar, const std::string& text) { return Styled(Line::Kind::Title, White, bar, text); }
Line Bar(Colour bg, Colour fg, const std::string& text) { return Styled(Line::Kind::Bar, fg, bg, text); }
Line Text(Colour fg, const std::string& text) { return Styled(Line::Kind::Text, fg, Black, text); }
Line Double(Colour fg, const std::string& text) { return Styled(Line::Kind::Double, fg, Black, text); }
Line Raw(const std::string& prestel, const std::string& ansi) {
    Line l;
    l.kind = Line::Kind::Raw;
    l.prestel = prestel;
    l.ansi = ansi;
    return l;
}

// A page: its number, the page Annulla goes up to ("" for the index), its screens.
Page MakePage(const std::string& id, const std::string& parent, std::vector<std::vector<Line>> frames,
              std::map<std::string, std::string> menu = {}) {
    Page p;
    p.id = id;
    p.parent = parent;
    p.frames = std::move(frames);
    p.menu = std::move(menu);
    return p;
}

// Full mosaic cell: all six sixels lit.
const std::string kBlock = "\x7f";
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The flag in three bands; the ANSI form names the colours on the middle row.
Line FlagRow(bool named) {
    const std::string prestel = "  " + Mosaic(Green) + Repeat(kBlock, 10) + Mosaic(White) + Repeat(kBlock, 10) +
                                Mosaic(Red) + Repeat(kBlock, 10);
    const std::string ansi = "  " + Sgr("0;7;32") + PadText(named ? "   verde" : "", 20) + Sgr("0;1;37") +
                             PadText(named ? "       bianco" : "", 20) + Sgr("0;7;31") +
                             PadText(named ? "   rosso" : "", 20);
    return Raw(prestel, ansi);
}

std::vector<Page> BuildPages() {
    std::vector<Page> pages;

    pages.push_back(MakePage("0", "", {{
        Title(Blue, "ZUDUZE Centro Servizi"),
        Text(Cyan, "Indice generale                pag. 0"),
        Blank(),
        Bar(Red, White, " 1  Vetrina grafica"),
        Blank(),
        Bar(Green, Black, " 2  Notizie dal paese"),
        Blank(),
        Bar(Magenta, White, " 3  Messaggi e bacheca"),
        Blank(),
        Bar(Cyan, Black, " 9  Guida al servizio"),
        Blank(),
        Text(Yellow, "Oggi a Valdoria:"),
        Text(White, "sagra della castagna in piazza"),
        Text(White, "Garibaldi, dalle 15 alle 23."),
        Blank(),
        Text(Green, "Buona navigazione!"),
        Blank(),
        Raw(Mosaic(Blue) + Repeat("p", 38), Sgr("0;34") + std::string(78, '=')),
    }}, {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"9", "9"}}));

    pages.push_back(MakePage("1", "0", {{
        Title(Magenta, "Vetrina grafica        pag. 1"),
        Text(White, "Il tricolore in mosaico:"),
        FlagRow(false),
        FlagRow(true),
        FlagRow(false),
        Text(White, "Mosaici separati:"),
        Raw("  " + Mosaic(Yellow) + Attr('Z') + Repeat(kBlock, 16) + Mosaic(Cyan) + Repeat("j5", 8),
            "  " + Sgr("0;33") + Repeat(": ", 16) + Sgr("0;36") + Repeat(". ", 8)),
        Text(White, "Mosaici tenuti:"),
        Raw("  " + Mosaic(Red) + Attr('^') + Repeat(kBlock, 6) + Mosaic(Blue) + Repeat(kBlock, 6) + Attr('_') +
                Mosaic(Green) + Repeat(kBlock, 6),
            "  " + Sgr("0;31") + Repeat("#", 6) + Sgr("0;34") + Repeat("#", 7) + Sgr("0;32") + Repeat("#", 7)),
        Blank(),
        Double(Yellow, "BENVENUTI A VALDORIA"),
        Raw(Alpha(Red) + Attr('H') + "NOVITA'" + Attr('I') + Alpha(White) + "ogni giorno pagine nuove",
            Sgr("0;1;31") + Sgr("5") + "NOVITA'" + Sgr("0") + " ogni giorno pagine nuove"),
        Blank(),
        Text(Cyan, "Indovinello: che cosa c'e' in mezzo"),
        Text(Cyan, "a Roma?"),
        Raw(Alpha(White) + "Risposta:" + Attr('X') + "la lettera M",
            Sgr("0") + "Risposta: " + Sgr("8") + "la lettera M"),
        Text(Green, "(la risposta e' nascosta)"),
    }}));

    pages.push_back(MakePage("2", "0", {{
        Title(Green, "Notizie dal paese      1/2"),
        Text(Yellow, "VALDORIA"),
        Text(White, "Riapre il mercato coperto di via"),
        Text(White, "Mazzini: quaranta banchi di pane,"),
        Text(White, "formaggi e verdura dell'orto."),
        Blank(),
        Text(Yellow, "CULTURA"),
        Text(White, "Sabato alle 21 in biblioteca serata"),
        Text(White, "di poesia dialettale con merenda."),
        Blank(),
        Text(Yellow, "SPORT"),
        Text(White, "La Polisportiva Valdoria vince il"),
        Text(White, "derby di bocce per 13 a 9."),
        Blank(),
        Text(Cyan, "Seg. o INVIO: pagina 2/2"),
    }, {
        Title(Green, "Notizie dal paese      2/2"),
        Text(Yellow, "METEO"),
        Text(White, "Sole al nord, nubi sparse al centro,"),
        Text(White, "piogge leggere al sud. Minime 4,"),
        Text(White, "massime 14 gradi."),
        Blank(),
        Text(Yellow, "TRASPORTI"),
        Text(White, "La corriera delle 7.10 per il"),
        Text(White, "capoluogo lunedi' non passa: lavori."),
        Blank(),
        Text(Yellow, "AVVISI"),
        Text(White, "Farmacia di turno: Farmacia Centrale,"),
        Text(White, "corso Italia 12."),
        Blank(),
        Text(Cyan, "Prec.: pagina 1/2  Annulla: indice"),
    }}));

    pages.push_back(MakePage("3", "0", {{
        Title(Red, "Messaggi e bacheca     pag. 3"),
        Text(White, "In bacheca oggi:"),
        Blank(),
        Bar(Blue, White, " 1  Giulia: cena di classe"),
        Blank(),
        Bar(Blue, White, " 2  Marco: vendo Vespa 125"),
        Blank(),
        Bar(Yellow, Black, " 9  ricevi un messaggio di prova"),
        Blank(),
        Text(White, "Per scrivere in bacheca invia un"),
        Text(White, "testo: ogni blocco viene confermato"),
        Text(White, "prima del successivo."),
    }}, {{"1", "31"}, {"2", "32"}, {"9", kActionPrivateMessage}}));

    pages.push_back(MakePage("31", "3", {{
        Title(Blue, "Messaggio 1 di 2"),
        Text(Yellow, "Da: Giulia"),
        Text(Yellow, "Oggetto: cena di classe"),
        Blank(),
        Text(White, "Ciao a tutti! Venerdi' sera cena"),
        Text(White, "della vecchia terza B alla trattoria"),
        Text(White, "Da Nando, alle 20 e 30."),
        Text(White, "Portate le foto della gita a"),
        Text(White, "Firenze, mi raccomando!"),
        Blank(),
        Text(Cyan, "Annulla: torna ai messaggi"),
    }}));

    pages.push_back(MakePage("32", "3", {{
        Title(Blue, "Messaggio 2 di 2"),
        Text(Yellow, "Da: Marco"),
        Text(Yellow, "Oggetto: vendo Vespa 125"),
        Blank(),
        Text(White, "Vendo Vespa 125 del 1978, azzurra,"),
        Text(White, "sempre in garage, gomme nuove."),
        Text(White, "Prezzo trattabile, telefonare"),
        Text(White, "all'ora di cena."),
        Blank(),
        Text(Cyan, "Annulla: torna ai messaggi"),
    }}));

    pages.push_back(MakePage("9", "0", {{
        Title(Cyan, "Guida al servizio      pag. 9"),
        Text(Yellow, "INDICE    l'indice generale"),
        Text(Yellow, "GUIDA     questa pagina"),
        Text(Yellow, "Prec.     pagina precedente"),
        Text(Yellow, "Seg.      pagina seguente"),
        Text(Yellow, "Annulla   torna al menu superiore"),
        Text(Yellow, "Ripetiz.  ripete la pagina"),
        Text(Yellow, "INVIO     conferma la scelta"),
        Blank(),
        Text(White, "*n e INVIO: va alla pagina n"),
        Text(White, "*00 e INVIO: ripete la pagina"),
        Text(White, "*# e INVIO, poi PST o AS8 e INVIO:"),
        Text(White, "   passa a Prestel o a VT100"),
        Blank(),
        Text(Green, "I testi inviati vengono confermati"),
        Text(Green, "blocco per blocco."),
    }}));

    return pages;
}

const std::vector<Page>& AllPages() {
    static const std::vector<Page> pages = BuildPages();
    return pages;
}

}  // namespace

const Page* FindPage(const std::string& id) {
    for (const Page& p : AllPages())
        if (p.id == id) return &p;
    return nullptr;
}

std::vector<std::string> PageIds() {
    std::vector<std::string> ids;
    for (const Page& p : AllPages()) ids.push_back(p.id);
    return ids;
}

std::vector<std::string> CheckPages() {
    std::vector<std::string> problems;
    for (const Page& p : AllPages()) {
        if (p.frames.empty()) problems.push_back("pagina " + p.id + ": nessuna schermata");
        if (!p.parent.empty() && !FindPage(p.parent)) problems.push_back("pagina " + p.id + ": manca la pagina superiore " + p.parent);
        for (const auto& [choice, target] : p.menu)
            if (target != kActionPrivateMessage && !FindPage(target))
                problems.push_back("pagina " + p.id + ": la scelta " + choice + " non porta a nessuna pagina");
        for (size_t f = 0; f < p.frames.size(); ++f) {
            const std::string where = "pagina " + p.id + "/" + std::to_string(f + 1);
            int rows = 0;
            for (const Line& l : p.frames[f]) {
                rows += RowsOf(l);
                for (char c : l.text)
                    if (c == '_' || static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
                        problems.push_back(where + ": carattere che non si vede come scritto in [" + l.text + "]");
                if (Cells(PrestelRowComposed(l)) > PrestelLimit(l))
                    problems.push_back(where + ": riga Prestel troppo lunga [" + l.text + "]");
                const size_t ansi = l.kind == Line::Kind::Raw ? AnsiVisible(l.ansi) : l.text.size() + 1;
                if (ansi > 79) problems.push_back(where + ": riga ANSI troppo lunga [" + l.text + "]");
            }
            if (rows > kContentRows) problems.push_back(where + ": piu' di 22 righe");
        }
    }
    return problems;
}

std::string RenderPage(const Page& page, int frame, Emulation e) {
    frame = std::clamp(frame, 0, static_cast<int>(page.frames.size()) - 1);
    const std::vector<Line>& lines = page.frames[static_cast<size_t>(frame)];
    std::string out;
    if (e == Emulation::Prestel) {
        // FF CR opens every page: the client's handshake looks for it.
        out = "\x0c\r";
        int row = 1;
        for (const Line& l : lines) {
            if (row + RowsOf(l) - 1 > kContentRows) break;
            const std::string r = PrestelRow(l);
            out += r;
            if (Cells(r) < kRowCells) out += CRLF;
            if (RowsOf(l) == 2) out += CRLF;  // the lower half of double height stays empty
            row += RowsOf(l);
        }
        for (; row <= kContentRows; ++row) out += CRLF;
        out += Alpha(Cyan) + "*n pagina  *00 ripeti  *# grafica" + CRLF;
        out += PrestelPrompt();
        return out;
    }
    // DC4 then clear: the client shows the page from the last DC4 before the clear.
    out = std::string("\x14") + ESC + "[2J" + ESC + "[H" + Sgr("0");
    int row = 1;
    for (const Line& l : lines) {
        if (row + RowsOf(l) - 1 > kContentRows) break;
        if (l.kind != Line::Kind::Blank) out += At(row) + AnsiRow(l);
        row += RowsOf(l);
    }
    out += At(23) + Sgr("0;36") +
           "*n INVIO = pagina n    *00 = ripeti    *# INVIO poi PST o AS8 INVIO = grafica" + Sgr("0");
    out += AnsiPrompt();
    return out;
}

std::string RenderStatus(const std::string& text, Emulation e) {
    if (e == Emulation::Prestel) {
        // RS VT VT: row 23. The colour attribute first keeps the notice from
        // ever reading as a private message.
        return std::string{RS, VT, VT} + PadCells(Alpha(Yellow) + PrestelText(text), kFreeRowCells) +
               std::string{RS, VT} + PadCells(PrestelPrompt(), kFreeRowCells) + std::string{RS, VT} + PrestelPrompt();
    }
    return At(23) + Sgr("0;1;33") + AnsiText(text).substr(0, 79) + Sgr("0") + kEraseLine + AnsiPrompt();
}

std::string RenderPrivateMessage(Emulation e) {
    if (e == Emulation::Prestel)
        return std::string{RS, VT} + PadCells("Premi *3: messaggio privato da Giulia", kFreeRowCells);
    return At(24) + "IRC: <Giulia> ciao! sei collegato? Scrivi *3 e leggi la bacheca" + kEraseLine;
}

}  // namespace board
