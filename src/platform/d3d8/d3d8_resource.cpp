// The resources: reference counts and pool bookkeeping, vertex and index buffers, textures and
// their levels, surfaces. Each keeps a CPU copy that the back end mirrors after an unlock.
#include "d3d8/d3d8_core.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace d3d8impl {


// The resource registers with its device here and leaves in the destructor. The pointer is kept
// without AddRef and may be null, in which case both calls are skipped.
ResourceCore::ResourceCore(DeviceBase* device, D3DPOOL pool, DWORD usage)
    : device_(device), pool_(pool), usage_(usage) {
    if (device_) device_->Track(this);
}

ResourceCore::~ResourceCore() {
    if (device_) device_->Untrack(this);
}

// Shared by the GetDevice methods here. Success adds a reference that the caller must release, as
// with other COM getters; a null device fails, but still puts null in the caller's pointer.
static HRESULT DeviceOf(DeviceBase* d, IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = d;
    if (!d) return D3DERR_INVALIDCALL;
    d->AddRef();
    return D3D_OK;
}

VertexBuffer::VertexBuffer(DeviceBase* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceCore(device, pool, usage), Data(length), FVF(fvf) {
    Kind = 'V';
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) { return DeviceOf(device_, device); }

// Common part of both buffer locks: checks the range, then records it so that Unlock can report it
// to the device. A refused call leaves the recorded lock as it was, and a second lock before the
// unlock is refused.
static HRESULT LockRange(std::vector<BYTE>& data, bool& locked, UINT& lockOffset, UINT& lockSize,
                         DWORD& lockFlags, UINT offset, UINT size, BYTE** out, DWORD flags) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (locked) return D3DERR_INVALIDCALL;
    UINT total = static_cast<UINT>(data.size());
    if (size == 0 && offset == 0) size = total;  // 0, 0 locks everything
    // The offset is tested first, so total - offset can't wrap as offset + size could. With 100
    // bytes, offset 40 and size 60 pass, while size 61 exceeds the 60 left.
    if (offset > total || size > total - offset) return D3DERR_INVALIDCALL;
    locked = true;
    lockOffset = offset;
    lockSize = size;
    lockFlags = flags;
    *out = data.data() + offset;
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    // Held draws must go out before the caller gets a pointer to write through, or they could read
    // the new bytes.
    if (device_) device_->SendHeldDraws();
    return LockRange(Data, Locked, LockOffset, LockSize, LockFlags, offset, size, data, flags);
}

HRESULT VertexBuffer::Unlock() {
    if (!Locked) return D3DERR_INVALIDCALL;
    Locked = false;
    Dirty = true;
    if (device_ && !(LockFlags & D3DLOCK_READONLY)) device_->OnBufferUnlocked(this, LockOffset, LockSize, LockFlags);
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage_, pool_, static_cast<UINT>(Data.size()), FVF};
    return D3D_OK;
}

IndexBuffer::IndexBuffer(DeviceBase* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceCore(device, pool, usage), Data(length), Format(format) {
    Kind = 'I';
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** device) { return DeviceOf(device_, device); }

HRESULT IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (device_) device_->SendHeldDraws();
    HRESULT hr = LockRange(Data, Locked, LockOffset, LockSize, LockFlags, offset, size, data, flags);
    // The caller may now write indices through the pointer, so the maximum kept by MaxIndex no
    // longer holds. A refused lock gives out no pointer and keeps it.
    if (SUCCEEDED(hr)) cacheValid_ = false;
    return hr;
}

HRESULT IndexBuffer::Unlock() {
    if (!Locked) return D3DERR_INVALIDCALL;
    Locked = false;
    Dirty = true;
    if (device_ && !(LockFlags & D3DLOCK_READONLY)) device_->OnBufferUnlocked(this, LockOffset, LockSize, LockFlags);
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {Format, D3DRTYPE_INDEXBUFFER, usage_, pool_, static_cast<UINT>(Data.size())};
    return D3D_OK;
}

// Copies the bytes out with memcpy, which needs no alignment. i counts indices, not bytes: 16-bit
// index 3 sits at bytes 6 and 7. It must lie inside the buffer.
DWORD IndexBuffer::IndexAt(UINT i) const {
    if (Format == D3DFMT_INDEX32) {
        std::uint32_t v;
        std::memcpy(&v, Data.data() + 4 * static_cast<size_t>(i), 4);
        return v;
    }
    std::uint16_t v;
    std::memcpy(&v, Data.data() + 2 * static_cast<size_t>(i), 2);
    return v;
}

