#include "platform/win32_window.h"

namespace zel {
namespace {

constexpr wchar_t kWindowClass[] = L"ZelSchemeRelayWindow";

}  // namespace

Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool Win32Window::Create(const std::wstring& caption) {
  if (hwnd_ != nullptr) {
    SetCaption(caption);
    return true;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32Window::WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  // A second window in the same process finds the class already there.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  // WS_OVERLAPPEDWINDOW without WS_VISIBLE: a top-level window that the
  // desktop can address by its caption, never shown.
  hwnd_ = CreateWindowExW(0, kWindowClass, caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                          this);
  return hwnd_ != nullptr;
}

void Win32Window::SetCaption(const std::wstring& caption) {
  if (hwnd_ != nullptr) SetWindowTextW(hwnd_, caption.c_str());
}

void Win32Window::Pump() {
  // A close handler that pumps again must not run itself a second time.
  const bool outer = !pumping_;
  pumping_ = true;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      RequestClose();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (outer) pumping_ = false;
  if (close_requested_) RunCloseHandler();
}

WakeReason Win32Window::Wait(HANDLE handle, int bound_ms, WaitMessages messages) {
  if (close_wake_) {
    close_wake_ = false;
    return WakeReason::kCloseRequested;
  }
  // Without MWMO_INPUTAVAILABLE the wait wakes for messages that arrived
  // since the queue was last looked at, not for those already seen: a
  // message left in the queue wakes one wait, not every one.
  const DWORD wake_on = messages == WaitMessages::kWake ? QS_ALLINPUT : QS_POSTMESSAGE;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(bound_ms > 0 ? bound_ms : 0);
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD count = handle != nullptr ? 1 : 0;
    const DWORD result = MsgWaitForMultipleObjectsEx(count, &handle, left, wake_on, 0);
    if (count == 1 && result == WAIT_OBJECT_0) return WakeReason::kChanged;
    if (result == WAIT_OBJECT_0 + count) {
      if (messages == WaitMessages::kWake) return WakeReason::kMessages;
      if (CloseMessageWaiting()) return WakeReason::kCloseRequested;
      if (left == 0) return WakeReason::kBound;
      continue;
    }
    if (result == WAIT_TIMEOUT) return WakeReason::kBound;
    // The handle cannot be waited for (WAIT_FAILED): the rest of the bound
    // without it.
    if (count == 0) {
      Sleep(left);
      return WakeReason::kBound;
    }
    handle = nullptr;
  }
}

bool Win32Window::CloseMessageWaiting() {
  // Posted messages only: sent ones are not dispatched by this look.
  MSG message;
  constexpr UINT kLook = PM_NOREMOVE | PM_QS_POSTMESSAGE;
  return PeekMessageW(&message, nullptr, WM_CLOSE, WM_CLOSE, kLook) ||
         PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, kLook);
}

void Win32Window::RequestClose() {
  close_requested_ = true;
  if (pumping_) {
    RunCloseHandler();
  } else {
    close_wake_ = true;
  }
}

void Win32Window::RunCloseHandler() {
  if (!close_handler_) return;  // kept until a handler is set and messages are processed
  close_requested_ = false;
  close_wake_ = false;
  std::function<void()> handler = close_handler_;
  handler();
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_CLOSE:
        // The window stays: the close handler ends the process.
        self->RequestClose();
        return 0;
      case WM_QUERYENDSESSION:
        self->RequestClose();
        return TRUE;
      case WM_ENDSESSION:
        // The session really ends: once this message is answered the system
        // may end the process at any moment, so the handler runs now, even
        // inside another modal loop.
        if (wparam) {
          self->close_requested_ = true;
          self->RunCloseHandler();
        }
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace zel
