#include "platform/sdl/wayland/shm_presenter.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/message/one_line.h"
#include "platform/sdl/colour_table.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/scaler.h"

namespace platform::sdl::wayland {

namespace {

constexpr int BufferCount = 3;
// The largest buffer drawn, in pixels, as for SDL's frame buffers: two 8K
// monitors fit.
constexpr std::int64_t MaxPixels = std::int64_t{8192} * 8192;

struct Output {
    wl_output* output = nullptr;
    int scale = 1;
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint8_t* pixels = nullptr;
    bool busy = false;  // attached, and not released by the compositor yet
    bool fresh = true;  // never attached: the whole of it is new to the compositor
    RECT stale{};       // the part of the picture not drawn into it yet
};

// One set of buffers at one size, in one shared-memory pool.
struct Pool {
    int width = 0;  // in pixels
    int height = 0;
    int stride = 0;
    std::size_t bytes = 0;  // of one buffer
    void* memory = MAP_FAILED;
    std::size_t mapped = 0;
    std::array<Buffer, BufferCount> buffers{};
};

}  // namespace

struct ShmPresenter::State {
    SDL_Window* window = nullptr;
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;  // SDL's; we only attach to it
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display, its requests' replies on our queue
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    std::vector<Output> outputs;  // in the order the compositor announced them, as SDL's displays

    int pictureWidth = 0;
    int pictureHeight = 0;
    RECT written{};  // of the picture, as last shown

    int windowWidth = 0;  // in the surface's units, as the screen was told
    int windowHeight = 0;
    int laidOutWidth = -1;  // what the buffers were made for
    int laidOutHeight = -1;
    int scale = 1;
    Pool pool;
    Scaler scaler;
    bool tooLarge = false;  // said once on stderr
    std::uint64_t presented = 0;  // buffers committed

    ~State();
    bool Connect();
    int ScaleOfWindow() const;
    bool Layout();
    bool MakePool(int width, int height);
    void FreePool(Pool& old);
    void MarkStale(const RECT& area);
    void Present(const ShownSurface& shown, const ColourTable& colours);
};

namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& state = *static_cast<ShmPresenter::State*>(data);
    if (std::string_view(interface) == wl_shm_interface.name && state.shm == nullptr) {
        state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::string_view(interface) == wl_output_interface.name) {
        // Version 2 tells the output's scale.
        const std::uint32_t bound = version < 2 ? version : 2;
        auto* output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, bound));
        state.outputs.push_back(Output{output, 1});
        static const wl_output_listener listener = {
            [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, const char*, const char*, std::int32_t) {},
            [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](void*, wl_output*) {},
            [](void* data, wl_output* output, std::int32_t scale) {
                for (Output& known : static_cast<ShmPresenter::State*>(data)->outputs) {
                    if (known.output == output) {
                        known.scale = scale > 0 ? scale : 1;
                    }
                }
            },
            [](void*, wl_output*, const char*) {},
            [](void*, wl_output*, const char*) {},
        };
        wl_output_add_listener(output, &listener, data);
    }
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemoved};

void OnRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener BufferListener = {OnRelease};

}  // namespace

ShmPresenter::State::~State() {
    FreePool(pool);
    for (const Output& output : outputs) {
        wl_output_destroy(output.output);
    }
    if (shm != nullptr) {
        wl_shm_destroy(shm);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    if (wrapper != nullptr) {
        wl_proxy_wrapper_destroy(wrapper);
    }
    if (queue != nullptr) {
        wl_event_queue_destroy(queue);
    }
}

// The globals we need, bound on our own queue: two round trips, once, so
// that the outputs' scales are in.
bool ShmPresenter::State::Connect() {
    queue = wl_display_create_queue(display);
    wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (queue == nullptr || wrapper == nullptr) {
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    registry = wl_display_get_registry(wrapper);
    if (registry == nullptr || wl_registry_add_listener(registry, &RegistryListener, this) != 0) {
        return false;
    }
    if (wl_display_roundtrip_queue(display, queue) < 0 ||
        wl_display_roundtrip_queue(display, queue) < 0) {
        return false;
    }
    return shm != nullptr;
}

// SDL numbers its displays in the order the compositor announced the
// outputs.
int ShmPresenter::State::ScaleOfWindow() const {
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || index >= static_cast<int>(outputs.size())) {
        return 1;
    }
    return outputs[index].scale;
}

// New buffers when the window's size or its output's scale changed; true
// when there are buffers to draw in.
bool ShmPresenter::State::Layout() {
    const int width = windowWidth;
    const int height = windowHeight;
    const int newScale = ScaleOfWindow();
    if (width == laidOutWidth && height == laidOutHeight && newScale == scale) {
        return pool.memory != MAP_FAILED;
    }
    laidOutWidth = width;
    laidOutHeight = height;
    scale = newScale;
    const std::int64_t pixelWidth = std::int64_t{width} * scale;
    const std::int64_t pixelHeight = std::int64_t{height} * scale;
    Pool old = pool;
    pool = Pool{};
    bool made = false;
    if (pixelWidth > 0 && pixelHeight > 0 && pixelWidth * pixelHeight <= MaxPixels) {
        made = MakePool(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    } else if (pixelWidth * pixelHeight > MaxPixels && !tooLarge) {
        SayLine("the window is %lldx%lld pixels, larger than the %lld drawn; it stays undrawn "
                "at this size",
                static_cast<long long>(pixelWidth), static_cast<long long>(pixelHeight),
                static_cast<long long>(MaxPixels));
        tooLarge = true;
    }
    // The buffers shown until now go once the new ones are attached.
    FreePool(old);
    return made;
}

// Buffers all zero, which is black in XRGB8888: the bars are never drawn.
bool ShmPresenter::State::MakePool(int width, int height) {
    pool.width = width;
    pool.height = height;
    pool.stride = width * 4;
    pool.bytes = static_cast<std::size_t>(pool.stride) * static_cast<std::size_t>(height);
    const std::size_t total = pool.bytes * BufferCount;
    const int file = memfd_create("glorp-frames", MFD_CLOEXEC);
    if (file < 0) {
        return false;
    }
    if (ftruncate(file, static_cast<off_t>(total)) != 0) {
        close(file);
        return false;
    }
    pool.memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (pool.memory == MAP_FAILED) {
        close(file);
        return false;
    }
    pool.mapped = total;
    wl_shm_pool* shared = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(total));
    close(file);
    for (int i = 0; i < BufferCount; ++i) {
        Buffer& buffer = pool.buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(
            shared, static_cast<std::int32_t>(pool.bytes * i), width, height, pool.stride,
            WL_SHM_FORMAT_XRGB8888);
        buffer.pixels = static_cast<std::uint8_t*>(pool.memory) + pool.bytes * i;
        buffer.stale = written;
        wl_buffer_add_listener(buffer.buffer, &BufferListener, &buffer);
    }
    // The buffers keep the memory; the pool itself is not needed again.
    wl_shm_pool_destroy(shared);
    scaler.Layout(pictureWidth, pictureHeight, width, height, 4);
    return true;
}

void ShmPresenter::State::FreePool(Pool& old) {
    for (Buffer& buffer : old.buffers) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
        }
    }
    if (old.memory != MAP_FAILED) {
        munmap(old.memory, old.mapped);
    }
    old = Pool{};
}

