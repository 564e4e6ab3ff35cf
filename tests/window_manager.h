// Running a test again in a child process on a private X server with a real
// window manager, for what only a framed window shows.
#pragma once

namespace zuduze::test {

// In the parent test process: runs the current test again in a child on a
// private X display with a window manager, reports its outcome (a skip when
// Xvfb, a window manager or the xcb platform is missing) and returns true, so
// the caller returns. In the child it returns false: go on with the real window.
bool RanUnderWindowManager();

}  // namespace zuduze::test
