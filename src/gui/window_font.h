#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace lumwick {

// The face the window is designed for, and the IPA font that matches its metrics.
inline const QString kDesignedFamily = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kDesignedFamilyLatin = QStringLiteral("MS PGothic");
inline const QString kIpaFamily = QStringLiteral("IPAPGothic");
inline const QString kIpaFamilyJapanese = QStringLiteral("IPA Pゴシック");

// The window's font family among the installed ones: "ＭＳ Ｐゴシック" (under either of its
// names), else IPAPGothic, else the first Japanese family that is a Gothic or sans-serif face,
// else the first Japanese family at all; empty when `japanese` is empty and neither of the
// first two is installed.
QString ChooseWindowFontFamily(const QStringList& installed, const QStringList& japanese);

// The window's font: that family, 12 pixels high.
QFont WindowFont();

}  // namespace lumwick
