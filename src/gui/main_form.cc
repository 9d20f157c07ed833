/*
 * Builds the main window at fixed pixel positions and ties its handlers to a run. Each connected
 * handler goes through Dispatch, which turns errors it throws into an error box. The run button
 * calls PerformDisableRun with this object as its front end, so the run reaches the boxes, the
 * buttons and the clipboard through the RunFrontEnd methods below. Text is a QString in the
 * controls and in the platform's code page elsewhere; FromQt and ToQt convert between them. The
 * directory is read from the settings in FormCreate and written back in FormDestroy or when the
 * session ends.
 */
#include "gui/main_form.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSessionManager>
#include <exception>
#include <limits>

#include "gui/application_title.h"
#include "gui/desktop.h"
#include "gui/window_font.h"
#include "platform/platform.h"
#include "run/error_text.h"
#include "run/errors.h"
#include "run/messages.h"
#include "run/settings.h"

namespace lumwick {

namespace {

// The window's client size and its outer top-left corner on the screen, in pixels.
constexpr QSize kClientSize(558, 107);
constexpr QPoint kWindowPosition(192, 107);

// The caption is read as UTF-8, and the parent owns the control.
template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& geometry, const char* text) {
  auto* control = new Control(QString::fromUtf8(text), parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

// A label is as wide as its caption: the layout's widths are those at the designed font, and
// a substitute face may need a few pixels more.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QRect& geometry, const char* text) {
  QLabel* label = Place<QLabel>(parent, name, geometry, text);
  label->setWordWrap(false);
  int needed = label->fontMetrics().horizontalAdvance(label->text());
  // A caption that needs 86 pixels in a width of 80 makes the label 86 wide; one that needs less
  // keeps 80.
  if (needed > geometry.width()) label->resize(needed, geometry.height());
  return label;
}

QLineEdit* PlaceEdit(QWidget* parent, const char* name, const QRect& geometry, const char* text) {
  QLineEdit* edit = Place<QLineEdit>(parent, name, geometry, text);
  // Qt's own limit of 32767 characters would cut longer text.
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QRect& geometry,
                         const char* text) {
  QPushButton* button = Place<QPushButton>(parent, name, geometry, text);
  // No button is the default: Enter in a box starts nothing.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// application_title_ is made by ToQt, which reads platform_, so platform_ must stay declared
// before it.
QtMainWindow::QtMainWindow(Platform& platform, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      platform_(platform),
      desktop_(desktop),
      application_title_(ToQt(ApplicationTitle(platform, platform.ExecutablePath()))) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Lumwick"));
  setFont(WindowFont());
  setFixedSize(kClientSize);
  move(kWindowPosition);

  Label1 = PlaceLabel(this, "Label1", {8, 14, 80, 12}, "BM98 Directory");
  Label2 = PlaceLabel(this, "Label2", {8, 48, 12, 12}, "☆");
  Label3 = PlaceLabel(this, "Label3", {64, 48, 158, 12}, "個以下の攻略済みデータと、☆");
  Label4 = PlaceLabel(this, "Label4", {264, 48, 185, 12}, "個以上の未攻略データを無効化する");
  DirEdit = PlaceEdit(this, "DirEdit", {96, 11, 356, 20}, "");
  SelectButton = PlaceButton(this, "SelectButton", {465, 8, 75, 25}, "選択");
  EasyEdit = PlaceEdit(this, "EasyEdit", {24, 44, 33, 20}, "0");
  HardEdit = PlaceEdit(this, "HardEdit", {224, 44, 33, 20}, "17");
  DisableButton = PlaceButton(this, "DisableButton", {464, 40, 75, 25}, "実行");
  LogCheckBox =
      Place<QCheckBox>(this, "LogCheckBox", {8, 80, 177, 17}, "ログをクリップボードに書き出す");
  LogCheckBox->setChecked(true);

  setTabOrder(DirEdit, SelectButton);
  setTabOrder(SelectButton, EasyEdit);
  setTabOrder(EasyEdit, HardEdit);
  setTabOrder(HardEdit, DisableButton);
  setTabOrder(DisableButton, LogCheckBox);
  // The first control in tab order has the focus when the window first becomes active.
  DirEdit->setFocus(Qt::OtherFocusReason);

  connect(SelectButton, &QPushButton::clicked, this,
          [this] { Dispatch(&QtMainWindow::SelectButtonClick); });
  connect(DisableButton, &QPushButton::clicked, this,
          [this] { Dispatch(&QtMainWindow::DisableButtonClick); });
#ifndef QT_NO_SESSIONMANAGER
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { Dispatch(&QtMainWindow::SaveGameDirectory); });
#endif

  // Last, as it fills DirEdit. The window is not shown yet, so an error box raised here has no
  // owner.
  Dispatch(&QtMainWindow::FormCreate);
}

QtMainWindow::~QtMainWindow() {
  // Hidden first, so that an error box from FormDestroy is not owned by a window that is going
  // away. FormDestroy must run here in the body: it still reads DirEdit, and the controls are
  // deleted later, by QWidget's destructor.
  hide();
  Dispatch(&QtMainWindow::FormDestroy);
}

void QtMainWindow::SelectButtonClick() {
  std::optional<QString> path =
      desktop_.ChooseDirectory(this, QString::fromUtf8(messages::kChooseDirectoryPrompt));
  // A cancelled choice leaves the directory as it was.
  if (path) DirEdit->setText(*path);
}

void QtMainWindow::DisableButtonClick() { PerformDisableRun(platform_, *this); }

void QtMainWindow::FormCreate() {
  // If this throws, IniFile stays null and the later writes are skipped.
  IniFile = std::make_unique<SettingsFile>(platform_, SettingsPath(platform_));
  DirEdit->setText(ToQt(IniFile->ReadString(kGameDirSection, kGameDirKey, "")));
}

void QtMainWindow::FormDestroy() {
  // Released whichever way the write ends.
  std::unique_ptr<SettingsFile> ini_file = std::move(IniFile);
  if (ini_file) ini_file->WriteString(kGameDirSection, kGameDirKey, FromQt(DirEdit->text()));
}

void QtMainWindow::SaveGameDirectory() {
  // IniFile is kept here, unlike in FormDestroy, which can then still write the final text if the
  // program goes on.
  if (IniFile) IniFile->WriteString(kGameDirSection, kGameDirKey, FromQt(DirEdit->text()));
}

std::string QtMainWindow::GameDirectory() { return FromQt(DirEdit->text()); }
std::string QtMainWindow::EasyText() { return FromQt(EasyEdit->text()); }
std::string QtMainWindow::HardText() { return FromQt(HardEdit->text()); }
bool QtMainWindow::ReportWanted() { return LogCheckBox->isChecked(); }

void QtMainWindow::RunStarted() {
  for (QPushButton* button : {SelectButton, DisableButton}) {
    // A disabled button gives up the focus to no other control.
    if (focusWidget() == button) button->clearFocus();
    button->setEnabled(false);
    // The run keeps the event loop waiting: show the busy state now.
    if (button->isVisible()) button->repaint();
  }
}

// Enables both buttons again; a focus cleared by RunStarted is not put back.
void QtMainWindow::RunFinished() {
  SelectButton->setEnabled(true);
  DisableButton->setEnabled(true);
}

void QtMainWindow::ShowNotice(const std::string& text) {
  desktop_.ShowMessage(isVisible() ? this : nullptr, application_title_, ToQt(text));
}

void QtMainWindow::PlaceReport(const std::string& report) {
  if (!desktop_.PlaceText(ToQt(report))) {
    throw RunError(platform_.FromUtf8(messages::kClipboardRefused));
  }
}

// Exceptions have to stop here: Qt does not support one leaving a slot.
void QtMainWindow::Dispatch(void (QtMainWindow::*handler)()) {
  try {
    (this->*handler)();
  } catch (const SilentAbort&) {
    // Ends a handler without a word.
  } catch (const RunError& error) {
    // A RunError carries its text in the code page already, as the one from PlaceReport does,
    // while what() is taken as UTF-8 and converted first.
    ShowErrorMessage(error.message());
  } catch (const std::exception& error) {
    ShowErrorMessage(platform_.FromUtf8(error.what()));
  }
}

void QtMainWindow::ShowErrorMessage(const std::string& message) {
  // ErrorBoxText works on text in the code page, so ToQt comes last.
  desktop_.ShowError(isVisible() ? this : nullptr, application_title_,
                     ToQt(ErrorBoxText(platform_.code_page(), message)));
}

// Goes from UTF-16 through UTF-8 to the code page; ToQt takes the same way back.
std::string QtMainWindow::FromQt(const QString& text) const {
  return platform_.FromUtf8(text.toStdString());
}

QString QtMainWindow::ToQt(const std::string& text) const {
  return QString::fromStdString(platform_.ToUtf8(text));
}

}  // namespace lumwick
