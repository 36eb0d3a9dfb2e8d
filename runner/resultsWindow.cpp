// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsWindow.h"

#include "aboutBox.h"
#include "desktop.h"
#include "forms.h"
#include "keys.h"
#include "line.h"
#include "look.h"
#include "pictures.h"
#include "placement.h"
#include "reviewWindow.h"
#include "twips.h"
#include "windowText.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace runner {

namespace {

// Shows the totals of an ended run in a frameless window and ends the program when that window
// closes. The constructor builds, styles and places the controls; the figures come later, when
// showLoaded() calls load(), which reads them from the run in the shared runner state. The button
// handlers open the about box, open the review of the answers or close the window, and each first
// checks that the program is not already ending. Closing passes through closeEvent(), which asks
// the desktop to quit.
const QColor kLilac(192, 192, 255);
const QColor kPeach(255, 192, 128);

// Shared by the learner's name and the four totals, so that all values keep one look.
void styleValue(QLabel& label) {
    label.setTextFormat(Qt::PlainText); // the learner's name is shown as typed
    label.setFrameShape(QFrame::Box);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBackground(label, kPeach);
    label.setFont(designFont("Courier New", 11.25, false));
}

} // namespace

// The window must be made with new and belongs to itself from here on: it is freed by
// deleteLater() when load() refuses, or by its delete-on-close attribute once shown. A caller
// should not keep the pointer.
void ResultsWindow::showLoaded() {
    if (!load()) {
        deleteLater(); // never shown: the program is ending
        return;
    }
    show();
    aboutButton_->setFocus();
}

// The order matters: the control pointers have no value until createControls() has run, and the
// naming and key calls after it dereference them. The size is set before the window is centred.
ResultsWindow::ResultsWindow(RunnerState& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmEnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("  Результаты"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    setBackground(*this, kLilac);
    // A twip is 1/1440 inch, so at 96 dpi 5565 by 3285 twips make 371 by 219 pixels.
    resize(ui::twipsSize(5565, 3285));
    createControls();
    nameForScreenReaders();
    pressOnEnter(*this, *aboutButton_);
    pressOnEscape(*this, *exitButton_);
    ui::centreWindow(*this);
}

// The about and exit buttons carry icons without text, so they need names of their own. The names
// of the values are read from the captions, which must therefore exist already.
void ResultsWindow::nameForScreenReaders() {
    aboutButton_->setAccessibleName(QStringLiteral("О программе"));
    exitButton_->setAccessibleName(QStringLiteral("Выход"));
    // Each value is named by the caption in front of it, without the colon.
    const std::pair<QLabel*, QLabel*> values[] = {{learnerLabel_, learnerCaption_},
                                                  {questionsLabel_, questionsCaption_},
                                                  {rightLabel_, rightCaption_},
                                                  {wrongLabel_, wrongCaption_},
                                                  {timeLabel_, timeCaption_}};
    for (const auto& [value, caption] : values) {
        QString name = caption->text();
        // "Всего вопросов:" becomes "Всего вопросов"; a caption without a colon loses nothing,
        // since chop(0) changes nothing.
        name.chop(name.endsWith(QLatin1Char(':')) ? 1 : 0);
        value->setAccessibleName(name);
    }
}

// The label is a child of resultsFrame_, so left and top count from the frame's corner, not the
// window's, and the frame must exist before the first call. Qt frees the label with the frame.
QLabel* ResultsWindow::createValue(const char* name, int left, int top, int width) {
    auto* label = new QLabel(resultsFrame_);
    label->setObjectName(QString::fromLatin1(name));
    styleValue(*label);
    label->setGeometry(ui::twipsRect(left, top, width, 255));
    return label;
}

// The learner's row sits on the window itself, the four totals inside the frame. The frame is made
// before them because createValue() and the caption helper both use it as the parent.
void ResultsWindow::createControls() {
    learnerCaption_ = new QLabel(QStringLiteral("Тестируемый:"), this);
    learnerCaption_->setObjectName(QStringLiteral("Label4"));
    setTextColour(*learnerCaption_, Qt::black);
    learnerCaption_->move(ui::pixelsX(240), ui::pixelsY(120));
    learnerCaption_->adjustSize();

    learnerLabel_ = new QLabel(QStringLiteral("Тестируемый"), this);
    learnerLabel_->setObjectName(QStringLiteral("Label5"));
    styleValue(*learnerLabel_);
    learnerLabel_->setGeometry(ui::twipsRect(1680, 120, 3495, 255));

    resultsFrame_ = new QGroupBox(QStringLiteral("Результаты тестирования"), this);
    resultsFrame_->setObjectName(QStringLiteral("Frame1"));
    setBackground(*resultsFrame_, kLilac);
    setTextColour(*resultsFrame_, Qt::black);
    resultsFrame_->setGeometry(ui::twipsRect(240, 600, 5175, 1935));

    const auto caption = [this](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, resultsFrame_);
        label->setObjectName(QString::fromLatin1(name));
        label->move(ui::pixelsX(120), ui::pixelsY(top));
        label->adjustSize();
        return label;
    };
    questionsCaption_ = caption("Label1", QStringLiteral("Всего вопросов:"), 360);
    questionsLabel_ = createValue("lblAll", 2520, 360, 2415);
    rightCaption_ = caption("Label2", QStringLiteral("Правильных ответов:"), 840);
    rightLabel_ = createValue("lblTrue", 2520, 840, 2415);
    wrongCaption_ = caption("Label3", QStringLiteral("Неправильных ответов:"), 1200);
    wrongLabel_ = createValue("lblFalse", 2520, 1200, 2415);
    timeCaption_ = caption("Label6", QStringLiteral("Затрачено времени:"), 1560);
    // This replaces the size that adjustSize() gave: the caption runs from 120 to 1935 twips and
    // so ends short of the vertical line at 2280.
    timeCaption_->resize(ui::twipsSize(1815, 255));
    timeLabel_ = createValue("lblTime", 2520, 1560, 2415);

    // Stands between the captions, which start at 120, and the values, which start at 2520.
    auto* line2 = new LineControl(resultsFrame_, QPoint(ui::pixelsX(2280), ui::pixelsY(240)),
                                  QPoint(ui::pixelsX(2280), ui::pixelsY(1800)), QColor(0, 0, 128));
    line2->setObjectName(QStringLiteral("Line2"));
    // Sets the total apart from its parts: the first row ends at 360 + 255 = 615 and the next
    // begins at 840, so 700 falls in the gap.
    auto* line1 = new LineControl(resultsFrame_, QPoint(ui::pixelsX(120), ui::pixelsY(700)),
                                  QPoint(ui::pixelsX(5070), ui::pixelsY(700)), QColor(0, 0, 192));
    line1->setObjectName(QStringLiteral("Line1(1)"));

    aboutButton_ = new QPushButton(this);
    aboutButton_->setObjectName(QStringLiteral("BtnEnh1"));
    aboutButton_->setIcon(pictureIcon(QStringLiteral("about")));
    aboutButton_->setIconSize(QSize(24, 24));
    aboutButton_->setDefault(true);
    aboutButton_->setGeometry(ui::twipsRect(240, 2640, 1335, 495));
    connect(aboutButton_, &QPushButton::clicked, this, &ResultsWindow::onAboutClicked);

    exitButton_ = new QPushButton(this);
    exitButton_->setObjectName(QStringLiteral("Command1"));
    exitButton_->setToolTip(QStringLiteral("Выход"));
    exitButton_->setIcon(pictureIcon(QStringLiteral("exit")));
    exitButton_->setIconSize(QSize(24, 24));
    // The right edge, 4080 + 1335 = 5415, matches that of the frame, 240 + 5175.
    exitButton_->setGeometry(ui::twipsRect(4080, 2640, 1335, 495));
    connect(exitButton_, &QPushButton::clicked, this, &ResultsWindow::onExitClicked);

    // Between the two buttons, so that every other control keeps its place.
    if (state_.ReviewAllowed) {
        reviewButton_ = new QPushButton(QStringLiteral("Разбор ответов"), this);
        reviewButton_->setObjectName(QStringLiteral("cmdReview"));
        reviewButton_->setAccessibleName(QStringLiteral("Разбор ответов"));
        // Fills the space with 120 twips free on each side: the about button ends at 1575, this
        // one runs from 1695 to 3960, and the exit button begins at 4080.
        reviewButton_->setGeometry(ui::twipsRect(1695, 2640, 2265, 495));
        connect(reviewButton_, &QPushButton::clicked, this, &ResultsWindow::onReviewClicked);
        // Made last, the button would come after the exit button in the tab order; these two calls
        // put it between its neighbours, as on the screen.
        setTabOrder(aboutButton_, reviewButton_);
        setTabOrder(reviewButton_, exitButton_);
    }

    ui::dragFrom(*this, {this, resultsFrame_, learnerCaption_, learnerLabel_});
}

