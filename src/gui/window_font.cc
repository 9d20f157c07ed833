/*
 * Matches font family names against the installed lists and builds the window's QFont from the
 * winner; the choice works on its arguments alone, and only WindowFont asks QFontDatabase.
 */
#include "gui/window_font.h"

#include <QFontDatabase>
#include <initializer_list>

namespace lumwick {

namespace {

QString FindFamily(const QStringList& families, std::initializer_list<QString> wanted) {
  // The wanted names form the outer loop, so their order ranks the match, not the installed
  // list's; the spelling returned is the installed one.
  for (const QString& name : wanted) {
    for (const QString& family : families) {
      if (family.compare(name, Qt::CaseInsensitive) == 0) return family;
    }
  }
  return {};
}

bool IsGothic(const QString& family) {
  for (const char* word : {"gothic", "ゴシック", "sans"}) {
    if (family.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

QString ChooseWindowFontFamily(const QStringList& installed, const QStringList& japanese) {
  QString family = FindFamily(installed, {kDesignedFamily, kDesignedFamilyLatin});
  if (family.isEmpty()) family = FindFamily(installed, {kIpaFamily, kIpaFamilyJapanese});
  if (!family.isEmpty()) return family;
  for (const QString& candidate : japanese) {
    if (IsGothic(candidate)) return candidate;
  }
  return japanese.isEmpty() ? QString() : japanese.front();
}

QFont WindowFont() {
  QFont font;
  QString family = ChooseWindowFontFamily(QFontDatabase::families(),
                                          QFontDatabase::families(QFontDatabase::Japanese));
  // Without a match the QFont keeps its default family; the size and style below still apply.
  if (!family.isEmpty()) font.setFamilies({family});
  font.setPixelSize(12);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

}  // namespace lumwick
