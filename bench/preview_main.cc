// Measures the Qt window's preview on a game tree: the time from the context menu's preview
// item to the list window shown with its rows, on Qt's offscreen platform.
//
//   lumwick-preview-bench GAME_DIR EASY HARD
//
// Prints "PREVIEW_NS ROWS SORT_NS TITLE_SORT_NS SEARCH_NS": ROWS the charts of the list,
// SORT_NS and TITLE_SORT_NS the time to show every chart sorted by path and by title (a click
// on the header), SEARCH_NS the longest of the keys of a search typed one key at a time
// (each shown before the next). The process's peak memory is measured
// from outside (lumwick-measure). The window's settings file is the program's own,
// beside it.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "gui/desktop.h"
#include "gui/job_runner.h"
#include "gui/list_window.h"
#include "gui/qt_main_window.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lumwick-preview-bench GAME_DIR EASY HARD\n");
    return 64;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  using namespace lumwick;
  PrepareProcess();
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  QtDesktop desktop;
  QtMainWindow window(*platform, desktop);
  window.show();
  const char* boxes[][2] = {{"DirEdit", argv[1]}, {"EasyEdit", argv[2]}, {"HardEdit", argv[3]}};
  for (const auto& [name, text] : boxes) {
    window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromLocal8Bit(text));
  }
  QCoreApplication::processEvents();

  auto* preview = window.context_menu()->findChild<QAction*>(QStringLiteral("PreviewAction"));
  const auto start = std::chrono::steady_clock::now();
  preview->trigger();
  QtListWindow* list = nullptr;
  while (list == nullptr) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (window.runner().busy()) continue;
    list = window.findChild<QtListWindow*>();
    if (list == nullptr) {
      std::fprintf(stderr, "lumwick-preview-bench: the preview showed no list\n");
      return 1;
    }
  }
  // Shown and painted: the rows the player sees are there.
  list->repaint();
  QCoreApplication::processEvents();
  const auto end = std::chrono::steady_clock::now();

  list->findChild<QComboBox*>(QStringLiteral("FilterBox"))
      ->setCurrentIndex(static_cast<int>(ListFilter::kAll));
  auto* table = list->findChild<QTableView*>(QStringLiteral("ChartTable"));
  const auto sort_start = std::chrono::steady_clock::now();
  table->sortByColumn(static_cast<int>(ListColumn::kPath), Qt::AscendingOrder);
  list->repaint();
  QCoreApplication::processEvents();
  const auto sort_end = std::chrono::steady_clock::now();
  table->sortByColumn(static_cast<int>(ListColumn::kTitle), Qt::AscendingOrder);
  list->repaint();
  QCoreApplication::processEvents();
  const auto title_sort_end = std::chrono::steady_clock::now();

  // A search typed key by key: an artist's name, as the generated charts' headers give it.
  auto* search = list->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
  const QString typed = QStringLiteral("obj. 123");
  std::chrono::steady_clock::duration slowest_key{};
  for (qsizetype keys = 1; keys <= typed.size(); ++keys) {
    const auto key_start = std::chrono::steady_clock::now();
    search->setText(typed.left(keys));
    list->repaint();
    QCoreApplication::processEvents();
    slowest_key = std::max(slowest_key, std::chrono::steady_clock::now() - key_start);
  }

  auto ns = [](auto duration) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
  };
  std::printf("%lld %zu %lld %lld %lld\n", ns(end - start), list->model().view().listing().size(),
              ns(sort_end - sort_start), ns(title_sort_end - sort_end), ns(slowest_key));
  return 0;
}
