#include <QApplication>
#include <QIcon>

#include "gui/desktop.h"
#include "gui/main_form.h"
#include "gui/termination.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/resource_limits.h"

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

  lumwick::posix::RaiseOpenFileLimit();
  lumwick::posix::PosixPlatform platform;
  lumwick::QtDesktop desktop;
  // Asked to terminate, the program shuts down as when its window is closed, so that the
  // game directory is saved.
  lumwick::TerminationRequests termination;
  QObject::connect(&termination, &lumwick::TerminationRequests::requested, &application,
                   &QCoreApplication::quit);
  lumwick::TMainForm form(platform, desktop);
  form.show();
  return QApplication::exec();
}
