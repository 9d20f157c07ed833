#pragma once

// The main window's layout, for every toolkit: the window's caption, size and place, and each
// control's kind, name, place, caption and start state, in pixels of the client area. Each
// view builds its controls from this table alone.

#include <span>

namespace lumwick::main_window_layout {

enum class Kind { kLabel, kEdit, kButton, kCheckBox };

// What a control does, for the views to keep hold of it; a label does nothing (kNone).
enum class Role { kNone, kDirEdit, kSelectButton, kEasyEdit, kHardEdit, kRunButton, kLogCheckBox };

struct Rect {
  int left;
  int top;
  int width;
  int height;
};

struct Control {
  Kind kind;
  Role role;
  // The control's name, by which tests find it (Qt's object name).
  const char* name;
  Rect rect;
  // The caption, or the box's start text, in UTF-8.
  const char* text;
  // A label: the control to its right, whose left edge bounds the room the label may grow
  // into when a substitute face is wider than the designed one.
  Role beside = Role::kNone;
  // A check box: ticked at the start.
  bool checked = false;
};

inline constexpr const char kTitle[] = "Lumwick";
inline constexpr int kClientWidth = 558;
inline constexpr int kClientHeight = 107;
// The window's outer top-left corner on the screen.
inline constexpr int kWindowLeft = 192;
inline constexpr int kWindowTop = 107;

// Every control in the order of creation: the labels, then the rest in tab order.
std::span<const Control> Controls();

// The control of a role other than kNone.
const Control& ControlOf(Role role);

// The left edge of the control beside a label.
int RoomEnd(const Control& label);

}  // namespace lumwick::main_window_layout
