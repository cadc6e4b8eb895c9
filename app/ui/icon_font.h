#pragma once

// The icon font the screens draw their icons with: Material Icons, compiled in, registered
// under a family name of its own.

#include <QByteArray>
#include <QString>

namespace ui {

// The family ImmIcon asks for.
inline constexpr const char *kIconFontFamily = "Kestrova Icons";

// The font file `font` with its family renamed from "Material Icons" to kIconFontFamily (and
// its PostScript name to match), table and file checksums made right again; empty when the
// file is not the font expected. Systems with the Material Icons font installed (Debian's
// fonts-material-design-icons-iconfont puts TrueType, WOFF and WOFF2 copies in place) would
// otherwise draw the icons with whichever copy font matching names first, here the WOFF2 one,
// which is decompressed and rebuilt at every start (some 3 ms before the first frame).
QByteArray renamedIconFont(const QByteArray &font);

// Registers the compiled-in font once; the family registered, "" when it could not be. Should the
// renaming fail, the font goes in under its own name and kIconFontFamily stands for it.
QString registerIconFont();

} // namespace ui
