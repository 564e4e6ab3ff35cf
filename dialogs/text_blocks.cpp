// The upload's paced blocks of fourteen lines, each waiting for the board's answer.
#include "dialogs/text_blocks.h"

#include <QCoreApplication>

#include "core/old_runtime.h"
#include "core/state.h"
#include "core/timer.h"
#include "dialogs/dialog_host.h"
#include "screen/decoder.h"

namespace zuduze {

TextBlocks::TextBlocks(DialogHost& main, int16_t lineWidth)
    : main_(main), lineWidth_(lineWidth), blockSize_(static_cast<int16_t>(14 * lineWidth)) {}

void TextBlocks::Echo() {
    if (pendingEcho_.empty()) return;
    int16_t mode = decoder_mode::kDraw;
    std::string text;
    text.swap(pendingEcho_);
    main_.DecoderWrite(mode, text);
}

void TextBlocks::WaitForBoard() {
    Globals& g = main_.G();
    while (g.STprg == stprg::kOpen && g.sendTextStop >= 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TextBlocks::SendBlock(int16_t final, const std::string& text) {
    Globals& g = main_.G();
    const int W = lineWidth_;
    auto traceFailure = [&](int err) {
        if (g.debugMode > 0) main_.DebugTrace("Sendtext: err " + Str(err));
    };
    g.sendTextStop = 0;
    for (const char c : text) {
        if (g.sendTextStop == -1) return;
        ++bytesProcessed_;
        ++blockPosition_;
        const auto code = static_cast<unsigned char>(c);
        if (code == 13) {
            // Blanks fill the rest of the line instead of the carriage return.
            const int p = blockPosition_;
            const int n = (p + W - 1) / W * W - p;
            blockPosition_ = static_cast<int16_t>(blockPosition_ + n);
            pendingBlock_.append(static_cast<std::size_t>(n), ' ');
            pendingEcho_ += "\r\n";
        } else if (code == 27) {
            --blockPosition_;  // sent, but takes no position
            pendingBlock_ += c;
            pendingEcho_ += c;
        } else if (code < 32) {
            --blockPosition_;  // dropped
        } else {
            pendingBlock_ += c;
            pendingEcho_ += c;
        }
        if (pendingEcho_.size() > static_cast<std::size_t>(W)) Echo();
        if (blockPosition_ == blockSize_) {
            Echo();
            main_.AnswerTimer().SetEnabled(true);
            const int err = send(pendingBlock_ + "_\r");
            g.sendTextStop = 1;
            blockPosition_ = 0;
            pendingBlock_.clear();
            if (err != 0) {
                traceFailure(err);
                g.sendTextStop = -1;
                forcedDisconnect();
                return;
            }
            WaitForBoard();
            if (g.STprg != stprg::kOpen || g.sendTextStop == -1) return;
            if (onAnswered) onAnswered();
        }
    }
    if (final != 0) {
        main_.AnswerTimer().SetEnabled(true);
        const int err = send(pendingBlock_ + "\r");
        bytesProcessed_ = 0;
        blockPosition_ = 0;
        pendingBlock_.clear();
        if (err != 0) {
            traceFailure(err);
            g.sendTextStop = 0;
            forcedDisconnect();
        }
        Echo();
        // After a failed write there is no answer to wait for.
        if (err != 0) return;
        g.sendTextStop = 1;
        WaitForBoard();
    }
}

}  // namespace zuduze