void ShmPresenter::State::MarkStale(const RECT& area) {
    for (Buffer& buffer : pool.buffers) {
        buffer.stale = Union(buffer.stale, area);
    }
}

// Draws what a free buffer lacks and shows it. With every buffer still held
// by the compositor the frame is left out; its changes wait in the buffers'
// stale parts.
void ShmPresenter::State::Present(const ShownSurface& shown, const ColourTable& colours) {
    wl_display_dispatch_queue_pending(display, queue);
    Buffer* free = nullptr;
    for (Buffer& buffer : pool.buffers) {
        if (!buffer.busy && buffer.buffer != nullptr) {
            free = &buffer;
            break;
        }
    }
    if (free == nullptr) {
        return;
    }
    const RECT area = Clip(free->stale, pictureWidth, pictureHeight);
    scaler.Draw(shown.pixels, shown.pitch, colours.pixels, area, free->pixels, pool.stride);
    const SDL_Rect covered = scaler.Covered(area);
    free->stale = RECT{};
    free->busy = true;
    const SDL_Rect damage = free->fresh ? SDL_Rect{0, 0, pool.width, pool.height} : covered;
    free->fresh = false;
    const std::uint32_t version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface));
    if (version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        // Set with every buffer: SDL may set its own when it commits.
        wl_surface_set_buffer_scale(surface, scale);
    }
    wl_surface_attach(surface, free->buffer, 0, 0);
    if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage_buffer(surface, damage.x, damage.y, damage.w, damage.h);
    } else {
        // In the surface's units, rounded outwards.
        wl_surface_damage(surface, damage.x / scale, damage.y / scale,
                          (damage.w + 2 * scale - 1) / scale, (damage.h + 2 * scale - 1) / scale);
    }
    wl_surface_commit(surface);
    ++presented;
    wl_display_flush(display);
}

std::unique_ptr<Presenter> ShmPresenter::Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.surface == nullptr) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->window = window;
    state->display = info.info.wl.display;
    state->surface = info.info.wl.surface;
    if (!state->Connect()) {
        return nullptr;
    }
    return std::unique_ptr<Presenter>(new ShmPresenter(std::move(state)));
}

ShmPresenter::ShmPresenter(std::unique_ptr<State> state) : w_(std::move(state)) {}

ShmPresenter::~ShmPresenter() = default;

std::uint64_t ShmPresenter::FramesPresented() const {
    return w_->presented;
}

bool ShmPresenter::Start(int width, int height, int windowWidth, int windowHeight) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    State& w = *w_;
    w.pictureWidth = width;
    w.pictureHeight = height;
    w.written = RECT{};
    w.windowWidth = windowWidth;
    w.windowHeight = windowHeight;
    // New buffers, black until the first picture.
    w.laidOutWidth = -1;
    if (w.Layout()) {
        w.Present(ShownSurface{}, ColourTable{});
    }
    return true;
}

void ShmPresenter::Resize(int windowWidth, int windowHeight) {
    w_->windowWidth = windowWidth;
    w_->windowHeight = windowHeight;
}

// XRGB8888, which every compositor takes.
std::uint32_t ShmPresenter::Pixel(const PALETTEENTRY& entry) const {
    return std::uint32_t{entry.peRed} << 16 | std::uint32_t{entry.peGreen} << 8 | entry.peBlue;
}

void ShmPresenter::Show(const ShownSurface& surface, const ColourTable& colours,
                        const RECT& written, bool whole) {
    State& w = *w_;
    w.written = written;
    if (whole) {
        w.MarkStale(written);
    } else if (IsEmpty(surface.changed)) {
        return;
    } else {
        w.MarkStale(surface.changed);
    }
    if (w.Layout()) {
        w.Present(surface, colours);
    }
}

}  // namespace platform::sdl::wayland
