#include "app/main_window_layout.h"

#include "run/levels.h"

namespace lumwick::main_window_layout {

namespace {

using enum Kind;
using enum Role;

// Labels name the control to their right; the check box starts ticked.
// clang-format off
constexpr Control kControls[] = {
    // kind     role           name             left top  w    h    text
    {kLabel,    kNone,         "Label1",        {8,   14, 80,  12}, "BM98 Directory", kDirEdit},
    {kLabel,    kNone,         "Label2",        {8,   48, 12,  12}, "☆", kEasyEdit},
    {kLabel,    kNone,         "Label3",        {64,  48, 158, 12}, "個以下の攻略済みデータと、☆",
     kHardEdit},
    {kLabel,    kNone,         "Label4",        {264, 48, 185, 12},
     "個以上の未攻略データを無効化する", kRunButton},
    {kEdit,     kDirEdit,      "DirEdit",       {96,  11, 356, 20}, ""},
    {kButton,   kSelectButton, "SelectButton",  {465, 8,  75,  25}, "選択"},
    {kEdit,     kEasyEdit,     "EasyEdit",      {24,  44, 33,  20}, kEasyStartText},
    {kEdit,     kHardEdit,     "HardEdit",      {224, 44, 33,  20}, kHardStartText},
    {kButton,   kRunButton,    "DisableButton", {464, 40, 75,  25}, "実行"},
    {kCheckBox, kLogCheckBox,  "LogCheckBox",   {8,   80, 177, 17},
     "ログをクリップボードに書き出す", kNone, true},
};
// clang-format on

constexpr int kRoleCount = static_cast<int>(kLogCheckBox) + 1;

// Each role but kNone has one row, and each label's neighbour is such a row.
constexpr bool EveryRoleOnce() {
  for (int role = 1; role < kRoleCount; ++role) {
    int rows = 0;
    for (const Control& control : kControls) rows += static_cast<int>(control.role) == role;
    if (rows != 1) return false;
  }
  for (const Control& control : kControls) {
    if ((control.kind == kLabel) != (control.role == kNone)) return false;
    if (control.kind == kLabel && control.beside == kNone) return false;
  }
  return true;
}
static_assert(EveryRoleOnce());

}  // namespace

std::span<const Control> Controls() { return kControls; }

const Control& ControlOf(Role role) {
  for (const Control& control : kControls) {
    if (control.role == role && role != kNone) return control;
  }
  // Not reached for any role but kNone (EveryRoleOnce).
  return kControls[0];
}

int RoomEnd(const Control& label) { return ControlOf(label.beside).rect.left; }

}  // namespace lumwick::main_window_layout
