// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace runner {

namespace {

// Adds click, key and focus behaviour to existing widgets through event filters, and tells screen
// readers about choice marks and covered values. Each filter is a child of the widget or window it
// serves, so it needs no owner in the caller and dies with that widget. The accessibility half
// works through dynamic properties: the public functions set them, and the factories registered
// with Qt read them to decide which widgets get a special interface. That interface then asks its
// widget for the current state whenever it is queried.
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget& widget, std::function<void()> action)
        : QObject(&widget), widget_(widget), action_(std::move(action)) {
        widget.installEventFilter(this);
    }

protected:
    // Returns false throughout, so the widget still handles the mouse events itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (!widget_.isEnabled())
            return false; // a disabled control takes no clicks
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            // Cleared before the action, so one press gives at most one action. In a double click
            // Qt sends MouseButtonDblClick in place of the second press, so the second release
            // finds pressed_ false and the action runs once.
            pressed_ = false;
            const auto* e = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the widget that took the press even if the pointer has left
            // it. On a 20 x 20 widget a release at (25, 5) is outside and runs nothing.
            if (widget_.rect().contains(e->position().toPoint()))
                action_();
        }
        return false;
    }

private:
    QWidget& widget_;
    std::function<void()> action_;
    bool pressed_ = false;
};

// Presses a window's button for some keys, wherever the focus is in it.
class KeyFilter : public QObject {
public:
    enum class Keys { Enter, Escape };

    // findChildren goes through all levels, because a key event reaches the focused widget first
    // and that may be nested deep inside frames.
    KeyFilter(QWidget& window, QAbstractButton& button, Keys keys)
        : QObject(&window), window_(window), button_(&button), keys_(keys) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* e = static_cast<QKeyEvent*>(event);
        if (!wanted(e->key()))
            return false;
        // Null once the button has been destroyed, since button_ is a QPointer.
        QAbstractButton* target = button_;
        // Enter prefers the button in focus; Escape keeps to its own. In the results window, Enter
        // with the focus on Command1 clicks Command1 and not BtnEnh1.
        if (keys_ == Keys::Enter)
            if (QAbstractButton* focused = focusedButton())
                target = focused;
        if (target && target->isEnabled())
            target->click();
        // The key is consumed even if no button could be clicked. Passing it on could let the
        // focused control or a parent act on the same press again.
        return true;
    }

private:
    bool wanted(int key) const {
        if (keys_ == Keys::Escape)
            return key == Qt::Key_Escape;
        // Key_Enter is the one on the numeric keypad.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // The enabled button of this window that holds the keyboard focus.
    QAbstractButton* focusedButton() const {
        auto* b = qobject_cast<QAbstractButton*>(window_.focusWidget());
        // focusWidget also names the child that would get the focus back in an inactive window,
        // hence hasFocus. The window comparison leaves out buttons in separate windows that are
        // children of this one.
        return b && b->hasFocus() && b->isEnabled() && b->window() == &window_ ? b : nullptr;
    }

    QWidget& window_;
    QPointer<QAbstractButton> button_;
    Keys keys_;
};

// What a choice mark's accessibility asks of its window.
class ChoiceOf : public QObject {
public:
    ChoiceOf(QWidget& mark, std::function<bool()> checked, std::function<void()> press)
        : QObject(&mark), checked(std::move(checked)), press(std::move(press)) {
        // ChoiceAccessible::choice finds the object by this name. The class has no Q_OBJECT, so
        // findChild cannot tell it by type, and no other direct child of the mark may bear the
        // name.
        setObjectName(QStringLiteral("choiceOf"));
    }
    std::function<bool()> checked;
    std::function<void()> press;
};

// Presents a mark as a radio button. It keeps no state: both the check and the press go to the
// callbacks in the mark's ChoiceOf, and without one the mark reads as unchecked.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = choice() && choice()->checked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    // Actions other than press, and a press on a disabled mark, go to the base class.
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled() && choice())
            choice()->press();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ChoiceOf* choice() const {
        return widget()->findChild<ChoiceOf*>(QStringLiteral("choiceOf"),
                                              Qt::FindDirectChildrenOnly);
    }
};

