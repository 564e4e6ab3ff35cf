// first_paint: starts a program on the X display and tells how long after the
// exec its window first showed something the program drew, and its resident
// memory a moment later; then ends it. The same measure for every terminal:
// a window counts as drawn once it holds more than one colour (the server's own
// background fill is one colour; a cursor, a bar or text is more).
//
// Usage: first_paint [--timeout MS] [--rss-after MS] [--dump FILE.ppm] PROGRAM [ARG...]
// Prints "first_paint_ms=F rss_kb=N window=WxH" and ends with 0, or says why and ends with 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <csignal>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool xFailed = false;
int IgnoreXError(Display*, XErrorEvent*) {
    xFailed = true;  // a window that went away or is not fully on the screen
    return 0;
}

long ResidentKb(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

bool HasProperty(Display* d, Window w, Atom a, long* value = nullptr) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    xFailed = false;
    const bool ok = XGetWindowProperty(d, w, a, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
                        Success &&
                    !xFailed && type != None && n > 0;
    if (ok && value && format == 32) *value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return ok;
}

void Collect(Display* d, Window w, int depth, std::set<Window>& out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    xFailed = false;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n) || xFailed) return;
    for (unsigned i = 0; i < n; ++i) {
        out.insert(kids[i]);
        if (depth < 3) Collect(d, kids[i], depth + 1, out);
    }
    if (kids) XFree(kids);
}

// The program's managed window: among the window manager's clients the one
// with its _NET_WM_PID, else a new one the manager has taken in (WM_STATE).
Window FindWindow(Display* d, pid_t pid, const std::set<Window>& before) {
    static const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    static const Atom wmState = XInternAtom(d, "WM_STATE", False);
    static const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    std::set<Window> now;
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    xFailed = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), clientList, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after,
                           &data) == Success &&
        !xFailed && type == XA_WINDOW && format == 32) {
        for (unsigned long k = 0; k < n; ++k) now.insert(reinterpret_cast<Window*>(data)[k]);
    } else {
        Collect(d, DefaultRootWindow(d), 0, now);  // a manager without the list
    }
    if (data) XFree(data);
    Window fallback = 0;
    for (Window w : now) {
        XWindowAttributes a;
        xFailed = false;
        if (!XGetWindowAttributes(d, w, &a) || xFailed) continue;
        if (a.map_state != IsViewable || a.c_class != InputOutput || a.width < 50 || a.height < 50) continue;
        long owner = 0;
        if (HasProperty(d, w, netPid, &owner) && owner == pid) return w;
        if (!fallback && !before.count(w) && HasProperty(d, w, wmState)) fallback = w;
    }
    return fallback;
}

