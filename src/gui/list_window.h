#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/list_window.h"
#include "app/list_window_view.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace lumwick {

class Desktop;
class JobRunner;

// A list window's rows for Qt's views: the cells are asked for only as they are shown, so
// that a list of any length opens and scrolls at once.
class ListingTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListingTableModel(ListWindow& list, QObject* parent = nullptr);

  const ListingView& view() const { return list_.rows(); }
  void SetFilter(ListFilter filter);
  // The rows are told anew only where the search changes them.
  void SetSearch(const QString& text);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // The keys that sort (ListWindow::SortKey); whether they did.
  bool SortKey(int digit);

 private:
  ListWindow& list_;
};

// The list window on Qt: the per-level table before and after, the filter, the search box,
// the chart rows, and the buttons that export them, copy their paths and (for a preview)
// make the run; the wiring from their signals to the list window's behaviour (ListWindow).
// The controls carry object names, by which tests find them.
class QtListWindow : public QWidget, private ListWindowView {
  Q_OBJECT

 public:
  // Jobs are made by `runner`, which outlives the window.
  QtListWindow(Desktop& desktop, JobRunner& runner, std::unique_ptr<ListWindow> list,
               QWidget* parent);
  ~QtListWindow() override;

  ListingTableModel& model() { return *model_; }

 protected:
  // The level table's columns follow the table's own width, which the layout sets after the
  // window's.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ListWindowView.
  void StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                std::function<void(ListingJob&)> done) override;
  void ShowListing() override;
  std::optional<SaveChoice> ChooseSaveFile(const std::string& prompt,
                                           const SaveCheck& refusal) override;
  void ShowError(const std::string& title, const std::string& text) override;

  QTableWidget* MakeLevelTable();
  QHBoxLayout* MakeFilterRow();
  QTableView* MakeChartTable();
  QHBoxLayout* MakeButtons();
  void SetColumnWidths();
  void SetLevelWidths();
  void AddKeys();
  void SortFromKey(int digit);
  void CopyPaths();
  void FillLevelTable();
  void ShowRowCount();
  void ShowNotice();

  Desktop& desktop_;
  JobRunner& runner_;
  std::unique_ptr<ListWindow> list_;
  ListingTableModel* model_ = nullptr;
  QLabel* cut_short_;
  QTableWidget* level_table_;
  QComboBox* filter_box_;
  QLineEdit* search_edit_;
  QLabel* row_count_;
  QLabel* notice_;
  QTableView* table_;
  QPushButton* export_button_;
  QPushButton* copy_button_;
  QPushButton* run_button_;
  QPushButton* close_button_;
};

}  // namespace lumwick
