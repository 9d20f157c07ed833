/*
 * Shows a listing in a window: a table of counts per level, a filter and search row, the table of
 * charts and the buttons. The rows live in list_, which the window owns; ListingTableModel keeps
 * no copy and reads them on each request. A change of filter, search or order therefore goes
 * through the model, which wraps the call to list_ in a reset so that the table never reads rows
 * that changed unannounced. ShowListing puts a fresh model on the table and refills the rest, and
 * list_ knows the window as its view from set_view until the destructor.
 */
#include "gui/list_window.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/listing_texts.h"
#include "gui/desktop.h"
#include "gui/job_runner.h"
#include "gui/window_font.h"

namespace lumwick {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

ListingTableModel::ListingTableModel(ListWindow& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

void ListingTableModel::SetFilter(ListFilter filter) {
  // A reset makes the table drop its selection and scroll state, so choosing the filter already in
  // force must not cause one.
  if (filter == list_.rows().filter()) return;
  beginResetModel();
  list_.SetFilter(filter);
  endResetModel();
}

void ListingTableModel::SetSearch(const QString& text) {
  const std::string utf8 = text.toStdString();
  // The same holds for the search: text equal to the current one leaves the rows and the selection
  // alone.
  if (list_.rows().SearchIs(utf8)) return;
  beginResetModel();
  list_.SetSearch(utf8);
  endResetModel();
}

int ListingTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invalid root index has rows, and a cell asked for its children
  // answers 0, as Qt expects of a table model.
  return parent.isValid() ? 0 : static_cast<int>(view().RowCount());
}

int ListingTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view().ColumnCount();
}

QVariant ListingTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) {
    return Text(view().Cell(static_cast<std::size_t>(index.row()), index.column()));
  }
  // Levels are numbers and line up on the right. Under kUnmatched the column with that number
  // keeps the default alignment.
  if (role == Qt::TextAlignmentRole && view().filter() != ListFilter::kUnmatched &&
      index.column() == static_cast<int>(ListColumn::kLevel)) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  }
  return {};
}

QVariant ListingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  // The number of columns comes from the view at the time of asking, so a section beyond it gets
  // no title instead of reading past the end.
  if (section < 0 || section >= view().ColumnCount()) return {};
  return Text(view().ColumnTitle(section));
}

// The table calls this for a click on the header and when sorting is switched on. With a cleared
// sort indicator the column is -1, which is passed on to SortBy as it is.
void ListingTableModel::sort(int column, Qt::SortOrder order) {
  beginResetModel();
  list_.SortBy(column, order == Qt::DescendingOrder);
  endResetModel();
}

bool ListingTableModel::SortKey(int digit) {
  // The reset has to begin before the rows can move, when it is not yet known whether the digit
  // sorts anything. The selection is therefore lost even when the result is false.
  beginResetModel();
  const bool sorted = list_.SortKey(digit);
  endResetModel();
  return sorted;
}

// The order matters: the Make functions create the widgets that the connections and AddKeys use,
// and ShowListing comes last because it fills them all. The filter box gets its index before its
// signal is connected, so SetFilter is not called while there is no model yet.
QtListWindow::QtListWindow(Desktop& desktop, JobRunner& runner, std::unique_ptr<ListWindow> list,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), desktop_(desktop), runner_(runner), list_(std::move(list)) {
  setObjectName(QStringLiteral("ListWindow"));
  // Closing deletes the window, and list_ with it, so the window must be made with new and not be
  // used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(WindowFont());
  resize(kListWindowWidth, kListWindowHeight);

  auto* layout = new QVBoxLayout(this);
  cut_short_ = new QLabel(Text(listing_texts::kCutShort), this);
  cut_short_->setObjectName(QStringLiteral("CutShortLabel"));
  layout->addWidget(cut_short_);
  layout->addWidget(MakeLevelTable());
  layout->addLayout(MakeFilterRow());
  notice_ = new QLabel(this);
  notice_->setObjectName(QStringLiteral("NoticeLabel"));
  notice_->setWordWrap(true);
  layout->addWidget(notice_);
  layout->addWidget(MakeChartTable(), 1);
  layout->addLayout(MakeButtons());

  // The index is the filter's own value, since MakeFilterRow adds the entries in the order of
  // ListFilter.
  connect(filter_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_->SetFilter(static_cast<ListFilter>(index));
    ShowRowCount();
    ShowNotice();
  });
  connect(search_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_->SetSearch(text);
    ShowRowCount();
  });
  connect(export_button_, &QPushButton::clicked, this, [this] { list_->Export(); });
  connect(copy_button_, &QPushButton::clicked, this, [this] { CopyPaths(); });
  connect(close_button_, &QPushButton::clicked, this, [this] { close(); });
  connect(run_button_, &QPushButton::clicked, this, [this] { list_->Run(); });
  AddKeys();

  list_->set_view(this);
  ShowListing();
}

