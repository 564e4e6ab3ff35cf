// The connection: the socket control IPPort1, the data path, the step
// machine of Timer6 with its watchdogs, and the address discovery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "core/state.h"
#include "net/board_protocol.h"
#include "net/connection_host.h"
#include "net/ipport.h"
#include "net/recorder.h"
#include "net/telnet.h"
#include "store/boards.h"

namespace zuduze {

class Connection {
public:
    Connection(ConnectionHost& host, Globals& g, const BoardProtocol& protocol = kVideotexBoard);
    ~Connection();

    // Data path
    void DataArrival(std::string text);
    // Typed keys: echoed while connected, buffered, sent at CR or 512 characters.
    void SendBuffered(const std::string& typed);
    // Soft keys, switch requests: sent at once; false when the write failed
    // (the caller finishes and then calls ForcedDisconnect).
    bool SendAtOnce(const std::string& message, bool appendToBuffer = false);
    // The socket's error number of the last SendAtOnce (0 when it went out).
    int LastSendError() const { return lastSendError_; }
    void ForcedDisconnect();
    void Disconnect();

    // Command2 ("&Conn" / "&Disc" / "&Stop")
    void Command2Click();
    void SetCaption(const char* caption);
    const std::string& Caption() const { return caption_; }

    // Timer handlers
    void OnTimer2();
    void OnTimer3();
    void OnTimer5();
    void OnTimer6();
    void OnTimer7();

    // Closes the socket (shut-down).
    void Close();

    // The board this connection talks to.
    const BoardProtocol& Protocol() const { return *protocol_; }
    // A new protocol is taken while the line is idle; it brings its own board
    // port and address page.
    void SetProtocol(const BoardProtocol& protocol);

    // The address-page web host, HOST or HOST:PORT (the protocol's web port when omitted).
    std::string addressHost = "127.0.0.1:8080";
    // The board's port; only tests and the benchmark move it.
    int32_t boardPort;

    // How "&Conn" reaches the board. Page: the address page on addressHost,
    // then the board it names on boardPort. Board: boardHost:boardPort
    // straight, then as with the page. Service: boardHost:boardPort with the
    // service's protocol (kViewdataService). Telnet (Board and Service only):
    // the negotiation is taken out of what arrives and answered, and a 255
    // sent is doubled.
    BoardProfile profile = BoardProfile::Page;
    std::string boardHost;
    bool telnet = false;
    bool Direct() const { return profile != BoardProfile::Page; }
    bool ServiceMode() const { return protocol_->characterAtATime; }
    bool TelnetOn() const { return telnet && Direct(); }
    // From a directory entry, while idle: the route and the protocol it takes.
    void SetRoute(const BoardEntry& entry);
    // Unsent bytes past which the status line says the other side is not reading.
    static constexpr int64_t kSendBacklogWarning = 64 * 1024;

    IPPort IPPort1;
    Recorder recorder;  // what the board sends, when recording is on

    // State of the connection sequence (STprg, which the whole program reads, is in the record).
    int16_t STcon = stcon::kStart;   // step of the connection sequence (stcon::)
    int16_t localDisconnect = 0;     // 1 when the program itself closed the connection
    std::string sendBuffer;          // typed text not yet written to the socket
    std::string scanBuffer;          // received text: handshake, then the private-message scan
    int16_t waitTicks = 0;      // Timer3 countdown; Form3 leaves its answer here
    static constexpr int16_t kAnswerAbandon = 0, kAnswerRetry = 1, kAnswerAutomatic = 2;
    int16_t watchdogTicks = 0;  // Timer7 countdown
    bool connectOk = false;     // the last connected event reported status 0
    int16_t socketFailed = 0;
    int16_t silenceCount = 0;   // answer timeouts since the last one that dropped the line
    int32_t autoRetry = 0;      // 1 once "Auto&matico" was chosen
    std::string addressPageExt;
    std::string boardAddress;   // page text, then the board's address
    std::string htmlAddress;    // the address the html copy gave last
    std::string switchRemainder;  // received text for the new emulation after a switch

    // Page text kept by the address-page reader, and received text held back
    // by the handshake or a pending emulation change: more is garbage.
    static constexpr size_t kMaxPageText = 64 * 1024;
    static constexpr size_t kMaxHeldText = 64 * 1024;
    static constexpr size_t kFlushAt = 512;

    // A large block is decoded in slices: after this many milliseconds the
    // rest waits for the next turn of the event loop, so keys, timers and
    // dialogs are served during a flood. 0 yields after every slice (tests).
    int decodeBudgetMs = 8;
    // Bytes per slice; it follows the decoding speed. Tests may fix it.
    size_t sliceBytes = 4096;
    bool adaptSlices = true;
    // True while received text waits for a later turn of the event loop.
    bool DecoderQueued() const { return !decoderQueue_.empty(); }

private:
    int lastSendError_ = 0;
    // Every write to the board: doubled 255s under telnet, and a word on the
    // status line when the other side stops reading.
    int Write(const std::string& bytes);
    // What arrives under telnet: the negotiation answered, the page bytes kept.
    void StripTelnet(std::string& text);
    Telnet telnet_;
    bool backlogShown_ = false;
    // connection.cpp
    void OnConnected(int16_t status, const std::string& description);
    void OnDisconnected();
    bool Tracing() const { return host_.Tracing(); }
    void Trace(const std::string& line) { host_.Trace(line); }
    // data_path.cpp
    void Arrived(std::string text);  // a received block with telnet already taken out
    bool Handshake(std::string& text);
    bool PendingSwitch(std::string& text);
    // A message of our own on the bottom row.
    void WriteBottomRow(const std::string& message);
    // What goes to the decoder, in order: received text (scanned by the
    // notification step first), local text (echo, status rows), and the
    // layout change of an emulation switch.
    struct DecoderPiece {
        enum Kind { Received, Local, Switch } kind;
        std::string text;
    };
    void QueueReceived(std::string text);
    void ToDecoder(const std::string& text);
    void FeedDecoder(bool withBudget);
    void FinishDecoderQueue();
    void DropDecoderQueue();
    void AdaptSlice(size_t bytes, int64_t ns);
    // steps.cpp: one function per step; each is true when the tick ends.
    bool RunStep();
    void StepError(int err);
    bool ClosedWhenIdle();
    bool StepResume();
    bool StepFailed();
    bool StepStart();
    bool Step2WebHostConnected();
    bool Step6BoardConnected();
    bool Step7FirstScreen();
    // address_page.cpp
    bool Step1LookUpWebHost();
    bool Step3RequestPage();
    bool Step4JudgePage();
    bool Step5ConnectBoard();
    bool Step1LookUpBoard();
    void AddressPageReader(const std::string& text);

    ConnectionHost& host_;
    Globals& g_;
    const BoardProtocol* protocol_;
    std::string caption_ = "&Conn";
    bool inTick_ = false;
    std::string earlyBoardText_;  // board text that came before step 6 ran
    std::deque<DecoderPiece> decoderQueue_;
    size_t piecePos_ = 0;         // bytes of the front piece already written
    bool feedQueued_ = false;     // the rest follows from the event loop
};

// HOST or HOST:PORT; port 80 when omitted, 0 (the connect fails) when unreadable.
void SplitAddressHost(const std::string& setting, std::string* host, int32_t* port,
                      int32_t defaultPort = kVideotexBoard.webPort);

}  // namespace zuduze
