// Drivers for the texts read before the board's screen: the address page and
// the first-screen handshake, fed in blocks as the socket would deliver them;
// and the telnet layer beside a plain reference stripper.
#include <algorithm>
#include <array>
#include <vector>

#include "fuzz/drivers.h"
#include "net/address_text.h"
#include "net/telnet.h"

namespace zuduze::fuzz {

namespace {

// Cuts the rest of the input into blocks: each starts with its length byte.
std::vector<std::string> Blocks(const uint8_t* data, size_t size) {
    std::vector<std::string> blocks;
    for (size_t i = 0; i < size;) {
        const size_t want = data[i++];
        const size_t n = std::min(want, size - i);
        blocks.emplace_back(reinterpret_cast<const char*>(data + i), n);
        i += n;
    }
    return blocks;
}

}  // namespace

// First byte: the page cap (small, so that it is reached) and which copy was
// asked for; then blocks. The kept page must be what a single read of all
// the bytes, up to the cap, and a single cut at the marker give.
std::string RunAddressPage(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const size_t limit = 1 + data[0] % 128 * 4;
    const bool html = data[0] & 0x80;
    std::string page, all;
    bool done = false;
    for (const std::string& block : Blocks(data + 1, size - 1)) {
        all += block;
        const size_t from = PageMarkerSearchFrom(page.size());
        const bool overflow = AppendPageText(page, block, limit);
        if (page.size() > limit) return "page text past its cap";
        const bool marker = CutAtPageMarker(page, from);
        if (overflow || marker) {
            done = true;
            break;
        }
    }
    std::string whole = all.substr(0, limit);
    const size_t p = whole.find("*EOF*");
    if (p != std::string::npos) {
        if (!done) return "marker not seen";
        if (p >= 1) whole.resize(p - 1);
    }
    if (p == std::string::npos && all.size() <= limit && done) return "page ended without marker or overflow";
    if (done && page != whole) return "page differs from a single read";
    if (!done && page != all) return "page lost bytes";
    const std::string htmlAddress(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
    const PageVerdict v = JudgeAddressPage(page, html, htmlAddress);
    if (html != (v == PageVerdict::HtmlAddress || v == PageVerdict::TryTxt)) return "verdict for the other copy";
    if (v == PageVerdict::TxtAddress && page == htmlAddress) return "txt copy repeats the html address";
    return {};
}

// First byte: emulation (bit 0) and the held-text cap; then blocks. The
// screen must start with its FF CR (CEPT) or at the last DC4 before the
// clear (VT100), and never lose a byte of the stream after that start.
std::string RunHandshake(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const int emulation = data[0] & 1;
    const size_t limit = 4 + (data[0] >> 1) * 4;
    std::string scan, stream;
    for (const std::string& block : Blocks(data + 1, size - 1)) {
        std::string text = block;
        stream += block;
        const HandshakeStep step = ScanHandshake(scan, text, EmulationFromStored(emulation), limit);
        if (step == HandshakeStep::Waiting) {
            if (scan.size() > limit) return "held text past its cap";
            if (stream.size() - scan.size() > stream.size() ||
                stream.compare(stream.size() - scan.size(), scan.size(), scan) != 0)
                return "held text is not the newest of the stream";
            continue;
        }
        if (!scan.empty()) return "held text kept after the handshake";
        if (step == HandshakeStep::AskSwitch) {
            if (emulation == 0) return "switch asked in CEPT";
            stream.clear();
            continue;
        }
        if (text.size() > stream.size() || stream.compare(stream.size() - text.size(), text.size(), text) != 0)
            return "screen text is not the end of the stream";
        const bool ceptStart = text.find("\f\r") != std::string::npos;
        if (emulation == 0 && ceptStart) {
            if (block.find("\f\r") == std::string::npos && text.compare(0, 2, "\f\r") != 0)
                return "CEPT screen split from its FF CR";
        } else if (text.find("\x1b[2J") == std::string::npos) {
            return "screen without its start";
        }
        return {};
    }
    return {};
}


namespace {

// The reference: the stream read whole, the plainest way. IAC IAC is a 255,
// IAC and a verb take the option byte too, IAC SB runs to IAC SE (pairs
// after an IAC inside it are skipped as pairs), any other IAC x is dropped.
struct Stripped {
    std::string data;
    size_t requests = 0;  // verbs received
    bool open = false;    // the stream ended inside a sequence
};

Stripped ReferenceStrip(const std::string& s) {
    Stripped out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c != telnet::IAC) {
            out.data += s[i++];
            continue;
        }
        if (i + 1 >= s.size()) return out.open = true, out;
        const auto x = static_cast<unsigned char>(s[i + 1]);
        if (x == telnet::IAC) {
            out.data += s[i + 1];
            i += 2;
        } else if (x >= telnet::WILL) {
            if (i + 2 >= s.size()) return out.open = true, out;
            ++out.requests;
            i += 3;
        } else if (x == telnet::SB) {
            size_t j = i + 2;
            for (;;) {
                const size_t iac = s.find(static_cast<char>(telnet::IAC), j);
                if (iac == std::string::npos || iac + 1 >= s.size()) return out.open = true, out;
                if (static_cast<unsigned char>(s[iac + 1]) == telnet::SE) {
                    i = iac + 2;
                    break;
                }
                j = iac + 2;
            }
        } else {
            i += 2;
        }
    }
    return out;
}

}  // namespace

// The stream in blocks as the socket would cut it. The page bytes must be
// what the reference leaves; every answer IAC, a verb and an option, a yes
// only to the two accepted options, never more answers than requests, and a
// refusal said at most once per option and direction.
std::string RunTelnet(const uint8_t* data, size_t size) {
    Telnet t;
    std::string page, answers, all;
    for (const std::string& block : Blocks(data, size)) {
        all += block;
        t.Receive(block, page, answers);
    }
    const Stripped ref = ReferenceStrip(all);
    if (page != ref.data) return "page bytes differ from the reference";
    if (answers.size() % 3 != 0) return "an answer is not three bytes";
    if (answers.size() / 3 > ref.requests) return "more answers than requests";
    std::array<int, 256> wont{}, dont{};
    for (size_t i = 0; i < answers.size(); i += 3) {
        const auto iac = static_cast<unsigned char>(answers[i]);
        const auto verb = static_cast<unsigned char>(answers[i + 1]);
        const auto option = static_cast<unsigned char>(answers[i + 2]);
        if (iac != telnet::IAC || verb < telnet::WILL) return "an answer is no negotiation";
        const bool accepted = option == telnet::BINARY || option == telnet::SGA;
        if ((verb == telnet::WILL || verb == telnet::DO) && !accepted) return "a refused option was taken";
        if (!accepted && verb == telnet::WONT && ++wont[option] > 1) return "a refusal said twice";
        if (!accepted && verb == telnet::DONT && ++dont[option] > 1) return "a refusal said twice";
    }
    return {};
}

}  // namespace zuduze::fuzz
