// Reading the decoders' page models into text.
#include "app/page_text.h"

#include "core/state.h"
#include "screen/decoder.h"
#include "screen/font_chars.h"
#include "screen/gdi.h"

namespace zuduze {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Last column of a span worth copying: trailing blanks go.
int TrimmedLast(const PageGrid& page, const CellSpan& s) {
    int last = s.last;
    while (last >= s.first && page.At(last, s.row).ch == U' ') --last;
    return last;
}

QString Hex(int index) {
    const QRgb c = PaletteRgb(index);
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

}  // namespace

PageGrid ReadPage(const Decoder& d, const Globals& g) {
    PageGrid p;
    p.columns = d.Columns();
    p.rows = d.Rows();
    p.background = static_cast<int8_t>(g.backgroundIndex);
    p.foreground = static_cast<int8_t>(g.foregroundIndex);
    p.cells.resize(static_cast<size_t>(p.columns) * p.rows);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c) {
            const Decoder::ShownCell shown = d.Shown(c, r);
            PageCell& out = p.At(c, r);
            out.ch = FontCodeUnicode(shown.code);
            out.fg = shown.fg;
            out.bg = shown.bg;
            out.underline = shown.underline;
        }
    return p;
}

std::string PlainText(const PageGrid& page, const std::vector<CellSpan>& spans) {
    std::string out;
    for (const CellSpan& s : spans) {
        const int last = TrimmedLast(page, s);
        for (int c = s.first; c <= last; ++c) AppendUtf8(out, page.At(c, s.row).ch);
        if (s.lineEnd) out += '\n';
    }
    return out;
}

QString HtmlText(const PageGrid& page, const std::vector<CellSpan>& spans) {
    // The page background behind the whole block; runs set their own colours.
    const int pageBg = page.background;
    QString out = QStringLiteral("<pre style=\"font-family: monospace; background-color: %1; color: %2;\">")
                      .arg(Hex(pageBg), Hex(page.foreground));
    for (const CellSpan& s : spans) {
        // Blanks at the end of a row stay when they carry a colour of their own.
        int last = s.last;
        while (last >= s.first && page.At(last, s.row).ch == U' ' && page.At(last, s.row).bg == pageBg) --last;
        int c = s.first;
        while (c <= last) {
            const PageCell& first = page.At(c, s.row);
            QString run;
            for (; c <= last; ++c) {
                const PageCell& cell = page.At(c, s.row);
                if (cell.fg != first.fg || cell.bg != first.bg || cell.underline != first.underline) break;
                const char32_t ch = cell.ch;
                if (ch == U'<')
                    run += QStringLiteral("&lt;");
                else if (ch == U'>')
                    run += QStringLiteral("&gt;");
                else if (ch == U'&')
                    run += QStringLiteral("&amp;");
                else
                    run += QString::fromUcs4(&ch, 1);
            }
            out += QStringLiteral("<span style=\"color: %1; background-color: %2;%3\">%4</span>")
                       .arg(Hex(first.fg), Hex(first.bg),
                            first.underline ? QStringLiteral(" text-decoration: underline;") : QString(), run);
        }
        if (s.lineEnd) out += QLatin1Char('\n');
    }
    out += QStringLiteral("</pre>");
    return out;
}

QString PageString(const PageGrid& page) {
    return QString::fromUtf8(PlainText(page, Selection::WholePage(page.columns, page.rows)));
}

}  // namespace zuduze
