#include "platform/sdl/x11/x11_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <vector>

#include "platform/message/one_line.h"
#include "platform/sdl/colour_table.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/nearest_step.h"
#include "platform/sdl/x11/x11_errors.h"
#include "platform/sdl/x11/x11_send.h"

namespace platform::sdl::x11 {

struct X11Presenter::State {
    ::Display* display = nullptr;  // our own connection, so its events and errors are ours
    ::Window window = 0;

    // From the window's visual.
    Visual* visual = nullptr;
    int depth = 0;
    XRenderPictFormat* format = nullptr;
    int completionEvent = 0;
    int renderErrors = 0;

    // The picture in the window's colours, three times in one segment shared
    // with the server, and the pixmap it is uploaded to. Frames take turns
    // with the images, so that a frame is converted into one while the
    // server may still be reading the others: a server that falls behind
    // (a software one at 4K) has two frames queued and is never left idle.
    static constexpr int Images = 3;
    int width = 0;
    int height = 0;
    XImage* images[Images] = {};
    std::size_t imageBytes = 0;
    XShmSegmentInfo shm{};
    bool attached = false;
    Pixmap pixmap = 0;
    // Pictures of the pixmap, one per pair of runs across and down, each
    // with its own transform.
    std::vector<NearestRun> across;
    std::vector<NearestRun> down;
    std::vector<::Picture> sources;
    ::Picture target = 0;  // of the window
    GC gc = nullptr;
    bool uploading[Images] = {};  // an upload from the image is not known complete
    RECT pending{};               // changed, and not uploaded yet
    std::uint64_t presented = 0;  // uploads the server completed

    bool drawn = false;  // everything drawn since the window was laid out
    int windowWidth = -1;
    int windowHeight = -1;
    SDL_Rect fit{};

    bool gone = false;    // the window was destroyed
    bool failed = false;  // the server refused something else; drawing has stopped

    ~State();
    bool Prepare();
    bool MakeImage(int pictureWidth, int pictureHeight);
    void FreeImages();
    void FreeSources();
    void Scale();
    void NoteError(const XErrorReport& error);
    bool Uploading() const;
    void ReadCompletions();
    int FreeImage(bool wait);
    void WaitForUploads();
    void Upload(int image, const RECT& area);
    void DrawBars();
    void Composite();
};

namespace {

// An 8-bit channel widened or narrowed to `mask` levels, rounded.
std::uint32_t Channel(unsigned value, short mask) {
    const unsigned levels = static_cast<unsigned short>(mask);
    return (value * levels + 127) / 255;
}

}  // namespace

X11Presenter::State::~State() {
    for (XImage*& image : images) {
        if (image != nullptr) {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    if (display != nullptr) {
        // Closing the connection frees everything made on it in the server,
        // but the client's record of a graphics context only goes with it.
        if (gc != nullptr) {
            XFreeGC(display, gc);
        }
        // Errors that the window's disappearance causes meanwhile still come
        // here.
        XCloseDisplay(display);
        ReleaseErrors(display, this);
    }
    if (shm.shmaddr != nullptr) {
        shmdt(shm.shmaddr);
    }
}

bool X11Presenter::State::Prepare() {
    int event = 0;
    int error = 0;
    if (!CatchErrors(
            display,
            [](void* owner, const XErrorReport& report) {
                static_cast<State*>(owner)->NoteError(report);
            },
            this)) {
        return false;
    }
    if (!XShmQueryExtension(display) || !XRenderQueryExtension(display, &event, &error)) {
        return false;
    }
    completionEvent = XShmGetEventBase(display) + ShmCompletion;
    renderErrors = error;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.c_class == InputOnly) {
        return false;
    }
    visual = attributes.visual;
    depth = attributes.depth;
    format = XRenderFindVisualFormat(display, visual);
    if (format == nullptr || format->type != PictTypeDirect) {
        return false;
    }
    target = XRenderCreatePicture(display, window, format, 0, nullptr);
    return target != 0;
}

bool X11Presenter::State::MakeImage(int pictureWidth, int pictureHeight) {
    FreeImages();
    for (XImage*& image : images) {
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &shm, static_cast<unsigned>(pictureWidth),
                                static_cast<unsigned>(pictureHeight));
        if (image == nullptr || (image->bits_per_pixel != 8 && image->bits_per_pixel != 16 &&
                                 image->bits_per_pixel != 32)) {
            return false;
        }
    }
    imageBytes = static_cast<std::size_t>(images[0]->bytes_per_line) *
                 static_cast<std::size_t>(pictureHeight);
    shm.shmid = shmget(IPC_PRIVATE, imageBytes * Images, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        return false;
    }
    void* address = shmat(shm.shmid, nullptr, 0);
    // Marked for removal at once: it goes when both sides have let go of it.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shm.shmid, IPC_RMID, nullptr);
        shm.shmid = -1;
        return false;
    }
    shm.shmaddr = static_cast<char*>(address);
    for (int i = 0; i < Images; ++i) {
        images[i]->data = shm.shmaddr + imageBytes * i;
    }
    shm.readOnly = True;
    XShmAttach(display, &shm);
    // The one wait: the server must have the segment before it is removed,
    // and a server on another machine refuses it here.
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (failed) {
        return false;
    }
    attached = true;
    width = pictureWidth;
    height = pictureHeight;
    pixmap = XCreatePixmap(display, window, static_cast<unsigned>(pictureWidth),
                           static_cast<unsigned>(pictureHeight), static_cast<unsigned>(depth));
    gc = XCreateGC(display, pixmap, 0, nullptr);
    // Black until written, like the shared memory (zero is black in every
    // direct format).
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(pictureWidth),
                   static_cast<unsigned>(pictureHeight));
    pending = RECT{};
    windowWidth = -1;
    windowHeight = -1;
    return true;
}

