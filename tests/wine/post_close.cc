// post_close.exe TITLE: asks the top-level window with caption TITLE to close
// (WM_CLOSE), as the desktop does when the user closes a program or logs off.
// Exit status 0 when the request was posted, 1 when no such window exists.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 1;
  return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
