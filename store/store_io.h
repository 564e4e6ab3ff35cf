// Outcome of store operations, the safe read of a data file, and the two ways
// the store writes one: replacing the whole content, appending. Only regular
// files are ever opened; a pipe, a directory or a device keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuduze {

// ok, or a plain UTF-8 message naming the file and the system's reason.
struct StoreResult {
    bool ok = true;
    std::string message;
};

// What a data file path holds; symbolic links are followed.
enum class StoreFileType { Missing, Regular, NotRegular, Unknown };

// Unknown when the system cannot tell (e.g. a directory on the way without
// access); reason then holds the system's text, or names the kind for NotRegular.
StoreFileType TypeOfStoreFile(const std::string& path, std::string* reason = nullptr);

// The first bytes of a data file, read without ever blocking.
struct StoreRead {
    StoreResult result;
    bool missing = false;    // nothing at the path; result is ok
    std::uintmax_t size = 0; // the file's whole length
    std::string bytes;       // at most the limit asked for
};

// Reads up to limit bytes. Not ok, with a message naming the file, for
// anything but a readable regular file. what names the file ("del memo").
StoreRead ReadStoreFile(const std::string& path, std::size_t limit, const std::string& what);

// Who may read a file the store creates; an existing file keeps its mode.
enum class NewFileMode { UserOnly, Umask };

// Replaces the file's content through a temporary file, so a failed write
// leaves the old content in place. what names the file in the message.
StoreResult ReplaceFileContent(const std::string& path, const std::string& bytes, const std::string& what,
                               NewFileMode mode = NewFileMode::UserOnly);

// Appends bytes at the end of the file, creating it when absent.
StoreResult AppendToFile(const std::string& path, const std::string& bytes, const std::string& what);

}  // namespace zuduze
