// Naming and writing the page picture.
#include "store/page_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <cstdio>

#include "store/store_io.h"

namespace zuduze {

std::string PictureName(const std::string& base, const MemoTime& t, int n, const char* ext) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string name = base + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    return name + ext;
}

PictureResult SaveBesideMemo(const std::string& bytes, const std::string& memoPath, const char* ext,
                             const std::string& what, const MemoClock& clock) {
    const MemoTime now = clock ? clock() : LocalMemoTime();
    const size_t slash = memoPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : memoPath.substr(0, slash);
    std::string base = slash == std::string::npos ? memoPath : memoPath.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);

    PictureResult r;
    for (int n = 1;; ++n) {
        r.path = dir + "/" + PictureName(base, now, n, ext);
        if (!QFileInfo::exists(QString::fromLocal8Bit(r.path))) break;
    }
    // Written through a temporary file: a failure leaves nothing behind.
    const StoreResult w = ReplaceFileContent(r.path, bytes, what);
    if (!w.ok) return {false, r.path, {}, w.message};
    return r;
}

PictureResult SavePagePicture(const QImage& image, const std::string& memoPath, const MemoClock& clock) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        return {false, {}, kPictureFailedStatus, "immagine non codificabile"};
    }
    PictureResult r = SaveBesideMemo(png.toStdString(), memoPath, ".png", "dell'immagine", clock);
    r.message = r.ok ? kPictureSavedStatus : kPictureFailedStatus;
    return r;
}

}  // namespace zuduze
