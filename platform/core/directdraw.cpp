// DirectDraw 7 in memory: devices, 8-bit surfaces, palettes.
//
// Every surface is a block of palette indices with a pitch equal to its
// width. A primary surface shows through the backend each time it changes.
// Devices are numbered in creation order; the number is what the backend and
// the call reports know them by.
//
// Lifetimes follow the platform's counting: the creator holds the first
// reference, a surface holds one on the palette attached to it, and the last
// Release frees the object. A device whose last reference goes gives its
// monitor back at once; its record stays until its surfaces and palettes are
// gone too, and they report DDERR_INVALIDOBJECT meanwhile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/internal.h"

namespace platform {

namespace {

// Caps both sides of every surface and display mode; at most 8192 × 8192 bytes of palette indices
// per surface.
constexpr int MaxSurfaceSide = 8192;

class DeviceObject;

// What a backend's reason for refusing comes out as.
HRESULT ErrorCode(Outcome outcome) {
    // Outcome::Failed, and any value not listed, comes out as DDERR_GENERIC.
    switch (outcome) {
    case Outcome::Done:
        return DD_OK;
    case Outcome::NoSuchMonitor:
        return DDERR_INVALIDDIRECTDRAWGUID;
    case Outcome::NoRoom:
        return DDERR_OUTOFMEMORY;
    case Outcome::NoDevice:
        return DDERR_INVALIDOBJECT;
    case Outcome::NotHeld:
        return DDERR_NOEXCLUSIVEMODE;
    case Outcome::WindowTaken:
        return DDERR_INVALIDPARAMS;
    case Outcome::Failed:
        break;
    }
    return DDERR_GENERIC;
}

// devices is indexed by device number and its size is the next number handed out, so numbers are
// not reused until ResetDirectDraw clears it. live is raised in each object's constructor and
// lowered just before its delete.
struct DirectDrawState {
    std::vector<DeviceObject*> devices;  // by device number; null once closed
    int live = 0;                        // objects of every kind not yet freed
};

DirectDrawState State;

// AddRef and Release of every object: the backend may answer in place of
// count, which changes the object's count and returns the new one.
template <typename Count>
ULONG Counted(const CallReport& report, Count count) {
    // The report is built before count runs, and count runs only when the backend lets the call
    // through, so an intercepted Release never frees anything.
    const auto result = report.InterceptAs<ULONG>();
    return result ? *result : count();
}

class DeviceObject final : public IDirectDraw7 {
public:
    // The creator holds the first reference, which is why references_ starts at 1.
    DeviceObject(int device, int monitor) : device_(device), monitor_(monitor) { ++State.live; }

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                          IUnknown* outer) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;

    int device() const { return device_; }
    // True after the last Release even while surfaces or palettes still keep the record alive.
    bool closed() const { return references_ == 0; }
    void Adopt() { ++children_; }
    // May delete the device, so callers must not touch it afterwards.
    void Orphan() {
        --children_;
        FreeIfUnused();
    }
    // Lets CreateSurface make a new primary surface once the old one is freed.
    void PrimaryGone() { primaryExists_ = false; }

    // A surface is lost when the device lost its display after the surface
    // was last restored.
    unsigned Losses() {
        // Counts only transitions from present to away. Example: answers false, true, true, false,
        // true give losses 0, 1, 1, 1, 2; a surface restored at 1 is usable until the count
        // reaches 2.
        const bool lost = ActiveBackend().SurfacesLost(device_);
        if (lost && !displayAway_) {
            ++losses_;
        }
        displayAway_ = lost;
        return losses_;
    }
    // The answer from the last Losses call; the backend is not asked again.
    bool DisplayAway() const { return displayAway_; }

private:
    HRESULT SurfaceSize(const DDSURFACEDESC2& description, int& width, int& height) const;
    // The record goes only when no references and no surfaces or palettes remain.
    void FreeIfUnused() {
        if (references_ == 0 && children_ == 0) {
            --State.live;
            delete this;
        }
    }
    CallReport Report(const char* name) const {
        return CallReport(name, ApiObject::DirectDraw, device_);
    }

