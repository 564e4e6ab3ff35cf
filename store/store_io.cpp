// Whole-file replacement and appending, with the failure as a message.
#include "store/store_io.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace zuduze {

namespace {

std::string Failure(const std::string& what, const std::string& path, const std::string& reason) {
    return "Impossibile scrivere il file " + what + " " + path + ": " + reason;
}

}  // namespace

StoreResult ReplaceFileContent(const std::string& path, const std::string& bytes, const std::string& what) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // A writable file in a read-only directory is still written, only not atomically.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return {false, Failure(what, path, file.errorString().toStdString())};
    const qint64 n = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return {false, Failure(what, path, reason)};
    }
    if (!file.commit()) return {false, Failure(what, path, file.errorString().toStdString())};
    return {};
}

StoreResult AppendToFile(const std::string& path, const std::string& bytes, const std::string& what) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return {false, Failure(what, path, std::strerror(errno))};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return {false, Failure(what, path, std::strerror(errno))};
    out.close();
    if (!out) return {false, Failure(what, path, std::strerror(errno))};
    return {};
}

}  // namespace zuduze
