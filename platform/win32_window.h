// The relay's one window on Windows, and the message pump around it.
//
// The window is created with a caption and never shown; it exists so that the
// desktop can ask the program to close (WM_CLOSE) or tell it that the session
// ends (WM_QUERYENDSESSION, WM_ENDSESSION). Such a request runs the close
// handler, but only while the program processes its messages in Pump(): the
// program is never interrupted anywhere else. A request that arrives while some
// other modal loop dispatches messages (a message box) is kept and handled at
// the next Pump(). The one exception is WM_ENDSESSION for a session that
// really ends: the system may end the process as soon as the message is
// answered, so the handler runs at once.
//
// The program's sleeps and waits are made here too, since a close request
// ends them: a WM_CLOSE or WM_QUIT posted since the queue was last looked at,
// or a close asked for inside another modal loop. Each request ends one wait;
// the request itself stays for the next Pump().
//
// When no window can be made (no desktop, as under Wine without a display),
// everything here still works and simply has no window.
#ifndef ZEL_PLATFORM_WIN32_WINDOW_H_
#define ZEL_PLATFORM_WIN32_WINDOW_H_

#include <windows.h>

#include <functional>
#include <string>

#include "platform/platform.h"

namespace zel {

class Win32Window {
 public:
  Win32Window() = default;
  ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the hidden window; false (and no window) when the desktop refuses.
  bool Create(const std::wstring& caption);
  void SetCaption(const std::wstring& caption);
  void SetCloseHandler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  // Dispatches every pending message without waiting, then runs the close
  // handler if a close was asked for.
  void Pump();
  // Waits until `handle` (null: none) is signalled (kChanged), `bound_ms`
  // milliseconds have passed, a close request comes, or, with
  // WaitMessages::kWake, any message arrives. Without it, messages are left
  // in the queue: only a look for a close request is made when one comes.
  WakeReason Wait(HANDLE handle, int bound_ms, WaitMessages messages);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void RequestClose();
  void RunCloseHandler();
  // Whether a WM_CLOSE or WM_QUIT waits in the queue (left there).
  static bool CloseMessageWaiting();

  HWND hwnd_ = nullptr;
  std::function<void()> close_handler_;
  bool close_requested_ = false;
  // A close asked for outside Pump() that has not yet ended a wait.
  bool close_wake_ = false;
  bool pumping_ = false;
};

}  // namespace zel

#endif  // ZEL_PLATFORM_WIN32_WINDOW_H_