    int device_;
    int monitor_;
    ULONG references_ = 1;
    int children_ = 0;
    // The flags of the last accepted SetCooperativeLevel; 0 means none succeeded yet, which blocks
    // surface and palette creation.
    DWORD level_ = 0;
    bool modeSet_ = false;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    // Set by CreateSurface and cleared when the primary is freed; SurfaceSize refuses a second
    // primary while it is set.
    bool primaryExists_ = false;
    // losses_ counts displays taken away; displayAway_ is the backend's last answer, kept to
    // detect the next transition.
    unsigned losses_ = 0;
    bool displayAway_ = false;
};

class PaletteObject final : public IDirectDrawPalette {
public:
    // The 256 entries are copied, so the caller's array must hold 256 but need not outlive the
    // call. Adopt keeps the device record alive as long as the palette.
    PaletteObject(DeviceObject* owner, const PALETTEENTRY* entries, bool allow256) : owner_(owner) {
        ++State.live;
        owner_->Adopt();
        std::copy(entries, entries + 256, entries_);
        if (!allow256) {
            // Without DDPCAPS_ALLOW256 the first and last entries stay the
            // system's black and white.
            entries_[0] = PALETTEENTRY{0, 0, 0, 0};
            entries_[255] = PALETTEENTRY{255, 255, 255, 0};
        }
    }

    ULONG AddRef() override {
        return Counted(Report("AddRef"), [this] { return ++references_; });
    }
    ULONG Release() override {
        return Counted(Report("Release"), [this] { return Drop(); });
    }
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override {
        if (const auto result = Report("GetEntries")
                                    .Hex("flags", flags)
                                    .Int("base", base)
                                    .Int("count", count)
                                    .InterceptAs<HRESULT>()) {
            return *result;
        }
        // count > 256 - base is checked after base <= 256, so base + count cannot overflow.
        // Example: base 250 accepts count 6 and refuses 7; base 256 accepts only count 0.
        if (entries == nullptr || flags != 0 || base > 256 || count > 256 - base) {
            return DDERR_INVALIDPARAMS;
        }
        std::copy(entries_ + base, entries_ + base + count, entries);
        return DD_OK;
    }

    // The reference a surface takes when the palette is attached; it is not reported as an AddRef.
    void Hold() { ++references_; }
    // Drop does the counting for both Release and detaching surfaces. The owner is copied to a
    // local before delete, and Orphan runs last because it may free the device.
    ULONG Drop() {
        const ULONG left = --references_;
        if (left == 0) {
            DeviceObject* owner = owner_;
            --State.live;
            delete this;
            owner->Orphan();
        }
        return left;
    }
    // Valid only while the palette lives; Show receives it for the one call.
    const PALETTEENTRY* entries() const { return entries_; }

private:
    CallReport Report(const char* name) const {
        return CallReport(name, ApiObject::Palette, owner_->device());
    }

    DeviceObject* owner_;
    ULONG references_ = 1;
    PALETTEENTRY entries_[256];
};

class SurfaceObject final : public IDirectDrawSurface7 {
public:
    // The vector value-initialises the pixels to index 0. restoredAt_ takes the device's current
    // loss count, so a new surface is usable until the display is next taken away.
    SurfaceObject(DeviceObject* owner, bool primary, int width, int height, DWORD caps)
        : owner_(owner),
          primary_(primary),
          width_(width),
          height_(height),
          caps_(caps),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          restoredAt_(owner->Losses()) {
        ++State.live;
        owner_->Adopt();
    }

    ULONG AddRef() override {
        return Counted(Report("AddRef"), [this] { return ++references_; });
    }

    ULONG Release() override {
        return Counted(Report("Release"), [this] {
            const ULONG left = --references_;
            if (left == 0) {
                Free();
            }
            return left;
        });
    }

    HRESULT Blt(RECT* destinationRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* effects) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, HANDLE event) override;
    HRESULT Restore() override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Unlock(RECT* rect) override;

    ApiObject kind() const { return primary_ ? ApiObject::PrimarySurface : ApiObject::Surface; }

private:
    CallReport Report(const char* name) const { return CallReport(name, kind(), owner_->device()); }

