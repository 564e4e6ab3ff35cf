// Outcome of store operations and the two ways the store writes a file:
// replacing the whole content, appending.
#pragma once

#include <string>

namespace zuduze {

// ok, or a plain UTF-8 message naming the file and the system's reason.
struct StoreResult {
    bool ok = true;
    std::string message;
};

// Replaces the file's content through a temporary file, so a failed write
// leaves the old content in place. what names the file in the message.
StoreResult ReplaceFileContent(const std::string& path, const std::string& bytes, const std::string& what);

// Appends bytes at the end of the file, creating it when absent.
StoreResult AppendToFile(const std::string& path, const std::string& bytes, const std::string& what);

}  // namespace zuduze
