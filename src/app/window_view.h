#pragma once

// What the window's behaviour asks of a window toolkit: the texts of its three boxes and its
// check box, the buttons' busy state, the two boxes, the folder chooser and the clipboard.
// Texts cross this interface in UTF-8; each toolkit converts to its own strings.

#include <optional>
#include <string>

namespace lumwick {

class WindowView {
 public:
  virtual ~WindowView() = default;

  virtual std::string GameDirectoryText() = 0;
  virtual void SetGameDirectoryText(const std::string& text) = 0;
  virtual std::string EasyText() = 0;
  virtual std::string HardText() = 0;
  virtual bool ReportChecked() = 0;
  // Both buttons disabled while busy, and the busy state shown at once: a run keeps the
  // event loop waiting.
  virtual void SetBusy(bool busy) = 0;

  // The message box (no icon, one "OK" button) and the error box (the stop icon, one "OK"
  // button), captioned `title`; each returns when it is closed.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
  // A folder chosen by the user, or nullopt when the user cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt) = 0;
  // Replaces the clipboard's whole content; false when the clipboard cannot be taken.
  virtual bool PlaceOnClipboard(const std::string& text) = 0;
};

}  // namespace lumwick
