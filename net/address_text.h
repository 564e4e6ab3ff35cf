// The texts the connection reads before the board's screen: the address page
// (kept, cut at its end marker, judged) and the first-screen handshake. Free of
// the socket and the timers, so that any received bytes can be tried on them alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/board_protocol.h"

namespace zuduze {

// Appends a received block to the page text, which never grows past limit
// bytes; true when some of the block did not fit.
bool AppendPageText(std::string& page, const std::string& block, std::size_t limit);

// True when the page holds its end marker; the marker, the one character
// before it and everything after it are dropped then. The search starts at
// from: a reader that looked before passes where the new bytes could first
// complete a marker, so a page that trickles in is not searched again whole.
bool CutAtPageMarker(std::string& page, std::size_t from = 0,
                     std::string_view marker = kVideotexBoard.pageEndMarker);

// Where a marker could first end up when bytes are appended to a page of
// this many bytes that held none.
std::size_t PageMarkerSearchFrom(std::size_t sizeBefore, std::string_view marker = kVideotexBoard.pageEndMarker);

// What a finished page means, given which copy was asked for (html first,
// then txt) and the address the html copy gave last.
enum class PageVerdict {
    HtmlAddress,  // the html copy holds an address: remember it and connect
    TryTxt,       // the html copy holds none: ask for the txt copy
    TxtAddress,   // the txt copy holds a new address: connect
    NoAddress,    // neither copy helps: give up and start again from html
};
PageVerdict JudgeAddressPage(const std::string& page, bool htmlCopy, const std::string& htmlAddress);

// The first-screen handshake over the text held so far (scan) and a newly
// received block (text). Screen: the first screen starts in text, which now
// holds it from its start; scan is empty. AskSwitch: a CEPT start came while
// the VT100 emulation is wanted, so the board is asked to switch; scan is
// empty. Waiting: nothing yet; scan keeps at most limit bytes of the newest text.
enum class HandshakeStep { Waiting, Screen, AskSwitch };
HandshakeStep ScanHandshake(std::string& scan, std::string& text, Emulation emulation, std::size_t limit,
                            const BoardProtocol& protocol = kVideotexBoard);

}  // namespace zuduze
