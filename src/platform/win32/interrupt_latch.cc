#include <windows.h>

#include <atomic>

#include "platform/system.h"

namespace lumwick {

namespace {

std::atomic<DWORD> g_interrupt{0};  // the console event that came, plus one, or 0

BOOL WINAPI OnConsoleEvent(DWORD event) {
  DWORD none = 0;
  g_interrupt.compare_exchange_strong(none, event + 1);
  return TRUE;  // noted: the program ends at its next step
}

}  // namespace

InterruptLatch::InterruptLatch() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptLatch::~InterruptLatch() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

bool InterruptLatch::Interrupted() { return g_interrupt.load() != 0; }

void InterruptLatch::EndAsInterrupted() {
  // The exit code of a console program that Ctrl-C has ended.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace lumwick