QtListWindow::~QtListWindow() {
  // The table and its model read the behaviour's rows: they go before it does.
  delete table_;
  delete model_;
  // From here on list_ must not call back into a window that is half destroyed.
  list_->set_view(nullptr);
}

void QtListWindow::AddKeys() {
  // Esc closes the window, as its close button does.
  auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close_key, &QShortcut::activated, this, [this] { close(); });
  // Where the rows have the focus: Ctrl+C copies the paths of those selected, as the copy
  // button does (not the current cell's text), and Ctrl with a digit sorts (the header
  // takes no focus).
  auto* copy_key = new QShortcut(QKeySequence::Copy, table_);
  // The key works only while the table itself has the focus, so Ctrl+C in the search box still
  // copies the text selected there.
  copy_key->setContext(Qt::WidgetShortcut);
  connect(copy_key, &QShortcut::activated, this, [this] { CopyPaths(); });
  // Qt numbers the digit keys in sequence, so digit 3 gives Qt::Key_0 + 3, which is Qt::Key_3.
  for (int digit = 0; digit <= 9; ++digit) {
    auto* sort_key =
        new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)), table_);
    sort_key->setContext(Qt::WidgetShortcut);
    connect(sort_key, &QShortcut::activated, this, [this, digit] { SortFromKey(digit); });
  }
}

void QtListWindow::SortFromKey(int digit) {
  if (!model_->SortKey(digit)) return;
  // The header shows the order the rows are in now, without sorting them again.
  QHeaderView* header = table_->horizontalHeader();
  // The table sorts whenever the header reports a changed indicator. Without the blocker, setting
  // it here would sort the rows a second time and reset the model again.
  const QSignalBlocker quiet(header);
  header->setSortIndicator(list_->sort_column(),
                           list_->descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  header->viewport()->update();
}

// Field 0 gets no row, so there is one row fewer than there are fields, and field n stands in row
// n - 1. FillLevelTable uses the same shift.
QTableWidget* QtListWindow::MakeLevelTable() {
  // The per-level table: a column for each level and the total, a row for each count.
  level_table_ =
      new QTableWidget(ListingView::kLevelTableFields - 1, ListingView::kLevelTableLevels, this);
  level_table_->setObjectName(QStringLiteral("LevelTable"));
  level_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  level_table_->setSelectionMode(QAbstractItemView::NoSelection);
  level_table_->setFocusPolicy(Qt::NoFocus);
  QStringList level_headers;
  for (int level = 0; level < kLevelCount; ++level) level_headers << QString::number(level);
  level_headers << Text(listing_texts::kTotalRow);
  level_table_->setHorizontalHeaderLabels(level_headers);
  QStringList count_headers;
  for (int field = 1; field < ListingView::kLevelTableFields; ++field) {
    count_headers << Text(listing_texts::kLevelTableFields[field]);
  }
  level_table_->setVerticalHeaderLabels(count_headers);
  // Each column as wide as its numbers (SetLevelWidths), the window's spare room shared.
  level_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Qt's own minimum section width would otherwise override the narrow widths that SetLevelWidths
  // asks for.
  level_table_->horizontalHeader()->setMinimumSectionSize(1);
  level_table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  const int line = fontMetrics().height() + 6;
  level_table_->verticalHeader()->setDefaultSectionSize(line);
  level_table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  level_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Five lines and 4 pixels: a font 14 pixels high gives a line of 20 and a height of 104. Both
  // scroll bars are off, so a row that does not fit in this height could not be reached.
  level_table_->setFixedHeight(line * 5 + 4);
  // Resizes of the table arrive in eventFilter, which shares out the width again.
  level_table_->installEventFilter(this);
  return level_table_;
}

QHBoxLayout* QtListWindow::MakeFilterRow() {
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(Text(listing_texts::kFilterLabel), this));
  filter_box_ = new QComboBox(this);
  filter_box_->setObjectName(QStringLiteral("FilterBox"));
  // Entries must stay in the order of ListFilter, because the index is cast to the filter and
  // back.
  for (int filter = 0; filter < kListFilterCount; ++filter) {
    filter_box_->addItem(Text(listing_texts::FilterName(static_cast<ListFilter>(filter))));
  }
  filter_box_->setCurrentIndex(static_cast<int>(list_->rows().filter()));
  filters->addWidget(filter_box_);
  filters->addSpacing(12);
  filters->addWidget(new QLabel(Text(listing_texts::kSearchLabel), this));
  search_edit_ = new QLineEdit(this);
  search_edit_->setObjectName(QStringLiteral("SearchEdit"));
  search_edit_->setPlaceholderText(Text(listing_texts::kSearchPlaceholder));
  search_edit_->setClearButtonEnabled(true);
  filters->addWidget(search_edit_, 1);
  row_count_ = new QLabel(this);
  row_count_->setObjectName(QStringLiteral("RowCount"));
  filters->addWidget(row_count_);
  return filters;
}