// Scans the range and remembers the answer for that exact start and count; another range replaces
// it. An empty range gives 0.
DWORD IndexBuffer::MaxIndex(UINT start, UINT count) {
    if (cacheValid_ && cachedStart_ == start && cachedCount_ == count) return cachedMax_;
    DWORD m = 0;
    for (UINT i = 0; i < count; ++i) m = std::max(m, IndexAt(start + i));
    cachedStart_ = start;
    cachedCount_ = count;
    cachedMax_ = m;
    cacheValid_ = true;
    return m;
}

Texture::Texture(DeviceBase* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : ResourceCore(device, pool, usage), Format(format), BytesPerPixel(d3d8impl::BytesPerPixel(format)) {
    Kind = 'T';
    UINT w = width, h = height;
    // Builds the mip chain by halving, with each side stopping at 1. With levels 0 an 8 x 2
    // texture gets 8 x 2, 4 x 1, 2 x 1 and 1 x 1; a count above four ends there too.
    for (UINT i = 0; levels == 0 || i < levels; ++i) {
        Level l;
        l.Width = w;
        l.Height = h;
        l.Bits.assign(static_cast<size_t>(w) * h * BytesPerPixel, 0);
        Levels.push_back(std::move(l));
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) { return DeviceOf(device_, device); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= Levels.size()) return D3DERR_INVALIDCALL;
    const Level& l = Levels[level];
    *desc = {Format, D3DRTYPE_SURFACE, usage_, pool_, static_cast<UINT>(l.Bits.size()), D3DMULTISAMPLE_NONE,
             l.Width, l.Height};
    return D3D_OK;
}

// Each successful call makes a new Surface, so two calls for one level give two objects. The level
// is checked here because the Surface constructor indexes Levels directly.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= Levels.size()) return D3DERR_INVALIDCALL;
    *surface = new Surface(this, level);
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // A held draw reads the picture as it is now.
    if (device_) device_->SendHeldDraws();
    if (!locked || level >= Levels.size()) return D3DERR_INVALIDCALL;
    Level& l = Levels[level];
    if (l.Locked) return D3DERR_INVALIDCALL;
    if (usage_ & D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL;  // not lockable, as in Direct3D
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(l.Width) ||
            rect->bottom > static_cast<LONG>(l.Height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // The pitch stays that of the whole level, so only the start moves. With a pitch of 256
        // and 4 bytes per pixel, left 8 and top 2 give 2 * 256 + 8 * 4 = 544.
        offset = static_cast<size_t>(rect->top) * Pitch(level) + static_cast<size_t>(rect->left) * BytesPerPixel;
    }
    l.Locked = true;
    locked->Pitch = static_cast<INT>(Pitch(level));
    locked->pBits = l.Bits.data() + offset;
    (void)flags;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= Levels.size() || !Levels[level].Locked) return D3DERR_INVALIDCALL;
    Levels[level].Locked = false;
    // The texture's flag makes EnsureTexture look at its levels; the level's flag picks what is
    // uploaded again.
    Levels[level].Dirty = true;
    Dirty = true;
    if (device_) device_->OnTextureUnlocked(this, level);
    return D3D_OK;
}

Surface::Surface(DeviceBase* device, SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                 D3DMULTISAMPLE_TYPE samples)
    : Kind(kind), Width(width), Height(height), Format(format), Samples(samples), Dev(device) {
    // A created depth surface gets a core, where DepthName keeps the name of its renderbuffer.
    if (kind == SurfaceKind::DepthStencil) Core = new DepthCore(device, this);
    if (Dev) Dev->TrackSurface(this);
}

Surface::Surface(Texture* texture, UINT level)
    : Kind(SurfaceKind::TextureLevel), Width(texture->Levels[level].Width), Height(texture->Levels[level].Height),
      Format(texture->Format), Samples(D3DMULTISAMPLE_NONE), Owner(texture), Level(level), Dev(texture->Device()) {
    // Keeps the texture alive as long as the surface; the destructor gives the reference back as
    // its last step.
    Owner->AddRef();
    if (Dev) Dev->TrackSurface(this);
}

Surface::~Surface() {
    if (Dev) {
        Dev->UntrackSurface(this);
    }
    delete Core;
    if (Owner) Owner->Release();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    if (Kind == SurfaceKind::TextureLevel) {
        usage = Owner->Usage();
        pool = Owner->Pool();
    } else if (Kind == SurfaceKind::BackBuffer) {
        usage = D3DUSAGE_RENDERTARGET;
    } else {
        usage = D3DUSAGE_DEPTHSTENCIL;
    }
    UINT bpp = IsDepthFormat(Format) ? 4 : BytesPerPixel(Format);
    *desc = {Format, D3DRTYPE_SURFACE, usage, pool, Width * Height * bpp, Samples, Width, Height};
    return D3D_OK;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return DeviceOf(Dev, device); }

}  // namespace d3d8impl
