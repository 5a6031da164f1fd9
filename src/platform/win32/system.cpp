// Time, message boxes, beep, the registry value, the single-instance lock and the window picture.
#include "win32/win32_internal.h"

#include "vcl/Cp1252.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

class TSystemClock : public win32::TClockSource {
public:
    std::int64_t Counter() override { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }
    std::int64_t Frequency() override { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
    std::uint32_t Milliseconds() override {
        const std::int64_t f = Frequency();
        return f > 0 ? static_cast<std::uint32_t>(static_cast<__int128>(Counter()) * 1000 / f) : 0;
    }
};

struct TSystem {
    win32::TClockSource* clock = nullptr;
    win32::TMessageBoxSink boxSink;
    win32::TBeepSink beepSink;
    std::function<bool()> probe;
    int probeResult = -1;  // -1 not asked yet
    int lockFd = -1;
    std::string lockPath;
};

TSystem& Sys() {
    static TSystem s;
    return s;
}

bool RealGraphicsProbe() {
    if (!win32::EnsureVideo())
        return false;
    win32::ApplyGLWindowAttributes();
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w)
        return false;
    bool ok = false;
    if (SDL_GLContext ctx = SDL_GL_CreateContext(w)) {
        // Depth and stencil live in framebuffer objects (packed depth-stencil comes with them).
        ok = SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") &&
             (SDL_GL_ExtensionSupported("GL_ARB_texture_env_combine") ||
              SDL_GL_ExtensionSupported("GL_EXT_texture_env_combine"));
        SDL_GL_MakeCurrent(w, nullptr);
        SDL_GL_DeleteContext(ctx);
    }
    SDL_DestroyWindow(w);
    return ok;
}

bool GraphicsUsable() {
    TSystem& s = Sys();
    if (s.probe)
        return s.probe();
    if (s.probeResult < 0)
        s.probeResult = RealGraphicsProbe() ? 1 : 0;
    return s.probeResult == 1;
}

struct TButtonSet {
    int count;
    SDL_MessageBoxButtonData buttons[2];
};

TButtonSet ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {2, {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}}};
    case MB_YESNO:
        return {2, {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}}};
    default:
        return {1, {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
                    {0, 0, nullptr}}};
    }
}

} // namespace

// The registry key object (only the DirectX key exists).
struct TWin32RegKey {
    int kind = 0;
};

