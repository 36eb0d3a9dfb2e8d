// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small event hooks the runner's windows share.
#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QString;
class QWidget;

namespace runner {

// action runs on a click of widget with any button: a press and a release on it.
void onClick(QWidget& widget, std::function<void()> action);

// Enter or Return clicks button wherever the keyboard focus is in window
// (window and its children as they are at the call), as a dialog's default
// button would; button must be enabled for it. With the focus on another
// enabled button of window, Enter clicks that one instead.
void pressOnEnter(QWidget& window, QAbstractButton& button);

// Esc clicks button wherever the keyboard focus is in window (window and its
// children as they are at the call), when button is enabled.
void pressOnEscape(QWidget& window, QAbstractButton& button);

// A picture that stands for a choice among several (an answer's mark): a
// screen reader is told it is a radio button, checked while checked() says
// so, whose press action runs press. choiceChanged tells it that checked()
// may have changed.
void makeChoiceMark(QWidget& mark, std::function<bool()> checked, std::function<void()> press);
void choiceChanged(QWidget& mark);

// Shows text in value and tells a screen reader the value with its caption
// ("Время: 0:01:19") as the label's description, whenever it changes.
void showValue(QLabel& value, const QString& caption, const QString& text);

// A value that a cover may hide: while the cover is shown, a screen reader
// is told nothing of the value either (neither its name nor its text), as a
// sighted learner sees nothing. makeCoverable before the value is given a
// text (a screen reader may ask for it from then on), then hideWhileCovered.
void makeCoverable(QWidget& value);
void hideWhileCovered(QWidget& value, QWidget& cover);

// While frame has the keyboard focus its border is drawn thicker and in the
// highlight colour, so that the focus can be seen on a picture.
void showFocus(QFrame& frame);

} // namespace runner
