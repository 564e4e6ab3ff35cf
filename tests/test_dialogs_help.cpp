// Help and about pages: texts byte for byte, titles, alignment, page buttons, layout.
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "dialogs/controls.h"
#include "dialogs/form11.h"
#include "dialogs/help_pages.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

using Form11Test = test::TtyTest;

TEST(Form11Pages, TextsTitlesAndAlignment) {
    struct Case {
        int16_t page;
        std::string title;
        bool centred;
        std::vector<std::string> texts;
    } cases[] = {
        {-8, "AVVISO", true,
         {"\r\rServizio in fase sperimentale\r\rConnessione normalmente disponibile\rdalle 18.30 alle 01.30 GMT +1"}},
        {0, "ZUDUZE ver. " ZZ_VERSION, false,
         {"\r\rRichieste di informazioni o suggerimenti vanno indirizzati a :\r\r           info@zuduze.example\r",
          "TASTI RAPIDI\r\rALT 1  prestel\rALT 2  VT100\r\rALT +  (tastierino) massime dimensioni\r"
          "ALT -  (tastierino) minime dimensioni\r\rALT P  attiva/disattiva passaggio automatico primo piano\r"
          "ALT V  attiva/disattiva suono\r",
          "ALT K  tasti funzione\rALT T  invia un testo in cpe/aree\rALT M  visualizza dati memorizzati\r"
          "ALT SHIFT M  memorizza lo schermo\r\rALT R  mostra/nasconde testo nascosto (Prestel e VT100)\r"
          "ALT SHIFT F  salva la pagina come immagine\rALT G  attiva/disattiva registrazione\r\r"
          "F11 o ALT INVIO  schermo intero\rSHIFT PAG SU/GIU'  storico VT100 (anche la rotella)\r"}},
        {5, "HELP - opzioni", false,
         {"DA ICONA A FINESTRA\rDetermina il passaggio da icona a finestra. Nel caso di opzione inattiva la "
          "ricezione di messaggi sar\xE1 evidenziata da cambi di colore dell'icona\r\rPRIMO PIANO\rDetermina il "
          "passaggio in primo piano della finestra\r\rDIMENSIONI\rDetermina la dimensione dei caratteri e di "
          "conseguenza",
          "le dimensioni della finestra\r\rSFONDO/INTENSIT\xC1\rDeterminano la grafica del terminale\r\r"
          "EMULAZIONE\rCEPT2 (40 colonne)\rVT100 (80 colonne)\r\rTASTI\r",
          "men\xFA tasti funzione F1-F12\r\r\rLa configurazione viene memorizzata automaticamente all'uscita dal "
          "programma"}},
        {8, "HELP - memo", false,
         {"il memo contiene come massimo gli ultimi 32000 caratteri memorizzati col comando ALT+SHIFT+M\r\r"
          "COMANDI DISPONIBILI\rCANCELLA  cancella tutto il memo\rRILEGGI   rilegge  il memo da disco\r"
          "SALVA     salva il testo eventualmente modificato\r\rESCI       chiude la finestra"}},
        {10, "HELP - tasti funzione", false,
         {"E' possibile associare ai tasti funzione F1-12 comandi o frasi con una lunghezza massima di 50 "
          "caratteri per ognuno.\r\rAttenzione:\rper inserire il tasto ESC nella stringa scrivere ^E\r"
          "per inserire il tasto INVIO scrivere ^M\rNel caso invece si voglia inserire ^M  o ^E senza "
          "attribuirgli il significato di INVIO o ESC farli precedere da un altro ^\r( es: ^^M o ^^E)\r\r",
          "COMANDI DISPONIBILI\r\rNUOVI      Cancella tutti i tasti funzione\rPRECEDENTI ripristina la "
          "situazione precedente\rORIGINALI  rilegge da disco\rSALVA      memorizza  su disco\rABBANDONA  esce "
          "senza modificare\rOK         accetta i tasti visualizzati\r"}},
        {3, "", true, {"\r\r\rHEP NON DISPONIBILE"}},
        {-1, "", true, {"\r\r\rHEP NON DISPONIBILE"}},
    };
    for (const Case& c : cases) {
        const HelpSet set = HelpPages(c.page);
        EXPECT_EQ(set.title, c.title) << c.page;
        EXPECT_EQ(set.centred, c.centred) << c.page;
        EXPECT_EQ(set.pages, c.texts) << c.page;
    }
}

TEST(Form11Pages, ContactAddressIsASetting) {
    EXPECT_EQ(ContactAddress(), kDefaultContactAddress);
    SetContactAddress("posta@board.example");
    const std::string page = HelpPages(0).pages[0];
    SetContactAddress(kDefaultContactAddress);
    EXPECT_NE(page.find("\r\r           posta@board.example\r"), std::string::npos);
    EXPECT_EQ(page.back(), '\r');
}