namespace win32 {

const char* const kDirectXVersion = "4.09.00.0904";

std::int64_t TFakeClock::Counter() {
    ++reads_;
    const std::int64_t now = ns_;
    ns_ += step_;
    if (frequency_ <= 0)
        return 0;
    return static_cast<std::int64_t>(static_cast<__int128>(now) * frequency_ / 1000000000);
}

std::uint32_t TFakeClock::Milliseconds() {
    ++reads_;
    const std::int64_t now = ns_;
    ns_ += step_;
    return static_cast<std::uint32_t>(now / 1000000);
}

void SetClockSource(TClockSource* clock) { Sys().clock = clock; }

TClockSource& Clock() {
    static TSystemClock system;
    return Sys().clock ? *Sys().clock : system;
}

void SetMessageBoxSink(TMessageBoxSink sink) { Sys().boxSink = std::move(sink); }
void SetBeepSink(TBeepSink sink) { Sys().beepSink = std::move(sink); }

bool Headless() {
    const char* v = std::getenv("CAIRNFALL_HEADLESS");
    return v && std::strcmp(v, "1") == 0;
}

void SetGraphicsProbe(std::function<bool()> probe) { Sys().probe = std::move(probe); }

namespace {

// A folder only this user can write: a real folder (no link), owned by the user, with no write
// permission for group or others.
bool PrivateFolder(const std::string& dir) {
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder made if it is missing; usable only when it is private afterwards (someone else may
// have made it first).
bool MakePrivateFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return PrivateFolder(dir);
}

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

enum class TLockAttempt { Taken, HeldElsewhere, Unusable };

TLockAttempt TryInstanceLock(const std::string& lockPath) {
    TSystem& s = Sys();
    if (s.lockFd >= 0 && s.lockPath == lockPath)
        return TLockAttempt::Taken;  // this process holds it
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return TLockAttempt::Unusable;
    // A lock file someone else made is not one of ours: whoever holds it is no instance of
    // this player's game.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return TLockAttempt::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? TLockAttempt::HeldElsewhere : TLockAttempt::Unusable;
    }
    win32::ReleaseInstanceLock();
    s.lockFd = fd;
    s.lockPath = lockPath;
    return TLockAttempt::Taken;
}

// The lock file of place `index` (0 the runtime folder, 1 our folder in the temp folder, 2 our
// folder in the cache folder), its folder made when it is missing; nothing when the place is not
// usable. Made only when asked for, so a start that takes the lock in the runtime folder leaves
// nothing in the other places.
constexpr int kLockPlaces = 3;
std::optional<std::string> LockPlace(int index) {
    if (index == 0) {
        const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
        return runtime.empty() ? std::nullopt : std::optional<std::string>(runtime + "/cairnfall.lock");
    }
    if (index == 1) {
        // The shared temp folder only through a folder of our own in it: anyone can make files
        // there, and a lock file made and held by another user would keep the game from starting.
        const std::string tmp = AbsoluteEnv("TMPDIR");
        const std::string own = (tmp.empty() ? std::string("/tmp") : tmp) + "/cairnfall-" +
                                std::to_string(static_cast<unsigned long>(::geteuid()));
        return MakePrivateFolder(own) ? std::optional<std::string>(own + "/cairnfall.lock") : std::nullopt;
    }
    std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
    if (cache.empty() && !AbsoluteEnv("HOME").empty())
        cache = AbsoluteEnv("HOME") + "/.cache";
    if (cache.empty())
        return std::nullopt;
    ::mkdir(cache.c_str(), 0700);
    return MakePrivateFolder(cache + "/cairnfall") ? std::optional<std::string>(cache + "/cairnfall/cairnfall.lock")
                                                   : std::nullopt;
}

} // namespace

std::vector<std::string> InstanceLockCandidates() {
    std::vector<std::string> out;
    for (int i = 0; i < kLockPlaces; ++i)
        if (auto path = LockPlace(i))
            out.push_back(*path);
    return out;
}

std::string InstanceLockPath() {
    for (int i = 0; i < kLockPlaces; ++i)
        if (auto path = LockPlace(i))
            return *path;
    return std::string();
}

bool AnotherInstanceRunning(const std::string& lockPath) {
    return TryInstanceLock(lockPath) == TLockAttempt::HeldElsewhere;
}

bool AnotherInstanceRunning() {
    for (int i = 0; i < kLockPlaces; ++i) {
        const auto path = LockPlace(i);
        if (!path)
            continue;
        switch (TryInstanceLock(*path)) {
        case TLockAttempt::Taken:
            return false;
        case TLockAttempt::HeldElsewhere:
            return true;
        case TLockAttempt::Unusable:
            break;
        }
    }
    return false;  // no lock to be had anywhere: nothing shows another instance
}

void ReleaseInstanceLock() {
    TSystem& s = Sys();
    if (s.lockFd >= 0) {
        ::close(s.lockFd);
        s.lockFd = -1;
        s.lockPath.clear();
    }
}

std::vector<std::uint8_t> IconPixels() {
    // Three stones stacked on a dark socket, on a transparent ground.
    std::vector<std::uint8_t> px(kIconSize * kIconSize * 4, 0);
    auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
                std::uint8_t* p = &px[(y * kIconSize + x) * 4];
                p[0] = edge ? static_cast<std::uint8_t>(r / 2) : r;
                p[1] = edge ? static_cast<std::uint8_t>(g / 2) : g;
                p[2] = edge ? static_cast<std::uint8_t>(b / 2) : b;
                p[3] = 255;
            }
    };
    fill(4, 26, 28, 31, 70, 70, 80);     // socket
    fill(7, 19, 25, 26, 200, 150, 90);   // bottom stone
    fill(10, 12, 24, 19, 170, 120, 70);  // middle stone
    fill(12, 4, 20, 12, 220, 180, 110);  // top stone
    return px;
}

