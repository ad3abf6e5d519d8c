// Watches the live Windows program from outside, as a person would: waits for its window, checks the
// title and the client size, and optionally presses Escape by posting the key to the window.
//
//   live_check WIDTH HEIGHT SECONDS [--escape-after S]
//
// Exit 0 when a top-level window of class "tlv" titled "Tolvarin" with a WIDTH x HEIGHT client area
// appeared within SECONDS and (with --escape-after) closed after Escape; 1 otherwise, with one line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static HWND WaitForWindow(double seconds) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)(seconds * 1000);) {
        HWND window = FindWindowA("tlv", nullptr);
        if (window != nullptr && IsWindowVisible(window)) return window;
        Sleep(100);
    }
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && !std::strcmp(argv[4], "--escape-after"))) {
        std::fprintf(stderr, "usage: live_check WIDTH HEIGHT SECONDS [--escape-after S]\n");
        return 2;
    }
    int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    double seconds = std::atof(argv[3]);
    HWND window = WaitForWindow(seconds);
    if (window == nullptr) {
        std::printf("live_check: no window of class \"tlv\" within %.0f s\n", seconds);
        return 1;
    }
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    RECT client;
    GetClientRect(window, &client);
    std::printf("live_check: window \"%s\", client area %ld x %ld\n", title, client.right, client.bottom);
    if (std::strcmp(title, "Tolvarin") != 0 || client.right != width || client.bottom != height) return 1;
    if (argc == 6) {
        Sleep((DWORD)(std::atof(argv[5]) * 1000));
        if (!IsWindow(window)) {
            std::printf("live_check: the window closed before Escape\n");
            return 1;
        }
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(window, WM_KEYUP, VK_ESCAPE, 1 | (1u << 30) | (1u << 31));
        for (int wait = 0; wait < 300 && IsWindow(window); wait++) Sleep(100);
        if (IsWindow(window)) {
            std::printf("live_check: the window is still open 30 s after Escape\n");
            return 1;
        }
        std::printf("live_check: the window closed after Escape\n");
    }
    return 0;
}
