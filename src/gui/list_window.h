#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/run_listing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace lumwick {

class Desktop;

// A listing's rows for Qt's views: the cells are asked for only as they are shown, so that
// a list of any length opens and scrolls at once.
class ListingTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListingTableModel(std::shared_ptr<const RunListing> listing, QObject* parent = nullptr);

  ListingView& view() { return view_; }
  void SetFilter(ListFilter filter);
  void SetSearch(const QString& text);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  ListingView view_;
};

// What a list window shows.
enum class ListKind : int { kPreview, kRun, kRestore };

// The list window: the per-level table before and after, the filter, the search box, the
// chart rows, and the buttons that export them, copy their paths and (for a preview) make
// the run. The controls carry object names, by which tests find them.
class QtListWindow : public QWidget {
  Q_OBJECT

 public:
  // `run`: makes the run the preview foresaw, and calls back with its list (null when it
  // made none); empty for a list that offers no run.
  using RunFn =
      std::function<void(QWidget* owner, std::function<void(std::shared_ptr<const RunListing>)>)>;
  QtListWindow(Desktop& desktop, QString title, std::shared_ptr<const RunListing> listing,
               ListKind kind, RunFn run, QWidget* parent);

  ListingTableModel& model() { return *model_; }
  // Shows another list in the window (the run's after its preview).
  void Show(std::shared_ptr<const RunListing> listing, ListKind kind);

 private:
  void Export();
  void CopyPaths();
  void FillLevelTable();
  void ShowRowCount();
  void ShowNotice();

  Desktop& desktop_;
  QString title_;
  RunFn run_;
  ListingTableModel* model_ = nullptr;
  QLabel* cut_short_;
  QTableWidget* level_table_;
  QComboBox* filter_box_;
  QLineEdit* search_edit_;
  QLabel* row_count_;
  QLabel* notice_;
  QTableView* table_;
  QPushButton* run_button_;
};

}  // namespace lumwick
