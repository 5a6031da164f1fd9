// The framework log: an HTML text file with a fatal-error box, and the texts of the framework's
// own result codes. The game never opens it, so every write is skipped.
#pragma once

#include "win32/winuser.h"

#include <cstdio>
#include <string>

// Framework result codes.
constexpr HRESULT QDERR_NODIRECT3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT QDERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT QDERR_NOWINDOWABLEDEVICES = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT QDERR_NOHARDWAREDEVICE = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT QDERR_HALNOTCOMPATIBLE = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT QDERR_NOWINDOWEDHAL = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT QDERR_NODESKTOPHAL = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT QDERR_NOHALTHISMODE = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT QDERR_NONZEROREFCOUNT = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT QDERR_MEDIANOTFOUND = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT QDERR_RESIZEFAILED = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT QDERR_NULLREFDEVICE = static_cast<HRESULT>(0x8200000Du);

class TProtokoll {
public:
    TProtokoll();
    ~TProtokoll();
    TProtokoll(const TProtokoll&) = delete;
    TProtokoll& operator=(const TProtokoll&) = delete;

    // Opens (creates) the log file at a host path; false when it cannot be created.
    bool Open(const std::string& hostPath);
    void SetWindow(HWND window) { Window = window; }
    void Close();
    bool Opened() const { return IsOpen; }

    // Level 0 error (then Fatal), 1 plain line, 2 warning. Nothing while the log is closed.
    // A failed write raises vcl::Exception.
    void Write(const std::string& text, int level);
    HRESULT LogError(HRESULT code, int level);
    static std::string ErrorText(HRESULT code);
    // The fatal-error box, then a close request to the window (without one: the log closes).
    void Fatal();

private:
    void Put(const std::string& s);

    std::FILE* LogFile = nullptr;
    HWND Window = nullptr;
    bool IsOpen = false;
};
