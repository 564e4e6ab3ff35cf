// Rendering one frame of a capture or byte file to a PNG without a window,
// for scripts and documentation.
#pragma once

#include <QImage>
#include <string>

namespace zuduze {

struct RenderRequest {
    std::string file;     // capture or plain byte file
    int frame = 1;        // from 1
    float size = 12;      // points
    bool vt100 = false;
    bool reveal = false;
    std::string fontDir;  // where TAV_CEPT.TTF lies when the face is not installed
    bool doubleHeight = false;  // double-height rows drawn over two rows
};

struct RenderResult {
    int status = 0;       // 0 done, 1 a file could not be read or written, 2 bad input
    std::string message;  // one line for stderr when status is not 0
    QImage image;
};

// The frame drawn as the window draws it: the same face, cell and decoders,
// in the colours of a fresh configuration (grey background, normal intensity).
RenderResult RenderFrame(const RenderRequest& request);
// RenderFrame, then the PNG written to png.
RenderResult RenderFrameToPng(const RenderRequest& request, const std::string& png);

}  // namespace zuduze
