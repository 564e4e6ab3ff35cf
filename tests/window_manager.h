// Running a test again in a child process on a private X server with a real
// window manager, for what only a framed window shows.
#pragma once

namespace zuduze::test {

// True in the child: the window has a real X server and window manager.
bool UnderWindowManager();

// Runs the test named by filter ("Suite.Name") in the child and reports its
// outcome; skips when Xvfb, a window manager or the xcb platform is missing.
void RunUnderWindowManager(const char* filter);

}  // namespace zuduze::test
