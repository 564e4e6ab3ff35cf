// The upload's paced blocks: a text goes to the board as lines of 40 or 80
// positions, fourteen lines a block closed by "_" CR, and the sender waits in
// the event loop for the board's answer after each block. The send-text window
// and a long paste share it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zuduze {

class DialogHost;

class TextBlocks {
public:
    TextBlocks(DialogHost& main, int16_t lineWidth);

    // Sends text through the blocks; with final set, the incomplete last block
    // closed by a CR alone, and waits for its answer too.
    void SendBlock(int16_t final, const std::string& text);

    int16_t LineWidth() const { return lineWidth_; }
    int16_t BlockSize() const { return blockSize_; }
    int64_t BytesProcessed() const { return bytesProcessed_; }

    // Writes one message to the board; 0, or the socket's error number.
    std::function<int(const std::string&)> send;
    std::function<void()> forcedDisconnect;
    // After each answered block (the progress bar).
    std::function<void()> onAnswered;

private:
    void Echo();
    void WaitForBoard();

    DialogHost& main_;
    int16_t lineWidth_ = 40;
    int16_t blockSize_ = 560;
    int16_t blockPosition_ = 0;
    int64_t bytesProcessed_ = 0;
    std::string pendingBlock_;
    std::string pendingEcho_;
};

}  // namespace zuduze
