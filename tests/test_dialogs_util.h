// Shared checks of the dialog tests: control positions in twips, focus order, files.
#pragma once

#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "screen/twips.h"

namespace zuduze::test {

struct Placed {
    const QWidget* widget;
    int left, top, width, height;
    const char* name;
};

inline void ExpectPlaced(std::initializer_list<Placed> controls) {
    for (const Placed& p : controls) {
        const QRect want(twips::ToPxX(p.left), twips::ToPxY(p.top), twips::ToPxX(p.width), twips::ToPxY(p.height));
        EXPECT_EQ(p.widget->geometry(), want) << p.name;
    }
}

// The keyboard focus chain restricted to the given widgets, from the first.
inline void ExpectFocusOrder(const std::vector<QWidget*>& order) {
    std::vector<QWidget*> seen{order.front()};
    QWidget* w = order.front()->nextInFocusChain();
    for (int guard = 0; guard < 1000 && w != order.front() && seen.size() < order.size(); ++guard) {
        if (std::find(order.begin(), order.end(), w) != order.end()) seen.push_back(w);
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(seen, order);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zuduze::test
