// The terminal face at a size and the cell it gives: the width and height of
// "M" in whole pixels. The window and the off-screen renderer share it, so a
// page rendered to a file matches the window's pixels.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace zuduze {

QFont TerminalFont(const QString& face, float points);
QSize CellOfM(const QFont& font);

}  // namespace zuduze