// Remembers the frame's shape, line width and colour when it is made, and puts them back when the
// focus leaves. Style the frame before calling showFocus, since a later change of these three is
// lost at the next focus out. A width of 1 becomes 3 on focus in and 1 again afterwards.
class FocusFrame : public QObject {
public:
    explicit FocusFrame(QFrame& frame)
        : QObject(&frame), frame_(frame), shape_(frame.frameShape()), width_(frame.lineWidth()),
          colour_(frame.palette().color(QPalette::WindowText)) {
        frame.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        // A focused mark that is being destroyed loses the focus in QWidget's
        // destructor, when it is a QFrame no more: nothing is left to draw.
        if (!qobject_cast<QFrame*>(watched))
            return false;
        const bool in = event->type() == QEvent::FocusIn;
        QPalette p = frame_.palette();
        p.setColor(QPalette::WindowText, in ? p.color(QPalette::Highlight) : colour_);
        frame_.setPalette(p);
        frame_.setFrameShape(in ? QFrame::Box : shape_);
        frame_.setLineWidth(in ? kFocusWidth : width_);
        return false;
    }

private:
    static constexpr int kFocusWidth = 3;
    QFrame& frame_;
    QFrame::Shape shape_;
    int width_;
    QColor colour_;
};

// Names of the dynamic properties that link the public functions below with CoveredAccessible and
// its factory.
const char* const kCoverProperty = "coveredBy";
const char* const kCoverableProperty = "coverable";

// A widget's accessibility as usual while its cover is hidden; nothing but
// an invisible, nameless object while the cover is shown.
class CoveredAccessible : public QAccessibleWidget {
public:
    explicit CoveredAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        return covered() ? QString() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = s.invisible || covered();
        return s;
    }

private:
    // False for a value that has been given no cover. isVisibleTo asks whether the cover would
    // show if the window did, so a value stays covered while its window is hidden or minimised.
    bool covered() const {
        const auto* cover =
            qobject_cast<const QWidget*>(widget()->property(kCoverProperty).value<QObject*>());
        return cover && cover->isVisibleTo(widget()->window());
    }
};

// Qt offers objects of every kind here; null leaves them to other factories. The property is read
// when the interface is created, and Qt then keeps that interface, so setting the property later
// has no effect on it.
QAccessibleInterface* coveredFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kCoverableProperty).toBool())
        return new CoveredAccessible(w);
    return nullptr;
}

const char* const kChoiceProperty = "choiceMark";

QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kChoiceProperty).toBool())
        return new ChoiceAccessible(w);
    return nullptr;
}

} // namespace

void makeCoverable(QWidget& value) {
    // The factory serves the whole process and is installed on the first call only; the property
    // is set for each widget.
    static const bool installed = [] {
        QAccessible::installFactory(coveredFactory);
        return true;
    }();
    (void)installed;
    value.setProperty(kCoverableProperty, true);
}

void hideWhileCovered(QWidget& value, QWidget& cover) {
    // Holds a plain pointer, so cover must exist for as long as value can be queried.
    value.setProperty(kCoverProperty, QVariant::fromValue<QObject*>(&cover));
}

void showFocus(QFrame& frame) {
    new FocusFrame(frame);
}

// A second call on the same widget adds a second filter, and both actions then run.
void onClick(QWidget& widget, std::function<void()> action) {
    new ClickFilter(widget, std::move(action));
}

void pressOnEnter(QWidget& window, QAbstractButton& button) {
    new KeyFilter(window, button, KeyFilter::Keys::Enter);
}

// Works alongside pressOnEnter on the same window, as each filter lets the other's keys through.
void pressOnEscape(QWidget& window, QAbstractButton& button) {
    new KeyFilter(window, button, KeyFilter::Keys::Escape);
}

void makeChoiceMark(QWidget& mark, std::function<bool()> checked, std::function<void()> press) {
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    (void)installed;
    // Made before the property is set, so that an interface created because of the property finds
    // its callbacks.
    new ChoiceOf(mark, std::move(checked), std::move(press));
    mark.setProperty(kChoiceProperty, true);
}

void choiceChanged(QWidget& mark) {
    QAccessible::State changed;
    // Marks which state has changed, not its new value; a screen reader gets that from state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(&mark, changed);
    QAccessible::updateAccessibility(&event);
}

void showValue(QLabel& value, const QString& caption, const QString& text) {
    value.setText(text);
    // Only a space is put between the two, so caption must bring its own colon.
    value.setAccessibleDescription(caption + QLatin1Char(' ') + text);
}

} // namespace runner
