#include "gui/list_window.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/listing_texts.h"
#include "gui/desktop.h"
#include "gui/window_font.h"

namespace lumwick {

namespace {

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

ListingTableModel::ListingTableModel(std::shared_ptr<const RunListing> listing, QObject* parent)
    : QAbstractTableModel(parent), view_(std::move(listing)) {}

void ListingTableModel::SetFilter(ListFilter filter) {
  beginResetModel();
  view_.SetFilter(filter);
  endResetModel();
}

void ListingTableModel::SetSearch(const QString& text) {
  beginResetModel();
  view_.SetSearch(text.toStdString());
  endResetModel();
}

int ListingTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int ListingTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_.ColumnCount();
}

QVariant ListingTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) {
    return Text(view_.Cell(static_cast<std::size_t>(index.row()), index.column()));
  }
  if (role == Qt::TextAlignmentRole && view_.filter() != ListFilter::kUnmatched &&
      index.column() == static_cast<int>(ListColumn::kLevel)) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  }
  return {};
}

QVariant ListingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= view_.ColumnCount()) return {};
  return Text(view_.ColumnTitle(section));
}

void ListingTableModel::sort(int column, Qt::SortOrder order) {
  beginResetModel();
  view_.SortBy(column, order == Qt::DescendingOrder);
  endResetModel();
}

