#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/desktop.h"
#include "gui/qt_main_window.h"
#include "gui/qt_translations.h"
#include "platform/system.h"

namespace {

constexpr char kHelp[] =
    "usage: lumwick\n"
    "       lumwick --help | --version\n"
    "\n"
    "Opens Lumwick's window, which hides BM98 charts by renaming them from .bms to .$$$\n"
    "according to the game's clear.dat and two levels. The same run from a terminal:\n"
    "lumwick-cli --help. More in the manual page: man lumwick.\n"
    "\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n";

// The text that --help or --version asks for, or null to open the window. Looked for before
// Qt starts, which needs a display and would open a window.
const char* TextAskedFor(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return "lumwick " LUMWICK_VERSION "\n";
  }
  return nullptr;
}

// Whether the window has no display to open on. Qt would end the program with an abort and
// advice to reinstall it. A platform named by hand (QT_QPA_PLATFORM, -platform: offscreen,
// vnc, ...) is left to Qt.
bool NoDisplay(int argc, char** argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
    if (std::strcmp(arg, "-platform") == 0 || std::strncmp(arg, "-platform=", 10) == 0) {
      return false;
    }
  }
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* text = TextAskedFor(argc, argv)) {
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (NoDisplay(argc, argv)) {
    std::fputs(
        "lumwick: the window needs a desktop (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "lumwick-cli makes the same run from a terminal\n",
        stderr);
    return 1;
  }
  // The layout is in pixels and stays so whatever the screen's density, unless the user
  // asks Qt for scaling.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING") &&
      qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  QApplication application(argc, argv);
  // Qt's own dialogs and buttons in the window's language, where the system has them.
  QTranslator qt_japanese;
  if (lumwick::LoadQtJapanese(qt_japanese)) QCoreApplication::installTranslator(&qt_japanese);
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QStringLiteral("lumwick"));

  lumwick::PrepareProcess();
  std::unique_ptr<lumwick::Platform> platform = lumwick::MakeSystemPlatform();
  lumwick::QtDesktop desktop;
  // Asked to end, the program shuts down as when its window is closed, so that the game
  // directory is saved. The request arrives on another thread: the event loop takes it over.
  lumwick::EndRequests end_requests([&application] {
    QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  lumwick::QtMainWindow form(*platform, desktop);
  form.show();
  return QApplication::exec();
}
