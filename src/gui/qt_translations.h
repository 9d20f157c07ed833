#pragma once

// Qt's own texts (the file dialogs' labels and buttons, the standard buttons of the boxes)
// in Japanese, as the rest of the window is: Qt's translations, where the system has them.

#include <QTranslator>

namespace lumwick {

// Qt's Japanese translations, loaded from where this Qt keeps its translations (Debian:
// the package qt6-translations-l10n). Whether they were found.
bool LoadQtJapanese(QTranslator& translator);

}  // namespace lumwick
