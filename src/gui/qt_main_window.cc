#include "gui/qt_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSessionManager>
#include <algorithm>
#include <limits>

#include "app/listing_texts.h"
#include "app/main_window_layout.h"
#include "gui/desktop.h"
#include "gui/job_runner.h"
#include "gui/list_window.h"
#include "gui/window_font.h"

namespace lumwick {

namespace {

namespace layout = main_window_layout;

template <typename Control>
Control* Place(QWidget* parent, const layout::Control& row) {
  auto* control = new Control(QString::fromUtf8(row.text), parent);
  control->setObjectName(QString::fromLatin1(row.name));
  control->setGeometry(row.rect.left, row.rect.top, row.rect.width, row.rect.height);
  return control;
}

// The least room a label leaves before the control to its right.
constexpr int kLabelGap = 4;

// A label keeps its place. The layout's widths are those at the designed font; a substitute
// face may need a few pixels more: the label grows into the room before the control to its
// right, keeping a small gap, and where that is not enough its letters move closer together,
// so that the caption is whole and touches nothing.
QLabel* PlaceLabel(QWidget* parent, const layout::Control& row) {
  QLabel* label = Place<QLabel>(parent, row);
  label->setWordWrap(false);
  const int room = std::max(row.rect.width, layout::RoomEnd(row) - kLabelGap - row.rect.left);
  QFont font = label->font();
  int needed = QFontMetrics(font).horizontalAdvance(label->text());
  for (qreal spacing = -0.25; needed > room && spacing >= -1.5; spacing -= 0.25) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    needed = QFontMetrics(font).horizontalAdvance(label->text());
  }
  if (font != label->font()) label->setFont(font);
  label->resize(std::max(row.rect.width, needed), row.rect.height);
  return label;
}

QLineEdit* PlaceEdit(QWidget* parent, const layout::Control& row) {
  QLineEdit* edit = Place<QLineEdit>(parent, row);
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

QPushButton* PlaceButton(QWidget* parent, const layout::Control& row) {
  QPushButton* button = Place<QPushButton>(parent, row);
  // No button is the default: Enter in a box starts nothing.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const layout::Control& row) {
  QCheckBox* check_box = Place<QCheckBox>(parent, row);
  check_box->setChecked(row.checked);
  return check_box;
}

QWidget* PlaceControl(QWidget* parent, const layout::Control& row) {
  switch (row.kind) {
    case layout::Kind::kLabel:
      return PlaceLabel(parent, row);
    case layout::Kind::kEdit:
      return PlaceEdit(parent, row);
    case layout::Kind::kButton:
      return PlaceButton(parent, row);
    case layout::Kind::kCheckBox:
      return PlaceCheckBox(parent, row);
  }
  return nullptr;
}

// The control that plays `role`, found by its name in the layout.
template <typename Control>
Control* ControlFor(QWidget* parent, layout::Role role) {
  return parent->findChild<Control*>(QString::fromLatin1(layout::ControlOf(role).name),
                                     Qt::FindDirectChildrenOnly);
}

}  // namespace

QtMainWindow::QtMainWindow(Platform& platform, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      platform_(platform),
      desktop_(desktop),
      runner_(std::make_unique<JobRunner>()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QString::fromUtf8(layout::kTitle));
  setFont(WindowFont());
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  move(layout::kWindowLeft, layout::kWindowTop);

  // Created in the layout's order, which is also the order of Tab.
  QWidget* previous = nullptr;
  for (const layout::Control& row : layout::Controls()) {
    QWidget* control = PlaceControl(this, row);
    if (row.role == layout::Role::kNone) continue;
    if (previous != nullptr) setTabOrder(previous, control);
    previous = control;
  }
  dir_edit_ = ControlFor<QLineEdit>(this, layout::Role::kDirEdit);
  select_button_ = ControlFor<QPushButton>(this, layout::Role::kSelectButton);
  easy_edit_ = ControlFor<QLineEdit>(this, layout::Role::kEasyEdit);
  hard_edit_ = ControlFor<QLineEdit>(this, layout::Role::kHardEdit);
  run_button_ = ControlFor<QPushButton>(this, layout::Role::kRunButton);
  report_check_box_ = ControlFor<QCheckBox>(this, layout::Role::kLogCheckBox);
  // The first control in tab order has the focus when the window first becomes active.
  dir_edit_->setFocus(Qt::OtherFocusReason);

  behaviour_ = std::make_unique<MainWindow>(platform, static_cast<WindowView&>(*this));
  commands_ =
      std::make_unique<ListCommands>(platform, *behaviour_, static_cast<ListCommandsView&>(*this));
  behaviour_->set_run_observer(&commands_->last_run());

  // A menu of no parent: the window's children stay the layout's.
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName(QStringLiteral("ContextMenu"));
  menu_->setFont(WindowFont());
  auto add_item = [this](const char* name, const char* text, void (ListCommands::*handler)()) {
    QAction* action = menu_->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { (commands_.get()->*handler)(); });
    return action;
  };
  preview_action_ = add_item("PreviewAction", listing_texts::kPreviewItem, &ListCommands::Preview);
  last_run_action_ =
      add_item("LastRunAction", listing_texts::kLastRunItem, &ListCommands::ShowLastRun);
  restore_action_ = add_item("RestoreAllAction", listing_texts::kRestoreAllItem,
                             &ListCommands::RestoreEverything);
  connect(select_button_, &QPushButton::clicked, this,
          [this] { behaviour_->ChooseGameDirectory(); });
  connect(run_button_, &QPushButton::clicked, this, [this] { behaviour_->Run(); });
#ifndef QT_NO_SESSIONMANAGER
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { SaveForSessionEnd(); });
#endif
  behaviour_->LoadSettings();
}