void X11Presenter::State::FreeImages() {
    if (display == nullptr) {
        return;
    }
    WaitForUploads();
    if (gc != nullptr) {
        XFreeGC(display, gc);
        gc = nullptr;
    }
    FreeSources();
    if (pixmap != 0) {
        XFreePixmap(display, pixmap);
        pixmap = 0;
    }
    if (attached) {
        XShmDetach(display, &shm);
        attached = false;
    }
    for (XImage*& image : images) {
        if (image != nullptr) {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (shm.shmaddr != nullptr) {
        // The server lets go when it handles the detach.
        XSync(display, False);
        shmdt(shm.shmaddr);
        shm = XShmSegmentInfo{};
    }
    width = 0;
    height = 0;
}

void X11Presenter::State::FreeSources() {
    for (const ::Picture source : sources) {
        XRenderFreePicture(display, source);
    }
    sources.clear();
}

// One picture per pair of runs; the common monitor sizes need one. Beyond a
// few, the first run's step serves the whole rectangle: crisp still, with
// some picture pixels an output pixel early or late.
void X11Presenter::State::Scale() {
    constexpr std::size_t MaxPictures = 64;
    FreeSources();
    across = NearestRuns(width, fit.w);
    down = NearestRuns(height, fit.h);
    if (across.empty() || down.empty()) {
        return;
    }
    if (across.size() * down.size() > MaxPictures) {
        across.resize(1);
        across[0].end = fit.w;
        down.resize(1);
        down[0].end = fit.h;
    }
    for (const NearestRun& row : down) {
        for (const NearestRun& column : across) {
            const ::Picture source = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
            XRenderSetPictureFilter(display, source, FilterNearest, nullptr, 0);
            XTransform transform{{{column.step.step, 0, column.step.offset},
                                  {0, row.step.step, row.step.offset},
                                  {0, 0, 1 << 16}}};
            XRenderSetPictureTransform(display, source, &transform);
            sources.push_back(source);
        }
    }
}

void X11Presenter::State::NoteError(const XErrorReport& error) {
    const bool noWindow = error.code == BadWindow || error.code == BadDrawable;
    const bool noTarget = error.code == renderErrors + BadPicture;
    if ((noWindow && error.resource == window) || (noTarget && error.resource == target)) {
        gone = true;
        return;
    }
    if (!failed) {
        SayLine("the X server refused to draw in window 0x%lx (error %d, request %d); nothing "
                "more is drawn there",
                window, error.code, error.request);
    }
    failed = true;
}

bool X11Presenter::State::Uploading() const {
    for (const bool busy : uploading) {
        if (busy) {
            return true;
        }
    }
    return false;
}

// Takes in the completions the server has sent: one read of the
// connection, and only while an upload is outstanding. The events are then
// taken from Xlib's queue without reading again.
void X11Presenter::State::ReadCompletions() {
    if (!Uploading()) {
        return;
    }
    XEventsQueued(display, QueuedAfterReading);
    while (XQLength(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != completionEvent) {
            continue;
        }
        const auto& completion = reinterpret_cast<const XShmCompletionEvent&>(event);
        const std::size_t image = completion.offset / imageBytes;
        if (image < Images && uploading[image]) {
            uploading[image] = false;
            ++presented;
        }
    }
}

// An image no upload is reading, or -1 when the server still reads them
// all. The connection is read only when none is known free: frames take
// the images in turn, so one read takes in the completions of two or three
// frames.
// With `wait` it waits for one (up to a tenth of a second at a time, until
// the window is gone or drawing failed): for the rare full redraw, never
// for a frame.
int X11Presenter::State::FreeImage(bool wait) {
    for (int i = 0; i < Images; ++i) {
        if (!uploading[i]) {
            return i;
        }
    }
    ReadCompletions();
    for (;;) {
        for (int i = 0; i < Images; ++i) {
            if (!uploading[i]) {
                return i;
            }
        }
        if (!wait || gone || failed) {
            return -1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 100);
        ReadCompletions();
    }
}

void X11Presenter::State::WaitForUploads() {
    while (Uploading() && !gone && !failed) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 100);
        ReadCompletions();
    }
    for (bool& busy : uploading) {
        busy = false;
    }
}