    // The palette is dropped first, then a primary tells the backend with an empty ShownSurface
    // (no pixels) before its pixels are freed. Orphan comes after delete because it may free the
    // device.
    void Free() {
        if (palette_ != nullptr) {
            palette_->Drop();
        }
        if (primary_) {
            // The backend may be showing the pixels in place: they go now.
            ActiveBackend().Show(owner_->device(), ShownSurface{});
            owner_->PrimaryGone();
        }
        DeviceObject* owner = owner_;
        --State.live;
        delete this;
        owner->Orphan();
    }

    // DD_OK when the surface can be used now.
    HRESULT Usable() {
        // A closed device answers DDERR_INVALIDOBJECT before the backend is asked anything.
        if (owner_->closed()) {
            return DDERR_INVALIDOBJECT;
        }
        return Usable(owner_->Losses());
    }
    // The same, with the device's losses already asked for.
    HRESULT Usable(unsigned losses) const {
        // Lost whenever the loss count has moved since the surface was created or last restored.
        return losses != restoredAt_ ? DDERR_SURFACELOST : DD_OK;
    }

    // Null stands for the whole surface; anything else must lie inside it
    // and not be empty.
    bool Resolve(const RECT* given, RECT& rect) const {
        // Right and bottom are exclusive. Example: on a 640 × 480 surface {0,0,640,480} is
        // accepted, while {600,0,641,10} and {5,5,5,10} are refused.
        rect = given != nullptr ? *given : RECT{0, 0, width_, height_};
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
               rect.top < rect.bottom && rect.right <= width_ && rect.bottom <= height_;
    }

    // The pitch equals the width and nothing is bounds-checked, so callers pass only coordinates
    // already accepted by Resolve.
    std::uint8_t* At(LONG x, LONG y) {
        return pixels_.data() + static_cast<std::size_t>(y) * width_ + x;
    }

    // Changes to other surfaces are never shown; the palette may be null when none is attached.
    void ShowIfPrimary(const RECT& changed, bool paletteChanged = false) {
        if (!primary_) {
            return;
        }
        ShownSurface shown;
        shown.pixels = pixels_.data();
        shown.width = width_;
        shown.height = height_;
        shown.pitch = width_;
        shown.palette = palette_ != nullptr ? palette_->entries() : nullptr;
        shown.paletteChanged = paletteChanged;
        shown.changed = changed;
        ActiveBackend().Show(owner_->device(), shown);
    }

    DeviceObject* owner_;
    bool primary_;
    int width_;
    int height_;
    DWORD caps_;
    std::vector<std::uint8_t> pixels_;
    unsigned restoredAt_;
    ULONG references_ = 1;
    bool locked_ = false;
    // The area handed out by Lock, which Unlock shows whatever rectangle it is given.
    RECT lockedRect_{};
    PaletteObject* palette_ = nullptr;
};

// ---- Surfaces ----------------------------------------------------------------