QtMainWindow::~QtMainWindow() {
  hide();
  // A run under way ends before the settings are written.
  runner_.reset();
  commands_.reset();
  behaviour_->SaveSettings();
  behaviour_.reset();
}

void QtMainWindow::ShowContextMenu(const QPoint& at) {
  const bool idle = !runner_->busy();
  preview_action_->setEnabled(idle);
  last_run_action_->setEnabled(idle && commands_->HasLastRun());
  restore_action_->setEnabled(idle);
  menu_->popup(at);
}

void QtMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Reached from the window's background, a label, or a control that has no menu of its
  // own; an edit box keeps its own.
  ShowContextMenu(event->globalPos());
  event->accept();
}

void QtMainWindow::keyPressEvent(QKeyEvent* event) {
  const bool menu_key = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
  const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (!menu_key && !shift_f10) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  QWidget* focus = focusWidget();
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
    // The edit box's own menu, where the keyboard would open it.
    const QPoint at = edit->rect().center();
    QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
    QCoreApplication::sendEvent(edit, &menu_event);
    return;
  }
  QWidget* anchor = focus != nullptr ? focus : this;
  ShowContextMenu(anchor->mapToGlobal(anchor->rect().center()));
}

void QtMainWindow::StartJob(std::unique_ptr<ListingJob> job, const std::string& label,
                            std::function<void(ListingJob&)> done) {
  runner_->Start(this, std::move(job), QString::fromUtf8(label), std::move(done));
}

void QtMainWindow::OpenList(std::unique_ptr<ListWindow> list) {
  auto* window = new QtListWindow(desktop_, *runner_, std::move(list), this);
  window->show();
}

bool QtMainWindow::Confirm(const std::string& title, const std::string& text) {
  return desktop_.Confirm(this, QString::fromStdString(title), QString::fromStdString(text));
}

QString QtMainWindow::application_title() const {
  return QString::fromStdString(behaviour_->application_title());
}

std::string QtMainWindow::GameDirectoryText() { return dir_edit_->text().toStdString(); }
void QtMainWindow::SetGameDirectoryText(const std::string& text) {
  dir_edit_->setText(QString::fromStdString(text));
}
std::string QtMainWindow::EasyText() { return easy_edit_->text().toStdString(); }
std::string QtMainWindow::HardText() { return hard_edit_->text().toStdString(); }
bool QtMainWindow::ReportChecked() { return report_check_box_->isChecked(); }

void QtMainWindow::SetBusy(bool busy) {
  for (QPushButton* button : {select_button_, run_button_}) {
    if (busy) {
      // A disabled button gives up the focus to no other control.
      if (focusWidget() == button) button->clearFocus();
      button->setEnabled(false);
      // The run keeps the event loop waiting: show the busy state now.
      if (button->isVisible()) button->repaint();
    } else {
      button->setEnabled(true);
    }
  }
}

QWidget* QtMainWindow::BoxOwner() { return isVisible() ? this : nullptr; }

void QtMainWindow::ShowMessage(const std::string& title, const std::string& text) {
  desktop_.ShowMessage(BoxOwner(), QString::fromStdString(title), QString::fromStdString(text));
}

void QtMainWindow::ShowError(const std::string& title, const std::string& text) {
  desktop_.ShowError(BoxOwner(), QString::fromStdString(title), QString::fromStdString(text));
}

std::optional<std::string> QtMainWindow::ChooseFolder(const std::string& prompt) {
  std::optional<QString> folder = desktop_.ChooseDirectory(this, QString::fromStdString(prompt));
  if (!folder) return std::nullopt;
  return folder->toStdString();
}

bool QtMainWindow::PlaceOnClipboard(const std::string& text) {
  return desktop_.PlaceText(QString::fromStdString(text));
}

}  // namespace lumwick