void ResetSystem() {
    TSystem& s = Sys();
    s.clock = nullptr;
    s.boxSink = nullptr;
    s.beepSink = nullptr;
    s.probe = nullptr;
}

void ResetForTests() {
    ResetWindows();
    ResetSystem();
}

} // namespace win32

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    TSystem& s = Sys();
    if (s.boxSink)
        return s.boxSink(t, c, type);
    const TButtonSet set = ButtonsFor(type);
    const int fallback = set.buttons[0].buttonid;
    // Paragraphs are CR LF separated in the program's texts; SDL and the terminal want LF.
    std::string ut = vcl::Cp1252ToUtf8(t);
    for (std::size_t p; (p = ut.find("\r\n")) != std::string::npos;)
        ut.erase(p, 1);
    const std::string uc = vcl::Cp1252ToUtf8(c);
    if (!win32::Headless()) {
        SDL_MessageBoxData data;
        std::memset(&data, 0, sizeof data);
        const UINT icon = type & MB_ICONMASK;
        data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
        data.window = IsWindow(owner) ? owner->sdl : nullptr;
        data.title = uc.c_str();
        data.message = ut.c_str();
        data.numbuttons = set.count;
        data.buttons = set.buttons;
        int pressed = 0;
        if (SDL_ShowMessageBox(&data, &pressed) == 0)
            return pressed > 0 ? pressed : (set.count == 2 ? set.buttons[1].buttonid : fallback);
    }
    std::fprintf(stderr, "[%s] %s\n", uc.c_str(), ut.c_str());
    std::fflush(stderr);
    return fallback;
}

BOOL MessageBeep(UINT type) {
    TSystem& s = Sys();
    if (s.beepSink) {
        s.beepSink(type);
        return TRUE;
    }
    if (::isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
    return TRUE;
}

void win32::TClockSource::Sleep(std::uint32_t Milliseconds) { SDL_Delay(Milliseconds); }

DWORD GetTickCount() { return win32::Clock().Milliseconds(); }

void Sleep(DWORD Milliseconds) { win32::Clock().Sleep(Milliseconds); }

BOOL QueryPerformanceFrequency(LONGLONG* frequency) {
    if (!frequency)
        return FALSE;
    const std::int64_t f = win32::Clock().Frequency();
    *frequency = f > 0 ? f : 0;
    return f > 0 ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(LONGLONG* count) {
    if (!count)
        return FALSE;
    if (win32::Clock().Frequency() <= 0) {
        *count = 0;
        return FALSE;
    }
    *count = win32::Clock().Counter();
    return TRUE;
}

namespace {
TWin32RegKey directXKey{1};

bool SameKeyPath(const char* a, const char* b) {
    std::string x = a ? a : "";
    while (!x.empty() && (x.front() == '\\' || x.front() == '/'))
        x.erase(0, 1);
    while (!x.empty() && (x.back() == '\\' || x.back() == '/'))
        x.pop_back();
    return vcl::SameTextAscii(x, b);
}
} // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    if (key != HKEY_LOCAL_MACHINE)
        return ERROR_FILE_NOT_FOUND;
    if (!SameKeyPath(subKey, "Software\\Microsoft\\DirectX"))
        return ERROR_FILE_NOT_FOUND;
    *result = &directXKey;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (key != &directXKey)
        return ERROR_INVALID_HANDLE;
    if (!name || !vcl::SameTextAscii(name, "Version") || !GraphicsUsable())
        return ERROR_FILE_NOT_FOUND;
    const DWORD needed = static_cast<DWORD>(std::strlen(win32::kDirectXVersion) + 1);
    if (type)
        *type = REG_SZ;
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_HANDLE;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, win32::kDirectXVersion, needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) { return key == &directXKey ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }
