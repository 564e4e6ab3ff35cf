// The address page and first-screen handshake as plain text operations.
#include "net/address_text.h"

#include <algorithm>

#include "core/old_runtime.h"

namespace zuduze {

namespace {


// Held-back text that never reaches its marker keeps only its newest part.
void KeepTail(std::string& s, std::size_t limit) {
    if (s.size() > limit) s.erase(0, s.size() - limit);
}

}  // namespace

bool AppendPageText(std::string& page, const std::string& block, std::size_t limit) {
    const std::size_t room = limit - std::min(limit, page.size());
    page.append(block, 0, std::min(room, block.size()));
    return block.size() > room;
}

bool CutAtPageMarker(std::string& page, std::size_t from, std::string_view marker) {
    const std::size_t p = page.find(marker, from);
    if (p == std::string::npos) return false;
    if (p >= 1) page.resize(p - 1);
    return true;
}

std::size_t PageMarkerSearchFrom(std::size_t sizeBefore, std::string_view marker) {
    return sizeBefore >= marker.size() ? sizeBefore - (marker.size() - 1) : 0;
}

PageVerdict JudgeAddressPage(const std::string& page, bool htmlCopy, const std::string& htmlAddress) {
    const bool valid = Val(page) != 0;
    if (htmlCopy) return valid ? PageVerdict::HtmlAddress : PageVerdict::TryTxt;
    return valid && page != htmlAddress ? PageVerdict::TxtAddress : PageVerdict::NoAddress;
}

HandshakeStep ScanHandshake(std::string& scan, std::string& text, Emulation emulation, std::size_t limit,
                            const BoardProtocol& protocol) {
    const std::size_t before = scan.size();
    scan += text;
    const std::size_t ffcr = scan.find(protocol.greetingMarker);
    if (ffcr != std::string::npos) {
        if (emulation != protocol.greetingEmulation) {
            scan.clear();
            return HandshakeStep::AskSwitch;
        }
        // FF and CR in different blocks: the screen still starts with its FF.
        if (ffcr < before) text = scan.substr(ffcr);
        scan.clear();
        return HandshakeStep::Screen;
    }
    const std::size_t p = scan.find(Traits(Other(protocol.greetingEmulation)).clear);
    if (p == std::string::npos) {
        KeepTail(scan, limit);
        return HandshakeStep::Waiting;
    }
    const std::size_t d = p == 0 ? std::string::npos : scan.rfind(protocol.sharedLead, p - 1);
    text = d == std::string::npos ? std::move(scan) : scan.substr(d);
    scan.clear();
    return HandshakeStep::Screen;
}

}  // namespace zuduze
