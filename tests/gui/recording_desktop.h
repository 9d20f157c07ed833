#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "gui/desktop.h"
#include "qt_print.h"

namespace lumwick::testing {

// Records what the window would show, answers the chooser from a queue, and places text on
// the real clipboard unless told to refuse.
class RecordingDesktop : public Desktop {
 public:
  struct Shown {
    enum Kind { kMessage, kError, kConfirm } kind;
    QString title;
    QString text;
    QWidget* owner;
  };

  void ShowMessage(QWidget* owner, const QString& title, const QString& text) override {
    Record({Shown::kMessage, title, text, owner});
  }
  void ShowError(QWidget* owner, const QString& title, const QString& text) override {
    Record({Shown::kError, title, text, owner});
  }
  std::optional<QString> ChooseDirectory(QWidget* owner, const QString& prompt) override {
    prompts.push_back(prompt);
    chooser_owners.push_back(owner);
    // An empty queue gives the same nullopt as a queued one.
    std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  bool PlaceText(const QString& text) override {
    // Stored before the refusal is checked, so refused texts are listed too.
    placed.push_back(text);
    return !refuse_clipboard && real_.PlaceText(text);
  }

  bool Confirm(QWidget* owner, const QString& title, const QString& text) override {
    Record({Shown::kConfirm, title, text, owner});
    return confirm_answer;
  }
  // The answer is put to the check as a chooser would put it; one it refuses is not chosen
  // (the person then cancels the chooser).
  std::optional<SaveChoice> ChooseSaveFile(QWidget* owner, const QString& prompt,
                                           const QStringList& filters,
                                           const SaveCheck& acceptable) override {
    prompts.push_back(prompt);
    chooser_owners.push_back(owner);
    save_filters = filters;
    if (save_answer && acceptable && !acceptable(owner, save_answer->path)) return std::nullopt;
    return save_answer;
  }

  std::vector<Shown> shown;
  // Runs as each box would appear, to look at the window at that moment.
  std::function<void(const Shown&)> on_show;
  std::deque<std::optional<QString>> answers;
  std::vector<QString> prompts;
  std::vector<QWidget*> chooser_owners;
  std::vector<QString> placed;
  bool refuse_clipboard = false;
  bool confirm_answer = true;
  // Unlike answers, this is not used up: each call returns it again until the test changes it.
  std::optional<SaveChoice> save_answer;
  QStringList save_filters;

 private:
  void Record(const Shown& what) {
    // Stored first, so the hook already finds the box in shown. The hook gets the caller's object,
    // not the vector's element, which a nested box could move.
    shown.push_back(what);
    if (on_show) on_show(what);
  }

  QtDesktop real_;
};

}  // namespace lumwick::testing
