/*
 * Implements the host hooks on the Windows API. prepareProcess and finishProcess bracket the
 * process's run: the first finds a console for the output and initialises COM on the calling
 * thread, and the second uninitialises COM only if that worked. The other methods read the
 * effective DPI of a monitor and the user's app theme, set dark mode on a window's title bar
 * through DWM, and recognise the native message that announces a colour change.
 */
#include "host/windows/windows_host_platform.h"

#include <QByteArray>
#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <iostream>

namespace tessaly {

namespace {

constexpr int defaultDpi = 96;
// DWMWA_USE_IMMERSIVE_DARK_MODE; SDKs before Windows 11 do not name it.
constexpr DWORD immersiveDarkModeAttribute = 20;

// A console of the process's own, for debugging output when it was not started from a console.
void openDebugConsole()
{
    // AllocConsole fails when the process already has a console, and then the standard streams are
    // left as they are.
    if (!AllocConsole())
        return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Brings the C++ streams back in step with the reopened C streams, so std::cout and std::cerr
    // also reach the new console.
    std::ios::sync_with_stdio();
}

}  // namespace

void WindowsHostPlatform::prepareProcess()
{
    // Output shows in the command prompt that started the program.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openDebugConsole();
    // SUCCEEDED also covers S_FALSE (COM already initialised on this thread), which still needs
    // its own CoUninitialize; a failure such as a different apartment model leaves the flag false.
    m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void WindowsHostPlatform::finishProcess()
{
    if (m_comInitialised)
        CoUninitialize();
    // Cleared so that a second call does not uninitialise COM again.
    m_comInitialised = false;
}

int WindowsHostPlatform::monitorDpi(QPoint point) const
{
    // The nearest monitor, so a point outside every screen still gets one; only the horizontal DPI
    // is returned.
    const HMONITOR monitor = MonitorFromPoint(POINT{point.x(), point.y()}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = defaultDpi;
    UINT dpiY = defaultDpi;
    if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return defaultDpi;
    return static_cast<int>(dpiX);
}

std::optional<bool> WindowsHostPlatform::systemUsesDarkTheme() const
{
    DWORD appsUseLightTheme = 0;
    DWORD size = sizeof(appsUseLightTheme);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &appsUseLightTheme, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // A value of 0 means apps use the dark theme; a missing key or value gives no answer instead.
    return appsUseLightTheme == 0;
}

void WindowsHostPlatform::applyTitleBarTheme(QWidget& window, bool dark)
{
    const BOOL useDarkMode = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), immersiveDarkModeAttribute, &useDarkMode,
                          sizeof(useDarkMode));
}

bool WindowsHostPlatform::isThemeChangeMessage(const QByteArray& eventType, void* message) const
{
    // The event type is checked first, because message points to a MSG only for this event type.
    return eventType == "windows_generic_MSG" &&
           static_cast<const MSG*>(message)->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

}  // namespace tessaly
