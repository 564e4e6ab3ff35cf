// Texts of the help and about pages; the blanks inside the lines are part of them.
#include "dialogs/help_pages.h"

#include <utility>

#include "dialogs/hot_keys.h"

namespace zuduze {

namespace {

std::string& Contact() {
    static std::string address = kDefaultContactAddress;
    return address;
}

// Lines joined by CR, as the pages were written.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    bool first = true;
    for (const char* l : lines) {
        if (!first) out += '\r';
        out += l;
        first = false;
    }
    return out;
}

}  // namespace

void SetContactAddress(const std::string& address) { Contact() = address; }
const std::string& ContactAddress() { return Contact(); }

HelpSet HelpPages(int16_t helpPage) {
    switch (helpPage) {
        case -8:
            return {"AVVISO", true,
                    {Lines({"", "", "Servizio in fase sperimentale", "", "Connessione normalmente disponibile",
                            "dalle 18.30 alle 01.30 GMT +1"})}};
        case 0: {
            const std::string contact = "           " + ContactAddress();
            HelpSet about{"ZUDUZE ver. " ZZ_VERSION, false,
                          {Lines({"", "", "Richieste di informazioni o suggerimenti vanno indirizzati a :", "",
                                  contact.c_str(), ""})}};
            for (std::string& page : HotKeyHelpPages(HotKeys())) about.pages.push_back(std::move(page));
            return about;
        }
        case 5:
            return {"HELP - opzioni", false,
                    {Lines({"DA ICONA A FINESTRA",
                            "Determina il passaggio da icona a finestra. Nel caso di opzione inattiva la ricezione "
                            "di messaggi sar\xE1 evidenziata da cambi di colore dell'icona",
                            "", "PRIMO PIANO", "Determina il passaggio in primo piano della finestra", "",
                            "DIMENSIONI", "Determina la dimensione dei caratteri e di conseguenza"}),
                     Lines({"le dimensioni della finestra", "", "SFONDO/INTENSIT\xC1",
                            "Determinano la grafica del terminale", "", "EMULAZIONE", "CEPT2 (40 colonne)",
                            "VT100 (80 colonne)", "", "TASTI", ""}),
                     Lines({"men\xFA tasti funzione F1-F12", "", "",
                            "La configurazione viene memorizzata automaticamente all'uscita dal programma"})}};
        case 8:
            return {"HELP - memo", false,
                    {Lines({"il memo contiene come massimo gli ultimi 32000 caratteri memorizzati col comando "
                            "ALT+SHIFT+M",
                            "", "COMANDI DISPONIBILI", "CANCELLA  cancella tutto il memo",
                            "RILEGGI   rilegge  il memo da disco", "SALVA     salva il testo eventualmente modificato",
                            "", "ESCI       chiude la finestra"})}};
        case 10:
            return {"HELP - tasti funzione", false,
                    {Lines({"E' possibile associare ai tasti funzione F1-12 comandi o frasi con una lunghezza "
                            "massima di 50 caratteri per ognuno.",
                            "", "Attenzione:", "per inserire il tasto ESC nella stringa scrivere ^E",
                            "per inserire il tasto INVIO scrivere ^M",
                            "Nel caso invece si voglia inserire ^M  o ^E senza attribuirgli il significato di INVIO o "
                            "ESC farli precedere da un altro ^",
                            "( es: ^^M o ^^E)", "", ""}),
                     Lines({"COMANDI DISPONIBILI", "", "NUOVI      Cancella tutti i tasti funzione",
                            "PRECEDENTI ripristina la situazione precedente", "ORIGINALI  rilegge da disco",
                            "SALVA      memorizza  su disco", "ABBANDONA  esce senza modificare",
                            "OK         accetta i tasti visualizzati", ""})}};
        case 15:
            return {"HELP - rubrica", false,
                    {Lines({"ALT B apre la rubrica delle BBS, scritta nel file zuduze.boards", "",
                            "COMANDI DISPONIBILI", "CONNETTI  si collega alla voce scelta (anche INVIO)",
                            "AGGIUNGI  aggiunge una voce con i dati scritti", "MODIFICA  cambia la voce scelta",
                            "ELIMINA   toglie la voce scelta", "CHIUDI    chiude la finestra", ""}),
                     Lines({"PROFILI", "", "PAGINA    indirizzo della BBS letto dalla pagina web",
                            "BOARD     collegamento diretto a host e porta",
                            "SERVIZIO  ogni tasto parte subito, l'eco e' del servizio;",
                            "          nessun cambio grafica richiesto alla BBS", "",
                            "TELNET    la negoziazione e' gestita dal programma", ""})}};
        default:
            return {"", true, {Lines({"", "", "", "HEP NON DISPONIBILE"})}};
    }
}

}  // namespace zuduze
