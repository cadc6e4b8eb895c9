#pragma once

// The toolkit's side of the Windows layer: the toolkit owns the windows and their message
// loop, so what the host adds to them (icon, frame colour) is hooked in here.

#include <QIcon>

class QGuiApplication;

namespace yarlo::win {

// "app_icon.ico" beside the executable, else the built-in icon, at the sizes the title bar and
// the task bar ask for on any scaling.
QIcon windowIcon();

// Colours the frame of every top-level window when it is made and again whenever Windows
// announces a new colour scheme.
void followTitleBarTheme(QGuiApplication &application);

} // namespace yarlo::win