// The window's pixels through shared memory (no copy over the socket), else XGetImage.
class Grabber {
public:
    explicit Grabber(Display* d) : d_(d), shm_(XShmQueryExtension(d)) {}
    ~Grabber() { Drop(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;
    // A fresh image of the window, owned by the grabber; null when it could not be read.
    XImage* Grab(Window w, int width, int height) {
        if (!shm_) {
            if (plain_) XDestroyImage(plain_);
            plain_ = XGetImage(d_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                               ZPixmap);
            XSync(d_, False);
            return xFailed ? nullptr : plain_;
        }
        if (!image_ || image_->width != width || image_->height != height) {
            Drop();
            XWindowAttributes a;
            XGetWindowAttributes(d_, w, &a);
            image_ = XShmCreateImage(d_, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &info_,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (!image_) return nullptr;
            info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                                 IPC_CREAT | 0600);
            info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
            info_.readOnly = False;
            XShmAttach(d_, &info_);
            XSync(d_, False);
            shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        }
        xFailed = false;
        XShmGetImage(d_, w, image_, 0, 0, AllPlanes);
        XSync(d_, False);
        return xFailed ? nullptr : image_;
    }

    // Before the display closes.
    void Drop() {
        if (plain_) XDestroyImage(plain_);
        plain_ = nullptr;
        if (!image_) return;
        XShmDetach(d_, &info_);
        XSync(d_, False);
        shmdt(info_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

private:
    Display* d_;
    bool shm_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    XImage* plain_ = nullptr;
};

// True when the image holds more than one colour.
bool Drawn(const XImage* im) {
    const unsigned long mask = im->red_mask | im->green_mask | im->blue_mask;
    const unsigned long first = XGetPixel(const_cast<XImage*>(im), 0, 0) & mask;
    for (int y = 0; y < im->height; ++y) {
        if (im->bits_per_pixel == 32) {
            const auto* row = reinterpret_cast<const uint32_t*>(im->data + static_cast<ptrdiff_t>(y) * im->bytes_per_line);
            for (int x = 0; x < im->width; ++x)
                if ((row[x] & mask) != first) return true;
        } else {
            for (int x = 0; x < im->width; ++x)
                if ((XGetPixel(const_cast<XImage*>(im), x, y) & mask) != first) return true;
        }
    }
    return false;
}

void DumpPpm(XImage* im, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", im->width, im->height);
    auto channel = [](unsigned long p, unsigned long m) {
        int shift = 0;
        while (m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>(((p >> shift) & m) * 255 / (m ? m : 1));
    };
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x) {
            const unsigned long p = XGetPixel(im, x, y);
            const unsigned char rgb[3] = {channel(p, im->red_mask), channel(p, im->green_mask),
                                          channel(p, im->blue_mask)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    double timeoutMs = 10000, rssAfterMs = 500;
    const char* dump = nullptr;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (!std::strcmp(argv[i], "--timeout")) timeoutMs = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rss-after")) rssAfterMs = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dump")) dump = argv[i + 1];
        else break;
    }
    if (i >= argc || std::strncmp(argv[i], "--", 2) == 0) {
        std::fprintf(stderr, "usage: first_paint [--timeout MS] [--rss-after MS] [--dump FILE.ppm] PROGRAM [ARG...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_paint: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    std::set<Window> before;
    Collect(d, DefaultRootWindow(d), 0, before);

    pid_t pid = 0;
    const double start = NowMs();
    if (posix_spawnp(&pid, argv[i], nullptr, nullptr, argv + i, environ) != 0) {
        std::fprintf(stderr, "first_paint: cannot start %s\n", argv[i]);
        return 1;
    }
    Window w = 0;
    Grabber grabber(d);
    XImage* shot = nullptr;
    double paintedAt = 0;
    int width = 0, height = 0;
    while (NowMs() - start < timeoutMs) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first_paint: %s ended before it drew a window\n", argv[i]);
            return 1;
        }
        if (!w) w = FindWindow(d, pid, before);
        XWindowAttributes a;
        xFailed = false;
        if (w && XGetWindowAttributes(d, w, &a) && !xFailed && a.map_state == IsViewable) {
            // The frame was on the screen by the time the server read it, after this.
            const double asked = NowMs();
            if (XImage* im = grabber.Grab(w, a.width, a.height); im && Drawn(im)) {
                paintedAt = asked;
                shot = im;
                width = a.width;
                height = a.height;
                break;
            }
        }
        usleep(w ? 200 : 1000);
    }
    if (paintedAt == 0) {
        std::fprintf(stderr, "first_paint: no drawn window from %s in %.0f ms\n", argv[i], timeoutMs);
        Stop(pid);
        return 1;
    }
    usleep(static_cast<useconds_t>(rssAfterMs * 1000));
    const long rss = ResidentKb(pid);
    if (dump) DumpPpm(shot, dump);
    std::printf("first_paint_ms=%.1f rss_kb=%ld window=%dx%d\n", paintedAt - start, rss, width, height);
    std::fflush(stdout);
    Stop(pid);
    grabber.Drop();
    XCloseDisplay(d);
    return 0;
}
