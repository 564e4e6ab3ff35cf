// Memo capture: appends the screen page, under a date and time header, to the
// memo file as one record of CR-separated lines ended by CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/emulation.h"
#include "store/store_io.h"

namespace zuduze {

inline constexpr const char* kMemoStoredStatus = "Pagina memorizzata";
inline constexpr const char* kMemoFailedStatus = "Errore: pagina non memorizzata";

// Local calendar date and 24-hour time.
struct MemoTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

using MemoClock = std::function<MemoTime()>;

// The system's local time.
MemoTime LocalMemoTime();

// "--== MM-DD-YYYY HH:MM:SS ==--"
std::string MemoHeader(const MemoTime& t);

// The bytes one capture appends: CR, header, CR, the page cut into lines of
// 40 (CEPT) or 80 (VT100) characters without trailing spaces, each followed
// by CR (the page of 24 rows gives an empty 25th line), then CR LF.
std::string MemoRecord(const std::string& pageText, Emulation emulation, const MemoTime& now);

// Appends the record of pageText (the active decoder's page in mode 8) to the
// memo file. message is the status text to show: "Pagina memorizzata" when
// ok, otherwise a failure text (the system's reason is in detail).
struct MemoResult {
    bool ok = true;
    std::string message;
    std::string detail;
};
MemoResult CaptureMemo(const std::string& memoPath, const std::string& pageText, Emulation emulation,
                       const MemoClock& clock = LocalMemoTime);

}  // namespace zuduze
