// Command-line parsing.
#include "app/command_line.h"

namespace zuduze {

const char* Usage() {
    return "uso: zuduze [--address-host HOST[:PORT]] [--help] [--version] [kvd]\n"
           "  --address-host HOST[:PORT]  server della pagina con l'indirizzo della BBS\n"
           "                              (predefinito 127.0.0.1:8080)\n"
           "  --help                      mostra questo aiuto\n"
           "  --version                   mostra la versione\n"
           "  kvd                         abilita la finestra di debug (Alt+Home)\n";
}

std::string VersionLine() { return std::string("zuduze ") + ZZ_VERSION + "\n"; }

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            rest << a;
        } else if (a == QLatin1String("--help")) {
            cl.help = true;
        } else if (a == QLatin1String("--version")) {
            cl.version = true;
        } else if (a == QLatin1String("--address-host") && i + 1 < args.size()) {
            cl.addressHost = args[++i].toStdString();
        } else if (a.startsWith(QLatin1String("--address-host="))) {
            cl.addressHost = a.mid(15).toStdString();
        } else {
            cl.error = "opzione sconosciuta: " + a.toStdString();
        }
    }
    cl.debugSwitch = rest.join(QLatin1Char(' ')) == QLatin1String("kvd");
    return cl;
}

}  // namespace zuduze