void X11Presenter::State::Upload(int image, const RECT& area) {
    XShmPutImage(display, pixmap, gc, images[image], area.left, area.top, area.left, area.top,
                 static_cast<unsigned>(area.right - area.left),
                 static_cast<unsigned>(area.bottom - area.top), True);
    uploading[image] = true;
}

void X11Presenter::State::DrawBars() {
    XRectangle bars[4];
    int count = 0;
    auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) {
            bars[count++] =
                XRectangle{static_cast<short>(x), static_cast<short>(y),
                           static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
        }
    };
    add(0, 0, windowWidth, fit.y);
    add(0, fit.y + fit.h, windowWidth, windowHeight - fit.y - fit.h);
    add(0, fit.y, fit.x, fit.h);
    add(fit.x + fit.w, fit.y, windowWidth - fit.x - fit.w, fit.h);
    if (fit.w <= 0 || fit.h <= 0) {
        count = 0;
        add(0, 0, windowWidth, windowHeight);
    }
    const XRenderColor black{0, 0, 0, 0xFFFF};
    XRenderFillRectangles(display, PictOpSrc, target, &black, bars, count);
}

void X11Presenter::State::Composite() {
    const ::Picture* source = sources.data();
    for (const NearestRun& row : down) {
        for (const NearestRun& column : across) {
            XRenderComposite(display, PictOpSrc, *source++, None, target, column.begin, row.begin,
                             0, 0, fit.x + column.begin, fit.y + row.begin,
                             static_cast<unsigned>(column.end - column.begin),
                             static_cast<unsigned>(row.end - row.begin));
        }
    }
}

std::unique_ptr<Presenter> X11Presenter::Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->window = info.info.x11.window;
    state->display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (state->display == nullptr || !state->Prepare()) {
        return nullptr;
    }
    return std::unique_ptr<Presenter>(new X11Presenter(std::move(state)));
}

