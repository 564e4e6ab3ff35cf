// Making the terminal font available for the run: found among the system's
// faces, or loaded privately from TAV_CEPT.TTF (beside the program, or in its installed data folder).
#pragma once

#include <QStringList>
#include <functional>
#include <string>

namespace zuduze {

struct Globals;

inline constexpr const char* kFaceName = "ZIRAVa_dove";
inline constexpr const char* kOldFaceName = "TAV_VOr_cept";

// The platform's font calls, replaceable in tests.
struct FontPlatform {
    std::function<QStringList()> installedFaces;
    std::function<int(const QString& file)> addFontFile;  // id, or -1
    std::function<QStringList(int id)> facesOf;
    std::function<void(int id)> removeFont;
    static FontPlatform Qt();
};

class FontInstaller {
public:
    explicit FontInstaller(Globals& g, FontPlatform platform = FontPlatform::Qt());

    // Leaves the usable face in windowFontName, or shows the warning with the message.
    void CheckFont(std::string& windowFontName, const std::function<void(const std::string&)>& showForm6);
    // Face name of the font loaded from base + ".TTF", "" when it could not be loaded.
    std::string InstallFont(const std::string& base);
    void RemoveFont(const std::string& base);
    void SetPlatform(FontPlatform platform) { platform_ = std::move(platform); }
    // False for a font in a system folder: an empty one is reported, never deleted.
    void SetFileRemovable(bool removable) { fileRemovable_ = removable; }

private:
    Globals& g_;
    FontPlatform platform_;
    int fontId_ = -1;
    bool fileRemovable_ = true;
};

}  // namespace zuduze
