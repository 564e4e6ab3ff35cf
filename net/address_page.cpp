// Finding the board: the web host lookup and connect, the address-page request
// and reader, judging the page (html, then txt), the reverse lookup and the board connect.
#include <algorithm>

#include "net/address_text.h"
#include "net/connection.h"
#include "screen/screen_config.h"
#include "core/old_runtime.h"

namespace zuduze {

namespace {

// A failed lookup leaves an address whose first character is no digit 1-9.
bool LookupFailed(const std::string& address) { return DigitValue(address.empty() ? '\0' : address[0]) == 0; }

}  // namespace

void SplitAddressHost(const std::string& setting, std::string* host, int32_t* port, int32_t defaultPort) {
    const size_t colon = setting.rfind(':');
    *host = setting.substr(0, colon);
    *port = defaultPort;
    if (colon == std::string::npos) return;
    const std::string digits = setting.substr(colon + 1);
    long value = 0;
    const bool ok = !digits.empty() && digits.size() <= 5 &&
                    std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) value = std::stol(digits);
    *port = ok && value >= 1 && value <= 65535 ? static_cast<int32_t>(value) : 0;
}

bool Connection::Step1LookUpWebHost() {
    if (Direct()) return Step1LookUpBoard();
    Globals& g = g_;
    localDisconnect = 0;
    g.STprg = stprg::kLookup;
    IPPort1.SetConnected(false);
    host_.SetTopBarEnabled(false);
    std::string host;
    int32_t port = protocol_->webPort;
    SplitAddressHost(addressHost, &host, &port, protocol_->webPort);
    IPPort1.SetHostName(host);  // blocks until the lookup ends
    host_.SetTopBarEnabled(true);
    // Abandoned during the lookup: the caption already reads "&Conn" again.
    if (g.STprg == stprg::kIdle) return true;
    SetCaption("&Stop");
    if (Tracing()) Trace("T6 DNS reply " + IPPort1.HostAddress());
    if (LookupFailed(IPPort1.HostAddress())) {
        waitTicks = 0;
        STcon = stcon::kWebHostConnected;
        return false;
    }
    IPPort1.SetRemotePort(port);
    IPPort1.SetConnected(true);
    STcon = stcon::kWebHostConnected;
    watchdogTicks = 5;
    host_.WatchdogTimer().SetEnabled(true);
    waitTicks = 9;
    host_.WaitTimer().SetEnabled(true);
    return true;
}

bool Connection::Step3RequestPage() {
    Globals& g = g_;
    g.STprg = stprg::kReadingPage;
    boardAddress.clear();
    waitTicks = 9;
    host_.WaitTimer().SetEnabled(true);
    STcon = stcon::kJudgePage;
    if (Tracing()) Trace("T6 GET ip " + addressPageExt);
    const int err = IPPort1.SetDataToSend(std::string(protocol_->requestPath) + addressPageExt +
                                          std::string(protocol_->requestEnd));
    if (err != 0) {
        StepError(err);
        // No page can come on a broken line: judge it now.
        host_.StepTimer().SetEnabled(true);
    }
    watchdogTicks = 5;
    host_.WatchdogTimer().SetEnabled(true);
    return true;
}

bool Connection::Step4JudgePage() {
    Globals& g = g_;
    IPPort1.SetConnected(false);
    if (g.STprg == stprg::kIdle) return true;
    if (Tracing()) Trace("T6  IP [" + boardAddress + "]");
    switch (JudgeAddressPage(boardAddress, addressPageExt == protocol_->firstExtension, htmlAddress)) {
        case PageVerdict::HtmlAddress:
            htmlAddress = boardAddress;
            STcon = stcon::kConnectBoard;
            break;
        case PageVerdict::TryTxt:
            addressPageExt = protocol_->fallbackExtension;
            STcon = stcon::kLookUpWebHost;
            break;
        case PageVerdict::TxtAddress:
            STcon = stcon::kConnectBoard;
            break;
        case PageVerdict::NoAddress:
            STcon = stcon::kFailed;
            addressPageExt = protocol_->firstExtension;
            break;
    }
    return false;
}

bool Connection::Step5ConnectBoard() {
    Globals& g = g_;
    g.STprg = stprg::kLookup;
    IPPort1.SetConnected(false);
    host_.SetTopBarEnabled(false);
    if (Tracing()) Trace("T6  RNS");
    // Only a literal dotted address is used; a name read off the page is never resolved.
    IPPort1.SetHostAddress(boardAddress);  // blocks until the reverse lookup ends
    if (Tracing()) Trace("T6  RNS reply [" + IPPort1.HostName() + "]");
    host_.SetTopBarEnabled(true);
    if (g.STprg == stprg::kIdle) return true;
    SetCaption("&Stop");
    g.STprg = stprg::kConnecting;
    IPPort1.SetRemotePort(boardPort);
    socketFailed = 0;
    earlyBoardText_.clear();
    backlogShown_ = false;
    recorder.EndSession();  // a new connection gets its own header
    // The web host's connect must not count for the board's.
    connectOk = false;
    IPPort1.SetConnected(true);
    if (Tracing()) Trace("T6  chiamata a [" + boardAddress + "]");
    waitTicks = 9;
    host_.WaitTimer().SetEnabled(true);
    watchdogTicks = 5;
    host_.WatchdogTimer().SetEnabled(true);
    STcon = stcon::kBoardConnected;
    return true;
}

// A board reached straight: its name looked up as the web host's is (the
// lookup state shows, a close asks first), then the board's connect.
bool Connection::Step1LookUpBoard() {
    Globals& g = g_;
    localDisconnect = 0;
    g.STprg = stprg::kLookup;
    IPPort1.SetConnected(false);
    host_.SetTopBarEnabled(false);
    IPPort1.SetHostName(boardHost);  // blocks until the lookup ends
    host_.SetTopBarEnabled(true);
    if (g.STprg == stprg::kIdle) return true;
    SetCaption("&Stop");
    if (Tracing()) Trace("T6 DNS reply " + IPPort1.HostAddress());
    if (LookupFailed(IPPort1.HostAddress())) {
        STcon = stcon::kFailed;
        return false;
    }
    g.STprg = stprg::kConnecting;
    IPPort1.SetRemotePort(boardPort);
    socketFailed = 0;
    earlyBoardText_.clear();
    telnet_.Reset();
    backlogShown_ = false;
    recorder.EndSession();
    connectOk = false;
    IPPort1.SetConnected(true);
    if (Tracing()) Trace("T6  chiamata a [" + boardHost + "]");
    waitTicks = 9;
    host_.WaitTimer().SetEnabled(true);
    watchdogTicks = 5;
    host_.WatchdogTimer().SetEnabled(true);
    STcon = stcon::kBoardConnected;
    return true;
}

void Connection::AddressPageReader(const std::string& text) {
    Globals& g = g_;
    // An address page is a few bytes; past the cap the text is not one, and
    // it is judged at once instead of growing until the watchdog.
    const std::size_t from = PageMarkerSearchFrom(boardAddress.size(), protocol_->pageEndMarker);
    const bool overflow = AppendPageText(boardAddress, text, kMaxPageText);
    if (Tracing()) Trace("datain IP [" + boardAddress + "]");
    if (CutAtPageMarker(boardAddress, from, protocol_->pageEndMarker) || overflow) {
        g.STprg = stprg::kConnecting;
        host_.StepTimer().SetEnabled(true);
    }
    scanBuffer.clear();
    switchRemainder.clear();
}

}  // namespace zuduze
