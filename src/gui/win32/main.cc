// Lumwick.exe: the window, on Windows.

// clang-format off
#include <windows.h>
#include <objbase.h>  // needs windows.h first
#include <commctrl.h>
// clang-format on

#include <memory>

#include "gui/win32/win32_main_window.h"
#include "platform/system.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  lumwick::PrepareProcess();
  // The folder chooser is a shell dialog and wants COM on this thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The list window's list views and the progress window's bar.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  std::unique_ptr<lumwick::Platform> platform = lumwick::MakeSystemPlatform();
  int code;
  {
    lumwick::Win32MainWindow window(instance, *platform);
    code = window.Run();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
