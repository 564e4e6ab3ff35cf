// Building and appending memo capture records.
#include "store/memo.h"

#include <cstdio>
#include <ctime>

namespace zuduze {

MemoTime LocalMemoTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string MemoHeader(const MemoTime& t) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "--== %02d-%02d-%04d %02d:%02d:%02d ==--", t.month, t.day, t.year, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string MemoRecord(const std::string& pageText, Emulation emulation, const MemoTime& now) {
    const std::size_t width = static_cast<std::size_t>(Traits(emulation).columns);
    std::string record = "\r" + MemoHeader(now) + "\r";
    // Slices 0 .. length / width: a full page ends with one empty slice.
    for (std::size_t i = 0; i <= pageText.size() / width; ++i) {
        std::string line = pageText.substr(i * width, width);
        line.erase(line.find_last_not_of(' ') + 1);
        record += line;
        record += '\r';
    }
    record += "\r\n";
    return record;
}

MemoResult CaptureMemo(const std::string& memoPath, const std::string& pageText, Emulation emulation,
                       const MemoClock& clock) {
    const MemoTime now = clock ? clock() : LocalMemoTime();
    const StoreResult r = AppendToFile(memoPath, MemoRecord(pageText, emulation, now), "del memo");
    if (!r.ok) return {false, kMemoFailedStatus, r.message};
    return {true, kMemoStoredStatus, {}};
}

}  // namespace zuduze
