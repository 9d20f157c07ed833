#include "gui/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace lumwick {

bool LoadQtJapanese(QTranslator& translator) {
  // qt_ja is Qt's catalogue of all its modules' texts; qtbase_ja holds the widgets' own.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  return translator.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
}

}  // namespace lumwick
