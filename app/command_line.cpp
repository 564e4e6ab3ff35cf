// Command-line parsing.
#include "app/command_line.h"

namespace zuduze {

const char* Usage() {
    return "uso: zuduze [--address-host HOST[:PORT]] [kvd]\n"
           "  --address-host HOST[:PORT]  server della pagina con l'indirizzo della BBS\n"
           "  --help                      mostra questo aiuto\n";
}

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            rest << a;
        } else if (a == QLatin1String("--help")) {
            cl.help = true;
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