QTableView* QtListWindow::MakeChartTable() {
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("ChartTable"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setAlternatingRowColors(true);
  // Rows of one height, never measured: a long list opens and scrolls without a pause.
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // Further clicks on the same header can also take the sorting away, which sets the indicator to
  // section -1.
  table_->horizontalHeader()->setSortIndicatorClearable(true);
  // No column is marked at first, so the sort that ShowListing sets off by enabling sorting asks
  // for column -1 and not for a real column.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setToolTip(Text(listing_texts::kSortHelp));
  table_->setToolTip(Text(listing_texts::kSortHelp));
  return table_;
}

QHBoxLayout* QtListWindow::MakeButtons() {
  auto* buttons = new QHBoxLayout;
  auto add_button = [&](const char* name, const char* text) {
    auto* button = new QPushButton(Text(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
  };
  export_button_ = add_button("ExportButton", listing_texts::kExportButton);
  copy_button_ = add_button("CopyButton", listing_texts::kCopyButton);
  // The stretch keeps export and copy on the left and pushes run and close to the right.
  buttons->addStretch(1);
  run_button_ = add_button("RunButton", listing_texts::kRunButton);
  close_button_ = add_button("CloseButton", listing_texts::kCloseButton);
  return buttons;
}

// This window owns the progress window. While runner_ is busy with another job, Start returns at
// once, and neither this job nor `done` is run.
void QtListWindow::StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                            std::function<void(ListingJob&)> done) {
  runner_.Start(this, std::move(job), QString::fromUtf8(label), std::move(done));
}

// Brings every part of the window in line with what list_ holds now. It serves for the first
// listing, from the constructor, and for a later one.
void QtListWindow::ShowListing() {
  setWindowTitle(Text(list_->Caption()));
  cut_short_->setVisible(list_->CutShort());
  run_button_->setVisible(list_->OffersRun());

  // The old model and the selection the table made for it go with the old rows.
  ListingTableModel* old = model_;
  QItemSelectionModel* old_selection = table_->selectionModel();
  model_ = new ListingTableModel(*list_, this);
  // Sorting is off while the models are exchanged, so that switching it on again below sorts the
  // new rows once.
  table_->setSortingEnabled(false);
  table_->setModel(model_);
  // setModel gives the table a new selection model but does not delete the one before, so that is
  // done here, ahead of the model it refers to.
  delete old_selection;
  delete old;
  // Widths can be set only for columns the header already has, so this follows setModel.
  SetColumnWidths();
  // The header's sort indicator is kept: the new rows come in its order.
  table_->setSortingEnabled(true);
  FillLevelTable();
  SetLevelWidths();
  ShowRowCount();
  ShowNotice();
}

bool QtListWindow::eventFilter(QObject* watched, QEvent* event) {
  // Qt has stored the new size before it sends the event, so SetLevelWidths reads the new width.
  // The event is then passed on, and the table still handles it.
  if (watched == level_table_ && event->type() == QEvent::Resize) SetLevelWidths();
  return QWidget::eventFilter(watched, event);
}

void QtListWindow::SetLevelWidths() {
  const QFontMetrics metrics = level_table_->fontMetrics();
  const MeasureText width = [&metrics](std::string_view utf8) {
    return metrics.horizontalAdvance(Text(utf8));
  };
  const int frame = 2 * level_table_->frameWidth();
  // The header's hint: its width is set only once the table is laid out.
  const int names = level_table_->verticalHeader()->sizeHint().width();
  // What is left for the columns: a table 700 wide with a frame of 1 on each side and row names of
  // 98 leaves 600.
  const int available = level_table_->width() - frame - names;
  const std::vector<int> widths = LevelColumnWidths(list_->rows(), width, available);
  for (int level = 0; level < static_cast<int>(widths.size()); ++level) {
    level_table_->setColumnWidth(level, widths[level]);
  }
  // Never narrower than its numbers: the window keeps room for them.
  int needed = 0;
  // With no room to share, each column comes back at its least width. Least widths of 20, 20 and
  // 40, a frame of 2 and names of 98 make a minimum of 180.
  for (int least : LevelColumnWidths(list_->rows(), width, 0)) needed += least;
  level_table_->setMinimumWidth(needed + frame + names);
}

void QtListWindow::SetColumnWidths() {
  const QFontMetrics metrics = fontMetrics();
  const MeasureText width = [&metrics](std::string_view utf8) {
    return metrics.horizontalAdvance(Text(utf8));
  };
  // ColumnWidth is given the column and a way to measure text, but no rows, so the time this takes
  // does not grow with the listing.
  for (int column = 0; column < kListColumnCount; ++column) {
    table_->setColumnWidth(column, ColumnWidth(static_cast<ListColumn>(column), width));
  }
}

void QtListWindow::FillLevelTable() {
  const ListingView& view = list_->rows();
  for (int level = 0; level < ListingView::kLevelTableLevels; ++level) {
    for (int field = 1; field < ListingView::kLevelTableFields; ++field) {
      auto* item = new QTableWidgetItem(Text(view.LevelCell(level, field)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces, so filling it again
      // leaks nothing.
      level_table_->setItem(field - 1, level, item);
    }
  }
}

void QtListWindow::ShowRowCount() { row_count_->setText(Text(list_->RowCountText())); }

void QtListWindow::ShowNotice() {
  const std::string_view notice = list_->rows().Notice();
  notice_->setText(Text(notice));
  // An empty notice is hidden, so the layout gives its space to the chart table.
  notice_->setVisible(!notice.empty());
}

// Paths cross between QString and the file system's own bytes through QFile::encodeName, both for
// the check and for the result. The index returned counts in kExportTypes, because the filters are
// listed in that order.
std::optional<ListWindowView::SaveChoice> QtListWindow::ChooseSaveFile(const std::string& prompt,
                                                                       const SaveCheck& refusal) {
  QStringList filters;
  for (const ExportType& type : kExportTypes) filters << Text(type.name);
  // `refusal` gives the reason a path cannot be used, or an empty string when it can; the desktop
  // wants a plain yes or no. The reason is shown over the chooser, which is the box's owner.
  // Capturing `refusal` by reference relies on the desktop asking only before ChooseSaveFile
  // returns.
  auto acceptable = [this, &refusal](QWidget* chooser, const QString& path) {
    const std::string refused = refusal(QFile::encodeName(path).toStdString());
    if (refused.empty()) return true;
    desktop_.ShowError(chooser, Text(list_->title()), Text(refused));
    return false;
  };
  std::optional<Desktop::SaveChoice> choice =
      desktop_.ChooseSaveFile(this, Text(prompt), filters, acceptable);
  if (!choice) return std::nullopt;
  return SaveChoice{QFile::encodeName(choice->path).toStdString(), choice->filter};
}

void QtListWindow::ShowError(const std::string& title, const std::string& text) {
  desktop_.ShowError(this, Text(title), Text(text));
}

void QtListWindow::CopyPaths() {
  std::vector<std::size_t> rows;
  // The table selects whole rows, so each selected row appears here once, numbered as it stands
  // under the current filter and order.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  // With nothing selected, the clipboard keeps what it holds.
  if (rows.empty()) return;
  desktop_.PlaceText(Text(list_->PathsToCopy(std::move(rows), "\n")));
}

}  // namespace lumwick
