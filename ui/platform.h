// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window system the programs run on. Their windows are placed at
// absolute positions, centred on the screen and cut to rounded shapes,
// which X11 gives a program and Wayland does not: under Wayland they run
// through XWayland where it is there, and natively only without it.
#include <QByteArray>
#include <QString>

class QApplication;

namespace ui {

// The platform plugin to ask Qt for, given the variables QT_QPA_PLATFORM
// and DISPLAY: "xcb" when an X display is there (XWayland in a Wayland
// session) and the user has chosen no plugin; empty: Qt's own choice.
QByteArray platformToChoose(const QByteArray& qpaPlatform, const QByteArray& display);

// Chooses the platform plugin as above, through QT_QPA_PLATFORM. Called
// before the QApplication is made, which reads it.
void choosePlatform();

// A caption that no window decoration shows as rich text. Qt's own Wayland
// decorations draw the title as a QStaticText, which takes a title that
// looks like HTML ("<b>Тест</b>") for HTML; an invisible word joiner after
// each "<" and "&" keeps it plain there, and in a compositor's own title bar,
// where an escaped "&lt;" would show as it stands.
QString plainCaption(const QString& caption);

// On the Wayland platform, keeps every window's caption plain (plainCaption
// on the native window; the widgets keep their titles as set). Elsewhere the
// window manager draws captions as plain text and nothing is done.
void keepCaptionsPlain(QApplication& app);
// The same on any platform.
void makeCaptionsPlain(QApplication& app);

} // namespace ui
