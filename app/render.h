// Rendering one frame of a capture, byte file, .tti file or edit.tf link to
// a PNG without a window, for scripts and documentation; and the Prestel
// page of a frame as the teletext formats hold it.
#pragma once

#include <QImage>
#include <string>

#include "store/teletext_page.h"

namespace zuduze {

class Cept;

struct RenderRequest {
    std::string file;     // capture, plain byte file, .tti, file of links, or a link
    int frame = 1;        // from 1
    float size = 12;      // points
    bool vt100 = false;
    bool reveal = false;
    std::string fontDir;  // where TAV_CEPT.TTF lies when the face is not installed
    std::string configPath;  // the user's configuration, for its screen colours ("" none)
    int background = -1;     // 0 black, 7 grey; -1 from the configuration, else black
    bool doubleHeight = false;  // double-height rows drawn over two rows
};

struct RenderResult {
    int status = 0;       // 0 done, 1 a file could not be read or written, 2 bad input
    std::string message;  // one line for stderr when status is not 0
    QImage image;
    bool prestel = false; // the frame is a Prestel page: page holds it
    PageCells page;
};

// The frame drawn as the window draws it: the same face, cell and decoders,
// in the screen colours of the configuration (or the request's background).
RenderResult RenderFrame(const RenderRequest& request);
// RenderFrame, then the PNG written to png.
RenderResult RenderFrameToPng(const RenderRequest& request, const std::string& png);

struct ExportResult {
    int status = 0;        // as RenderResult's
    std::string message;
    std::string link;      // the edit.tf link, when asked for
};
// --tti OUT and --link for a rendered frame: only a Prestel page goes.
ExportResult ExportRenderedPage(const RenderResult& rendered, const std::string& file, int frame,
                                const std::string& tti, bool link);

// The decoder's page as teletext cells: an attribute cell as its code, a cell
// never written as a space.
PageCells PageOfCept(const Cept& cept);

}  // namespace zuduze