QtListWindow::QtListWindow(Desktop& desktop, QString title,
                           std::shared_ptr<const RunListing> listing, ListKind kind, RunFn run,
                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      desktop_(desktop),
      title_(std::move(title)),
      run_(std::move(run)) {
  setObjectName(QStringLiteral("ListWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(WindowFont());
  resize(860, 600);

  auto* layout = new QVBoxLayout(this);
  cut_short_ = new QLabel(Text(listing_texts::kCutShort), this);
  cut_short_->setObjectName(QStringLiteral("CutShortLabel"));
  layout->addWidget(cut_short_);

  // The per-level table: a column for each level and the total, a row for each count.
  level_table_ = new QTableWidget(4, ListingView::kLevelRows, this);
  level_table_->setObjectName(QStringLiteral("LevelTable"));
  level_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  level_table_->setSelectionMode(QAbstractItemView::NoSelection);
  level_table_->setFocusPolicy(Qt::NoFocus);
  QStringList level_headers;
  for (int level = 0; level < kLevelCount; ++level) level_headers << QString::number(level);
  level_headers << Text(listing_texts::kTotalRow);
  level_table_->setHorizontalHeaderLabels(level_headers);
  QStringList count_headers;
  for (int count = 1; count < ListingView::kLevelColumns; ++count) {
    count_headers << Text(listing_texts::kLevelColumns[count]);
  }
  level_table_->setVerticalHeaderLabels(count_headers);
  level_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  level_table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  const int line = fontMetrics().height() + 6;
  level_table_->verticalHeader()->setDefaultSectionSize(line);
  level_table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  level_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  level_table_->setFixedHeight(line * 5 + 4);
  layout->addWidget(level_table_);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(Text(listing_texts::kFilterLabel), this));
  filter_box_ = new QComboBox(this);
  filter_box_->setObjectName(QStringLiteral("FilterBox"));
  for (int filter = 0; filter < kListFilterCount; ++filter) {
    filter_box_->addItem(Text(listing_texts::FilterName(static_cast<ListFilter>(filter))));
  }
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
  layout->addLayout(filters);

  notice_ = new QLabel(this);
  notice_->setObjectName(QStringLiteral("NoticeLabel"));
  notice_->setWordWrap(true);
  layout->addWidget(notice_);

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
  table_->horizontalHeader()->setSortIndicatorClearable(true);
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  auto* buttons = new QHBoxLayout;
  auto add_button = [&](const char* name, const char* text) {
    auto* button = new QPushButton(Text(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
  };
  QPushButton* export_button = add_button("ExportButton", listing_texts::kExportButton);
  QPushButton* copy_button = add_button("CopyButton", listing_texts::kCopyButton);
  buttons->addStretch(1);
  run_button_ = add_button("RunButton", listing_texts::kRunButton);
  QPushButton* close_button = add_button("CloseButton", listing_texts::kCloseButton);
  layout->addLayout(buttons);

  connect(filter_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_->SetFilter(static_cast<ListFilter>(index));
    ShowRowCount();
    ShowNotice();
  });
  connect(search_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_->SetSearch(text);
    ShowRowCount();
  });
  connect(export_button, &QPushButton::clicked, this, [this] { Export(); });
  connect(copy_button, &QPushButton::clicked, this, [this] { CopyPaths(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(run_button_, &QPushButton::clicked, this, [this] {
    if (!run_) return;
    run_(this, [this](std::shared_ptr<const RunListing> listing) {
      if (listing) Show(std::move(listing), ListKind::kRun);
    });
  });

  Show(std::move(listing), kind);
}

void QtListWindow::Show(std::shared_ptr<const RunListing> listing, ListKind kind) {
  const char* titles[] = {listing_texts::kPreviewTitle, listing_texts::kRunTitle,
                          listing_texts::kRestoreTitle};
  setWindowTitle(Text(titles[static_cast<int>(kind)]) + QStringLiteral(" - ") + title_);
  cut_short_->setVisible(listing->cut_short());
  run_button_->setVisible(kind == ListKind::kPreview && run_);

  ListingTableModel* old = model_;
  model_ = new ListingTableModel(std::move(listing), this);
  model_->SetFilter(static_cast<ListFilter>(filter_box_->currentIndex()));
  model_->SetSearch(search_edit_->text());
  table_->setSortingEnabled(false);
  table_->setModel(model_);
  delete old;
  // Widths for the designed texts, set once: measuring 100,000 rows would stall the window.
  const QFontMetrics metrics = fontMetrics();
  int rule_width = 0;
  for (std::string_view rule : listing_texts::kRules) {
    rule_width = std::max(rule_width, metrics.horizontalAdvance(Text(rule)));
  }
  const int widths[] = {metrics.horizontalAdvance(QLatin1Char('M')) * 30,
                        metrics.horizontalAdvance(QStringLiteral("000000")),
                        metrics.horizontalAdvance(Text(listing_texts::kColumns[2])) + 24,
                        metrics.horizontalAdvance(Text(listing_texts::kColumns[3])) + 24,
                        metrics.horizontalAdvance(Text(listing_texts::kColumns[4])) + 24,
                        rule_width + 16};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
    table_->setColumnWidth(column, widths[column]);
  }
  // The header's sort indicator is kept: the new rows come in its order.
  table_->setSortingEnabled(true);
  FillLevelTable();
  ShowRowCount();
  ShowNotice();
}

void QtListWindow::FillLevelTable() {
  const ListingView& view = model_->view();
  for (int level = 0; level < ListingView::kLevelRows; ++level) {
    for (int count = 1; count < ListingView::kLevelColumns; ++count) {
      auto* item = new QTableWidgetItem(Text(view.LevelCell(level, count)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      level_table_->setItem(count - 1, level, item);
    }
  }
}

void QtListWindow::ShowRowCount() {
  const ListingView& view = model_->view();
  const std::size_t all = view.filter() == ListFilter::kUnmatched ? view.listing().unmatched_count()
                                                                  : view.listing().size();
  row_count_->setText(QString::number(view.RowCount()) + Text(listing_texts::kRowsSeparator) +
                      QString::number(all) + Text(listing_texts::kRowsAfter));
}

void QtListWindow::ShowNotice() {
  const std::string_view notice = model_->view().Notice();
  notice_->setText(Text(notice));
  notice_->setVisible(!notice.empty());
}

void QtListWindow::Export() {
  const QStringList filters = {Text(listing_texts::kTsvFiles), Text(listing_texts::kJsonFiles)};
  // A file no list may take the place of is refused while the chooser is open, before it
  // asks whether to replace the file.
  auto acceptable = [this](QWidget* chooser, const QString& path) {
    const std::string refusal = model_->view().RefusalOf(QFile::encodeName(path).toStdString());
    if (refusal.empty()) return true;
    desktop_.ShowError(chooser, title_, Text(listing_texts::kCannotExport) + Text(refusal));
    return false;
  };
  std::optional<Desktop::SaveChoice> choice =
      desktop_.ChooseSaveFile(this, Text(listing_texts::kExportPrompt), filters, acceptable);
  if (!choice) return;
  const ListFormat format = choice->filter == 1 ? ListFormat::kJson : ListFormat::kTsv;
  std::string error =
      model_->view().ExportToFile(format, QFile::encodeName(choice->path).toStdString());
  if (!error.empty()) {
    desktop_.ShowError(this, title_, Text(listing_texts::kCannotExport) + Text(error));
  }
}

void QtListWindow::CopyPaths() {
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  desktop_.PlaceText(Text(model_->view().PathsOf(rows, "\n")));
}

}  // namespace lumwick
