#include <QApplication>
#include <QIcon>
#include <memory>

#include "gui/desktop.h"
#include "gui/qt_main_window.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  // The layout is in pixels and stays so whatever the screen's density, unless the user
  // asks Qt for scaling.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING") &&
      qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  QApplication application(argc, argv);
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
