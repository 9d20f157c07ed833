#include <windows.h>

#include <mutex>

#include "platform/system.h"

namespace lumwick {

// Ctrl-C, Ctrl-Break, the console closing, the user logging off: Windows calls the handler on
// a thread of its own.
struct EndRequests::State {
  std::function<void()> on_request;
};

namespace {

std::mutex handler_mutex;
const std::function<void()>* current_request = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
  std::lock_guard<std::mutex> lock(handler_mutex);
  if (current_request == nullptr) return FALSE;
  (*current_request)();
  return TRUE;
}

}  // namespace

EndRequests::EndRequests(std::function<void()> on_request)
    : state_(std::make_unique<State>(State{std::move(on_request)})) {
  std::lock_guard<std::mutex> lock(handler_mutex);
  current_request = &state_->on_request;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

EndRequests::~EndRequests() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::lock_guard<std::mutex> lock(handler_mutex);
  current_request = nullptr;
}

}  // namespace lumwick