HRESULT SurfaceObject::Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, HANDLE) {
    // The call is reported before any check, so an intercepted Lock leaves the description
    // untouched and the surface unlocked.
    if (const auto result =
            Report("Lock").Rect("rect", rect).Hex("flags", flags).InterceptAs<HRESULT>()) {
        return *result;
    }
    // dwSize must match exactly; it is checked before the surface's state.
    if (description == nullptr || description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    if (const HRESULT usable = Usable(); usable != DD_OK) {
        return usable;
    }
    // One lock at a time per surface, whatever the rectangles.
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    RECT area;
    if (!Resolve(rect, area)) {
        return DDERR_INVALIDRECT;
    }
    description->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE;
    description->dwWidth = static_cast<DWORD>(width_);
    description->dwHeight = static_cast<DWORD>(height_);
    description->lPitch = width_;
    // lpSurface points at the rectangle's top-left while lPitch stays the full width. Example:
    // width 640, left 10, top 2 gives an offset of 2 × 640 + 10 = 1290.
    description->lpSurface = At(area.left, area.top);
    description->ddsCaps = DDSCAPS2{caps_, 0, 0, 0};
    locked_ = true;
    lockedRect_ = area;
    return DD_OK;
}

HRESULT SurfaceObject::Unlock(RECT* rect) {
    if (const auto result = Report("Unlock").Rect("rect", rect).InterceptAs<HRESULT>()) {
        return *result;
    }
    // Unlock does not ask whether the surface is lost, so a lock taken before the display went
    // away can still be released.
    if (owner_->closed()) {
        return DDERR_INVALIDOBJECT;
    }
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    // Shows the rectangle remembered from Lock; Unlock's own rectangle is only reported.
    ShowIfPrimary(lockedRect_);
    return DD_OK;
}

HRESULT SurfaceObject::Blt(RECT* destinationRect, IDirectDrawSurface7* source, RECT* sourceRect,
                           DWORD flags, DDBLTFX* effects) {
    SurfaceObject* from = static_cast<SurfaceObject*>(source);
    // The source is reported by kind only, or as null when none is given.
    if (const auto result = Report("Blt")
                                .Rect("dst", destinationRect)
                                .Object("src", from != nullptr ? from->kind() : ApiObject::None)
                                .Rect("srcRect", sourceRect)
                                .Hex("flags", flags)
                                .InterceptAs<HRESULT>()) {
        return *result;
    }
    // Only plain copies: no colour fills, no effects.
    if (from == nullptr || effects != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (owner_->closed()) {
        return DDERR_INVALIDOBJECT;
    }
    // Both surfaces of one device: the backend is asked once.
    const unsigned losses = owner_->Losses();
    if (const HRESULT usable = Usable(losses); usable != DD_OK) {
        return usable;
    }
    // A source on another device is checked on that device, asking its own backend state.
    if (from->owner_->closed()) {
        return DDERR_INVALIDOBJECT;
    }
    const unsigned sourceLosses = from->owner_ == owner_ ? losses : from->owner_->Losses();
    if (const HRESULT usable = from->Usable(sourceLosses); usable != DD_OK) {
        return usable;
    }
    // Either surface being locked refuses the copy, so a locked pointer never sees pixels move
    // under it.
    if (locked_ || from->locked_) {
        return DDERR_SURFACEBUSY;
    }
    RECT to;
    RECT at;
    if (!Resolve(destinationRect, to) || !from->Resolve(sourceRect, at)) {
        return DDERR_INVALIDRECT;
    }
    const LONG width = to.right - to.left;
    const LONG height = to.bottom - to.top;
    // Example: a 100 × 50 destination with a 100 × 49 source gives DDERR_UNSUPPORTED.
    if (width != at.right - at.left || height != at.bottom - at.top) {
        return DDERR_UNSUPPORTED;  // no stretching
    }
    // Row by row because each surface's pitch is its own width.
    for (LONG row = 0; row < height; ++row) {
        // memmove: a surface may be blitted onto itself.
        std::memmove(At(to.left, to.top + row), from->At(at.left, at.top + row),
                     static_cast<std::size_t>(width));
    }
    // Only the destination rectangle is shown, and only if this surface is a primary one.
    ShowIfPrimary(to);
    return DD_OK;
}

HRESULT SurfaceObject::Restore() {
    if (const auto result = Report("Restore").InterceptAs<HRESULT>()) {
        return *result;
    }
    if (owner_->closed()) {
        return DDERR_INVALIDOBJECT;
    }
    // The backend is asked to take the display back before Losses, so a display it can recover
    // counts as present now.
    ActiveBackend().RestoreDisplay(owner_->device());
    const unsigned losses = owner_->Losses();
    // Still away: restoredAt_ stays as it was, so the surface stays lost.
    if (owner_->DisplayAway()) {
        return DDERR_WRONGMODE;
    }
    // The pixels are kept as they are; only the loss count is brought up to date.
    restoredAt_ = losses;
    return DD_OK;
}

HRESULT SurfaceObject::SetPalette(IDirectDrawPalette* palette) {
    if (const auto result =
            Report("SetPalette")
                .Object("palette", palette != nullptr ? ApiObject::Palette : ApiObject::None)
                .InterceptAs<HRESULT>()) {
        return *result;
    }
    if (owner_->closed()) {
        return DDERR_INVALIDOBJECT;
    }
    PaletteObject* attached = static_cast<PaletteObject*>(palette);
    if (attached != nullptr) {
        // Held before the old palette is dropped, so setting the same palette again goes 1 → 2 → 1
        // and does not free it.
        attached->Hold();
    }
    if (palette_ != nullptr) {
        palette_->Drop();
    }
    palette_ = attached;
    // An empty changed rectangle with paletteChanged set tells the backend every pixel changed
    // colour; a null palette detaches.
    ShowIfPrimary(RECT{}, true);
    return DD_OK;
}

// ---- Devices -----------------------------------------------------------------

ULONG DeviceObject::AddRef() {
    return Counted(Report("AddRef"), [this] { return ++references_; });
}

ULONG DeviceObject::Release() {
    return Counted(Report("Release"), [this] {
        const ULONG left = --references_;
        if (left == 0) {
            // The slot is cleared only if it still points here, since ResetDirectDraw may have
            // emptied the list.
            if (static_cast<std::size_t>(device_) < State.devices.size() &&
                State.devices[device_] == this) {
                State.devices[device_] = nullptr;
            }
            // The monitor is given back at once, even while surfaces and palettes keep the record
            // alive.
            ActiveBackend().CloseDevice(device_);
            FreeIfUnused();
        }
        return left;
    });
}

HRESULT DeviceObject::SetCooperativeLevel(HWND window, DWORD flags) {
    if (const auto result = Report("SetCooperativeLevel")
                                .Handle("hwnd", window)
                                .Hex("flags", flags)
                                .InterceptAs<HRESULT>()) {
        return *result;
    }
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Full screen and exclusive go together, and neither with normal.
    if (fullScreen != exclusive || normal == exclusive) {
        return DDERR_INVALIDPARAMS;
    }
    // The window is checked only when the monitor is taken over.
    if (exclusive && !IsLiveWindow(window)) {
        return DDERR_INVALIDPARAMS;
    }
    const ShowIn where =
        (flags & DDSCL_CREATEDEVICEWINDOW) != 0 ? ShowIn::OwnWindow : ShowIn::ProgramWindow;
    Backend& backend = ActiveBackend();
    const Outcome granted =
        exclusive ? backend.TakeMonitor(device_, window, where) : backend.ShareMonitor(device_);
    if (granted != Outcome::Done) {
        return ErrorCode(granted);
    }
    // Flags are stored only once the backend agreed; a refusal leaves the previous level in force.
    level_ = flags;
    return DD_OK;
}

HRESULT DeviceObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                     DWORD refreshRate, DWORD flags) {
    if (const auto result = Report("SetDisplayMode")
                                .Int("width", width)
                                .Int("height", height)
                                .Int("bpp", bitsPerPixel)
                                .Int("refresh", refreshRate)
                                .Hex("flags", flags)
                                .InterceptAs<HRESULT>()) {
        return *result;
    }
    // Any earlier exclusive level counts, including one whose mode was never set.
    if ((level_ & DDSCL_EXCLUSIVE) == 0) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    // Every surface holds one byte per pixel, so only palettised modes exist.
    if (bitsPerPixel != 8 || width == 0 || height == 0 || width > MaxSurfaceSide ||
        height > MaxSurfaceSide || refreshRate > 1000 || flags != 0) {
        return DDERR_INVALIDMODE;
    }
    if (const Outcome set =
            ActiveBackend().SetMode(device_, static_cast<int>(width), static_cast<int>(height));
        set != Outcome::Done) {
        return ErrorCode(set);
    }
    // The mode is recorded only after the backend accepted it, so a refused mode leaves the
    // primary surface at the old size.
    modeSet_ = true;
    modeWidth_ = static_cast<int>(width);
    modeHeight_ = static_cast<int>(height);
    return DD_OK;
}

// The primary surface is the screen: its size is the mode's, or the
// desktop's before a mode is set. Other surfaces are as large as described.
HRESULT DeviceObject::SurfaceSize(const DDSURFACEDESC2& description, int& width,
                                  int& height) const {
    // A primary surface must not give a size; any other surface must give both width and height.
    const DWORD sizeFlags = description.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT);
    if ((description.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0) {
        if (sizeFlags != 0) {
            return DDERR_INVALIDPARAMS;
        }
        if (primaryExists_) {
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        }
        // The monitor is asked for only when no mode has been set.
        const MonitorInfo monitor = modeSet_ ? MonitorInfo{} : ActiveBackend().Monitor(monitor_);
        width = modeSet_ ? modeWidth_ : monitor.width;
        height = modeSet_ ? modeHeight_ : monitor.height;
    } else {
        if (sizeFlags != (DDSD_WIDTH | DDSD_HEIGHT)) {
            return DDERR_INVALIDPARAMS;
        }
        // Clamping to MaxSurfaceSide + 1 keeps a huge DWORD from turning negative as int; it then
        // fails the fits check. Example: a width of 4000000000 becomes 8193 and is refused.
        width = static_cast<int>(std::min<DWORD>(description.dwWidth, MaxSurfaceSide + 1));
        height = static_cast<int>(std::min<DWORD>(description.dwHeight, MaxSurfaceSide + 1));
    }
    const bool fits =
        width > 0 && height > 0 && width <= MaxSurfaceSide && height <= MaxSurfaceSide;
    return fits ? DD_OK : DDERR_INVALIDPARAMS;
}

HRESULT DeviceObject::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                    IUnknown* outer) {
    const bool given = description != nullptr;
    const auto result = Report("CreateSurface")
                            .Hex("flags", given ? description->dwFlags : 0)
                            .Hex("caps", given ? description->ddsCaps.dwCaps : 0)
                            .Int("width", given ? description->dwWidth : 0)
                            .Int("height", given ? description->dwHeight : 0)
                            .InterceptAs<HRESULT>();
    // The out-pointer is nulled before an intercepted result is returned, as Backend::Intercept
    // promises for creating calls.
    if (surface != nullptr) {
        *surface = nullptr;
    }
    if (result) {
        return *result;
    }
    if (!given || surface == nullptr || description->dwSize != sizeof(DDSURFACEDESC2) ||
        (description->dwFlags & DDSD_CAPS) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // SetCooperativeLevel must have succeeded first.
    if (level_ == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    int width = 0;
    int height = 0;
    if (const HRESULT sized = SurfaceSize(*description, width, height); sized != DD_OK) {
        return sized;
    }
    const DWORD caps = description->ddsCaps.dwCaps;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    // Set before the surface exists, so SurfaceSize refuses a second primary from now on.
    primaryExists_ = primaryExists_ || primary;
    *surface = new SurfaceObject(this, primary, width, height, caps);
    return DD_OK;
}

HRESULT DeviceObject::CreatePalette(DWORD flags, PALETTEENTRY* entries,
                                    IDirectDrawPalette** palette, IUnknown* outer) {
    const auto result = Report("CreatePalette").Hex("flags", flags).InterceptAs<HRESULT>();
    // Nulled first, as in CreateSurface, so even a refused call leaves no stale pointer.
    if (palette != nullptr) {
        *palette = nullptr;
    }
    if (result) {
        return *result;
    }
    if (entries == nullptr || palette == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if (level_ == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    // Without DDPCAPS_ALLOW256 the copied entries 0 and 255 are replaced in the constructor.
    if ((flags & DDPCAPS_8BIT) == 0) {
        return DDERR_UNSUPPORTED;  // surfaces are 8-bit, so are palettes
    }
    *palette = new PaletteObject(this, entries, (flags & DDPCAPS_ALLOW256) != 0);
    return DD_OK;
}

HRESULT DeviceObject::WaitForVerticalBlank(DWORD flags, HANDLE event) {
    if (const auto result =
            Report("WaitForVerticalBlank").Hex("flags", flags).InterceptAs<HRESULT>()) {
        return *result;
    }
    // Both accepted flags wait for the start of the next blank through the backend.
    if (flags == DDWAITVB_BLOCKBEGINEVENT) {
        return DDERR_UNSUPPORTED;
    }
    if ((flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) || event != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    ActiveBackend().WaitForVerticalBlank(device_);
    return DD_OK;
}

// ---- Enumeration ---------------------------------------------------------------

// The platform's special identifiers for the emulated and hardware drivers of
// the primary display.
bool MeansPrimary(const GUID* guid) {
    // Compares the pointer value, not the GUID it points at, so null, 1 and 2 are never
    // dereferenced.
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(guid);
    return value == 0 || value == 1 || value == 2;
}

}  // namespace

// Only the device list is emptied: objects still alive and the live count stay, and device numbers
// start again at 0.
void ResetDirectDraw() {
    State.devices.clear();
}

// Devices, surfaces and palettes not yet freed; a closed device whose surfaces remain still
// counts.
int LiveDirectDrawObjects() {
    return State.live;
}

}  // namespace platform

using platform::CallReport;

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
    if (const auto result =
            CallReport("DirectDrawEnumerateExA").Hex("flags", flags).InterceptAs<HRESULT>()) {
        return *result;
    }
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    platform::Backend& backend = platform::ActiveBackend();
    // The entry without a GUID comes first; a cancel there ends enumeration with DD_OK.
    if (backend.ReportsGuidlessEntry()) {
        // Local arrays, so the callback gets strings it may write to.
        char description[] = "Primary Display Driver";
        char name[] = "display";
        if (callback(nullptr, description, name, context, nullptr) == DDENUMRET_CANCEL) {
            return DD_OK;
        }
    }
    // Without DDENUM_ATTACHEDSECONDARYDEVICES only the GUID-less entry is reported. With it,
    // monitor 0 is reported again, this time with its GUID.
    if ((flags & DDENUM_ATTACHEDSECONDARYDEVICES) == 0) {
        return DD_OK;
    }
    const int count = backend.MonitorCount();
    for (int i = 0; i < count; ++i) {
        // The callback gets copies it may write to.
        platform::MonitorInfo monitor = backend.Monitor(i);
        // Handles start at 1, so no monitor gets a null handle.
        const HMONITOR handle = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(i + 1));
        if (callback(&monitor.guid, monitor.description, monitor.name, context, handle) ==
            DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
    // The number the device will get is its position in the list; it is reported even if creation
    // then fails.
    const int device = static_cast<int>(platform::State.devices.size());
    // The special values 1 and 2 are not real pointers, so they are reported as a null GUID rather
    // than read.
    const bool special = platform::MeansPrimary(guid) && guid != nullptr;
    const auto result = CallReport("DirectDrawCreateEx", platform::ApiObject::None, device)
                            .Guid("guid", special ? nullptr : guid)
                            .InterceptAs<HRESULT>();
    if (directDraw != nullptr) {
        *directDraw = nullptr;
    }
    if (result) {
        return *result;
    }
    if (directDraw == nullptr || !(iid == IID_IDirectDraw7)) {
        return DDERR_INVALIDPARAMS;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    platform::Backend& backend = platform::ActiveBackend();
    const int count = backend.MonitorCount();
    // Only a real GUID is dereferenced and matched against each monitor; the loop stops at the
    // first match.
    int monitor = platform::MeansPrimary(guid) ? 0 : -1;
    for (int i = 0; monitor < 0 && i < count; ++i) {
        if (backend.Monitor(i).guid == *guid) {
            monitor = i;
        }
    }
    // Also catches the primary when the backend reports no monitors at all (monitor 0, count 0).
    if (monitor < 0 || monitor >= count) {
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    // The backend reserves the device before anything is allocated; on failure the list is
    // unchanged, so the same number is tried next time.
    if (const platform::Outcome opened = backend.OpenDevice(device, monitor);
        opened != platform::Outcome::Done) {
        return platform::ErrorCode(opened);
    }
    // The creator's reference is the one handed back through directDraw.
    auto* created = new platform::DeviceObject(device, monitor);
    platform::State.devices.push_back(created);
    *directDraw = static_cast<IDirectDraw7*>(created);
    return DD_OK;
}