// Both checks come before the run is dereferenced. On false no value has been filled in and the
// window must not be shown.
bool ResultsWindow::load() {
    if (desktop_.ending() || !state_.Run)
        return false;
    const TestRun& run = *state_.Run;
    // Height comes before width here, the reverse of the resize() call in the constructor; a
    // change of the window's size has to be made in both places.
    ui::MakeWindowShape(0, 0, 3285, 5565, 50, 50, *this);
    showValue(*questionsLabel_, questionsCaption_->text(), QString::number(run.questionCount()));
    showValue(*rightLabel_, rightCaption_->text(), QString::number(run.rightCount()));
    showValue(*wrongLabel_, wrongCaption_->text(), QString::number(run.wrongCount()));
    showValue(*learnerLabel_, learnerCaption_->text(), run.subject().learner);
    showValue(*timeLabel_, timeCaption_->text(), run.resultTime());
    return true;
}

void ResultsWindow::onAboutClicked() {
    if (desktop_.ending())
        return;
    // Modal over the program without a nested event loop: the results
    // window takes no input until the box is closed.
    auto* about =
        new ui::AboutBox(ui::AboutBox::Variant::Runner, state_.ProgramDir, programIcon(), this);
    // Without this each click would leave one more closed box alive as a child until the results
    // window goes.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

void ResultsWindow::onReviewClicked() {
    if (desktop_.ending() || !state_.Run)
        return;
    // The dialog copies what it shows while it is built, and it lives on the stack, so it is gone
    // when this handler returns.
    ReviewWindow review(*state_.Run, this);
    desktop_.runModal(review);
}

void ResultsWindow::onExitClicked() {
    if (desktop_.ending())
        return;
    // Goes through closeEvent(), so this button and a close from the window system end the program
    // the same way.
    close();
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    // The last window of the run: closing it ends the program.
    desktop_.quit(0);
    // Accepting lets the close go on, after which the delete-on-close attribute frees the window.
    event->accept();
}

} // namespace runner