// The accented letters reach the screen as their characters.
TEST_F(Form11Test, AccentsAndLineBreaksOnTheLabel) {
    TTY& w = Make();
    w.g.helpPage = 5;
    Form11 f(w);
    f.Command2Click(0);
    EXPECT_TRUE(f.Label2->text().contains(QString::fromUtf8("SFONDO/INTENSITÁ\nDeterminano")));
    f.Command2Click(0);
    EXPECT_TRUE(f.Label2->text().startsWith(QString::fromUtf8("menú tasti")));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("HELP - opzioni"));
}

struct Step {
    int click;        // index of Command2 clicked, -1 for the state at load
    int page;
    bool rightShown;  // Command2(0)
    const char* rightCaption;
    bool leftShown;   // Command2(1)
};

void ExpectButtons(const Form11& f, const Step& s, int16_t helpPage, size_t n) {
    const std::string where = "helpPage " + std::to_string(helpPage) + " step " + std::to_string(n);
    EXPECT_EQ(f.CurrentPage(), s.page) << where;
    EXPECT_EQ(!f.Command2[0]->isHidden(), s.rightShown) << where;
    EXPECT_EQ(f.Command2[0]->isEnabled(), s.rightShown) << where;
    if (s.rightShown) {
        EXPECT_EQ(f.Command2[0]->text(), QString::fromLatin1(s.rightCaption)) << where;
    }
    EXPECT_EQ(!f.Command2[1]->isHidden(), s.leftShown) << where;
    EXPECT_EQ(f.Command2[1]->isEnabled(), s.leftShown) << where;
    if (s.leftShown) {
        EXPECT_EQ(f.Command2[1]->text(), QStringLiteral("&<<")) << where;
    }
    EXPECT_EQ(f.Label2->text(), UiText(f.PageText(s.page))) << where;
}

TEST_F(Form11Test, PageButtonSequences) {
    struct Case {
        int16_t helpPage;
        std::vector<Step> steps;
    } cases[] = {
        {0,
         {{-1, 0, true, "&>>", false},
          {0, 1, true, "&>>", true},
          {0, 2, true, "&<<", false},
          {0, 1, true, "&>>", true},
          {1, 0, true, "&>>", false},
          {0, 1, true, "&>>", true},
          {0, 2, true, "&<<", false}}},
        {8, {{-1, 0, false, "", false}}},
        {10, {{-1, 0, true, "&>>", false}, {0, 1, true, "&<<", false}, {0, 0, true, "&>>", false}}},
        {3, {{-1, 0, false, "", false}}},
        {-8, {{-1, 0, false, "", false}}},
    };
    TTY& w = Make();
    for (const Case& c : cases) {
        w.g.helpPage = c.helpPage;
        Form11 f(w);
        for (size_t n = 0; n < c.steps.size(); ++n) {
            if (c.steps[n].click >= 0) f.Command2[static_cast<size_t>(c.steps[n].click)]->click();
            ExpectButtons(f, c.steps[n], c.helpPage, n);
        }
    }
}

TEST_F(Form11Test, OpensCentredOverTheMainWindowWithItsLayout) {
    TTY& w = Make();
    w.Load(false);
    bool checked = false;
    answer = [&](QDialog& d) {
        auto& f = static_cast<Form11&>(d);
        EXPECT_EQ(w.g.nopaint, 0);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("T A V  V O r"));
        EXPECT_EQ(f.Label1->text(), QStringLiteral("AVVISO"));
        EXPECT_EQ(f.Label2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(f.Command1->text(), QStringLiteral("&Ok"));
        EXPECT_NEAR(f.frameGeometry().center().x(), w.frameGeometry().center().x(), 2);
        EXPECT_NEAR(f.frameGeometry().center().y(), w.frameGeometry().center().y(), 2);
        test::ExpectPlaced({{f.Label1, 120, 45, 3360, 348, "Label1"},
                            {f.Label2, 120, 600, 5292, 1932, "Label2"},
                            {f.Command1, 4560, 60, 852, 372, "Command1"},
                            {f.Command2[0], 4080, 60, 372, 372, "Command2(0)"},
                            {f.Command2[1], 3600, 60, 372, 372, "Command2(1)"}});
        EXPECT_EQ(f.size(), QSize(twips::ToPxX(5484), twips::ToPxY(2604)));
        EXPECT_EQ(f.Line[3]->geometry().top(), twips::ToPxY(470));  // the black line under the title strip
        checked = true;
        f.Command1->click();
    };
    w.g.nopaint = 1;
    w.OpenHelp(-8);
    EXPECT_TRUE(checked);
    EXPECT_EQ(w.g.helpPage, -8);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form11"}));
}

}  // namespace
}  // namespace zuduze
