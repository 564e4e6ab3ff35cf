// The page picture: a PNG of the terminal area saved beside the memo file,
// named after the program with the local date and time, never over another.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "store/memo.h"

namespace zuduze {

inline constexpr const char* kPictureSavedStatus = "Pagina salvata";
inline constexpr const char* kPictureFailedStatus = "Errore: pagina non salvata";
inline constexpr const char* kPageExportedStatus = "Pagina esportata, collegamento copiato";
inline constexpr const char* kPageExportFailedStatus = "Errore: pagina non esportata";
inline constexpr const char* kPageExportNotPrestelStatus = "Solo le pagine Prestel si esportano";

// "<base>-YYYYMMDD-HHMMSS.png", or "...-HHMMSS-<n>.png" for the n-th (n > 1) in that second.
std::string PictureName(const std::string& base, const MemoTime& t, int n, const char* ext = ".png");

struct PictureResult {
    bool ok = true;
    std::string path;     // the file written
    std::string message;  // the status text
    std::string detail;   // the system's reason when it failed
};

// Saves image as a PNG in the memo file's folder, named after the memo file's
// base name; the first free name is taken. A failed write leaves no file.
PictureResult SavePagePicture(const QImage& image, const std::string& memoPath,
                              const MemoClock& clock = LocalMemoTime);

// Bytes saved the same way, under the same name with another extension (".tti").
// what names the file in a failure's detail; the status texts are the caller's.
PictureResult SaveBesideMemo(const std::string& bytes, const std::string& memoPath, const char* ext,
                             const std::string& what, const MemoClock& clock = LocalMemoTime);

}  // namespace zuduze
