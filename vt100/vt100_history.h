// VT100 scrollback: the lines that left the top of the screen, newest last,
// up to a fixed number (older ones are dropped), and how far back the window
// shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuduze {

class VtHistory {
public:
    static constexpr int kColumns = 80;
    static constexpr int kDefaultLines = 1000;

    explicit VtHistory(int capacity = kDefaultLines);

    // One screen row and its attribute characters (80 each; shorter is padded).
    void Keep(std::string_view text, std::string_view attributes);
    void Clear();

    int Size() const { return size_; }
    int Capacity() const { return capacity_; }
    // The line n back from the screen's top: 1 is the last one that left it.
    std::string_view TextBack(int n) const;
    std::string_view AttributesBack(int n) const;

    // How many lines above the live screen the view starts; 0 is live.
    int Back() const { return back_; }
    // Moves the view by lines (positive goes back), within what is kept.
    void ScrollBy(int lines);
    void Live() { back_ = 0; }

private:
    const char* Line(const std::vector<char>& store, int n) const;

    int capacity_;
    std::vector<char> text_, attributes_;  // capacity_ rows of 80, taken when the first line comes
    int next_ = 0;                         // the row the next line goes to
    int size_ = 0;
    int back_ = 0;
};

}  // namespace zuduze