X11Presenter::X11Presenter(std::unique_ptr<State> state) : x_(std::move(state)) {}

X11Presenter::~X11Presenter() = default;

bool X11Presenter::Start(int width, int height, int windowWidth, int windowHeight) {
    if (x_->gone || x_->failed || width <= 0 || height <= 0 || !x_->MakeImage(width, height)) {
        return false;
    }
    Resize(windowWidth, windowHeight);
    return true;
}

void X11Presenter::Resize(int windowWidth, int windowHeight) {
    State& x = *x_;
    x.windowWidth = windowWidth;
    x.windowHeight = windowHeight;
    x.fit = FitRect(windowWidth, windowHeight, x.width, x.height);
    x.Scale();
    x.drawn = false;
}

std::uint64_t X11Presenter::FramesPresented() const {
    return x_->presented;
}

bool X11Presenter::WindowGone() {
    return x_->gone;
}

void X11Presenter::Show(const ShownSurface& surface, const ColourTable& colours,
                        const RECT& written, bool whole) {
    State& x = *x_;
    if (x.gone || x.failed || x.images[0] == nullptr) {
        return;
    }
    if (whole || !x.drawn) {
        DrawAll(surface, colours, written);
        return;
    }
    if (IsEmpty(surface.changed)) {
        return;
    }
    x.pending = Union(x.pending, surface.changed);
    // With the server still reading every image the frame is left out, and
    // its changes go with the next one: the frame loop never waits for the
    // server.
    const int image = x.FreeImage(false);
    if (image < 0) {
        return;
    }
    Convert(surface, colours, image, x.pending);
    x.Upload(image, x.pending);
    x.pending = RECT{};
    x.Composite();
    SendRequests(x.display);
}

void X11Presenter::DrawAll(const ShownSurface& surface, const ColourTable& colours,
                           const RECT& written) {
    State& x = *x_;
    const int image = x.FreeImage(true);
    if (image < 0) {
        return;
    }
    const RECT area = Clip(written, x.width, x.height);
    if (!IsEmpty(area)) {
        Convert(surface, colours, image, area);
        x.Upload(image, area);
    }
    x.pending = RECT{};
    x.drawn = true;
    x.DrawBars();
    x.Composite();
    SendRequests(x.display);
}

// In the visual's own format, each channel rounded to its levels; an alpha
// channel opaque.
std::uint32_t X11Presenter::Pixel(const PALETTEENTRY& entry) const {
    const XRenderDirectFormat& direct = x_->format->direct;
    std::uint32_t pixel = Channel(entry.peRed, direct.redMask) << direct.red |
                          Channel(entry.peGreen, direct.greenMask) << direct.green |
                          Channel(entry.peBlue, direct.blueMask) << direct.blue;
    if (direct.alphaMask != 0) {
        pixel |= static_cast<std::uint32_t>(direct.alphaMask) << direct.alpha;
    }
    return pixel;
}

void X11Presenter::Convert(const ShownSurface& surface, const ColourTable& colours, int into,
                           const RECT& changed) {
    XImage& image = *x_->images[into];
    const int bytesPerPixel = image.bits_per_pixel / 8;
    // Widened to whole steps of the conversion, so that every row starts on
    // a cache line and has no partial step: the pixels added are outside
    // what is uploaded, or unchanged.
    constexpr LONG Step = 64;
    RECT area = changed;
    area.left = area.left / Step * Step;
    area.right = std::min<LONG>({(area.right + Step - 1) / Step * Step, surface.width, x_->width});
    const int count = area.right - area.left;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const std::uint8_t* in =
            surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch + area.left;
        char* out = image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line +
                    static_cast<std::ptrdiff_t>(area.left) * bytesPerPixel;
        ConvertIndices(colours, in, count, out, bytesPerPixel);
    }
    FinishConverting();
}

}  // namespace platform::sdl::x11
