// Terminal font check, private loading for the run, and removal at exit.
#include "font/font_install.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include "core/state.h"

namespace zuduze {

FontPlatform FontPlatform::Qt() {
    FontPlatform p;
    p.installedFaces = [] { return QFontDatabase::families(); };
    p.addFontFile = [](const QString& f) { return QFontDatabase::addApplicationFont(f); };
    p.facesOf = [](int id) { return QFontDatabase::applicationFontFamilies(id); };
    p.removeFont = [](int id) { QFontDatabase::removeApplicationFont(id); };
    return p;
}

FontInstaller::FontInstaller(Globals& g, FontPlatform platform) : g_(g), platform_(std::move(platform)) {}

void FontInstaller::CheckFont(std::string& windowFontName, const std::function<void(const std::string&)>& showForm6) {
    // An empty file is what a failed copy leaves; it is removed, as a missing font.
    const QString ttf = QString::fromLocal8Bit(g_.fontFileBase + ".TTF");
    QFileInfo info(ttf);
    qint64 length = info.exists() ? info.size() : 0;
    if (info.exists() && length == 0 && fileRemovable_) QFile::remove(ttf);

    bool haveNew = false, haveOld = false;
    for (const QString& face : platform_.installedFaces()) {
        if (face == QLatin1String(kFaceName)) haveNew = true;
        if (face == QLatin1String(kOldFaceName)) haveOld = true;
        if (haveNew && haveOld) break;
    }
    if (haveNew) {
        windowFontName = kFaceName;
        g_.fontFileBase.clear();
        return;
    }
    if (length > 0) {
        const std::string face = InstallFont(g_.fontFileBase);
        if (!face.empty()) {
            windowFontName = face;
            return;
        }
    }
    std::string msg = "font ZIRAVa_dove non disponibile\r\r";
    msg += "verificare l'esistenza del file\r";
    msg += "TAV_CEPT.TTF\r";
    msg += "nella directory del programma ed eventualmente reinstallarlo\r";
    if (!haveOld) {
        msg += "Il programma puo' comunque essere utilizzato ma con problemi di visualizzazione";
    } else {
        msg += "Verra' utilizzato la vecchia versione\rTAV_VOr_cept";
        windowFontName = kOldFaceName;
    }
    // Nothing of ours was loaded, so nothing is to be removed at exit.
    g_.fontFileBase.clear();
    if (showForm6) showForm6(msg);
}

std::string FontInstaller::InstallFont(const std::string& base) {
    const int id = platform_.addFontFile(QString::fromLocal8Bit(base + ".TTF"));
    if (id < 0) return {};
    const QStringList faces = platform_.facesOf(id);
    if (faces.isEmpty()) {
        platform_.removeFont(id);
        return {};
    }
    fontId_ = id;
    return faces.first().toStdString();
}

void FontInstaller::RemoveFont(const std::string&) {
    if (fontId_ < 0) return;
    platform_.removeFont(fontId_);
    fontId_ = -1;
}

}  // namespace zuduze
