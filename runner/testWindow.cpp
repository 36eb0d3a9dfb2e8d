// SPDX-License-Identifier: GPL-3.0-or-later
#include "testWindow.h"

#include "clock.h"
#include "desktop.h"
#include "keys.h"
#include "layout.h"
#include "look.h"
#include "path.h"
#include "pictures.h"
#include "placement.h"
#include "runnerLog.h"
#include "twips.h"
#include "windowText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace runner {

namespace {

// While a long base is read, pending events run this often at most, so
// that they cost little next to the read itself.
constexpr qint64 kEventSliceMs = 25;
// A worked case: the clock is asked at markers 64, 128, 192 and so on. If marker 64 comes 10 ms
// after the last event run and marker 128 at 30 ms, events run at 128. A base with fewer than 64
// markers is read without a single look.
constexpr unsigned kMarkersPerClockLook = 64;

const QColor kDarkBlue(0, 0, 192);

QString number(long long n) {
    return QString::number(n);
}

// Puts a control at its place in twips.
void place(QWidget* w, const TwipsRect& r) {
    // The result is relative to the widget's parent, so what stands inside a frame moves with the
    // frame and needs a new place only when its own size changes.
    w->setGeometry(ui::twipsRect(r.left, r.top, r.width, r.height));
}

} // namespace

// The base is read while the window is still hidden, so it first appears with a question already
// filled in. The clocks count from the start of load(), not from the moment the window is seen.
void TestWindow::showLoaded() {
    if (!load())
        return; // the window closed itself, or the program is ending
    ui::centreWindow(*this);
    show();
}

// Builds the window without a run: run_ is set only by load(), and until then the learner's
// actions find running() false and do nothing.
TestWindow::TestWindow(RunnerState& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Window), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmMain"));
    // Not deleted when it closes: RunnerWindows keeps it, so that a handler
    // under which the run ends (the cancel question) never loses its window.
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    // The client area the controls were placed in.
    resize(ui::twipsSize(kMainDesign.clientWidth, kMainDesign.clientHeight));
    // The order matters from here on. Naming, the tab chain and the clock connections all use
    // pointers that createControls() fills in. The resize above brings no early layOut(), since Qt
    // holds back the resize event of a hidden widget until it is about to be shown.
    createControls();
    nameForScreenReaders();
    setTabChain();
    connectClocks();
    pressOnEnter(*this, *nextButton_);
    // The variant keys, wherever the keyboard focus is in the window.
    installEventFilter(this);
    // The search goes through all levels, so it also finds the viewports inside the text boxes. A
    // widget made after this loop, such as the box of the cancel question, is not watched, and
    // letters typed there choose no variant.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TestWindow::nameForScreenReaders() {
    questionText_->setAccessibleName(QStringLiteral("Вопрос"));
    // Makes Tab leave the text box instead of being handled by it, so that the chain of
    // setTabChain() goes on through it.
    questionText_->setTabChangesFocus(true);
    const QString letters[] = {QStringLiteral("а)"), QStringLiteral("б)"), QStringLiteral("в)"),
                               QStringLiteral("г)")};
    for (int k = 1; k <= 4; ++k) {
        const QString variant = QStringLiteral("Вариант ") + letters[k - 1];
        variantText(k)->setAccessibleName(variant);
        variantText(k)->setTabChangesFocus(true);
        // The mark takes the keyboard focus when its variant is chosen from
        // the keyboard, and shows it.
        mark(k)->setFocusPolicy(Qt::StrongFocus);
        mark(k)->setAccessibleName(QStringLiteral("Отметка: ") + variant);
        showFocus(*mark(k));
    }
    // A QLabel takes no focus by default. With this policy the hint can stand in the tab chain,
    // and Space reaches it through onFocusedKey().
    hintIcon_->setFocusPolicy(Qt::StrongFocus);
    hintIcon_->setAccessibleName(QStringLiteral("Подсказка"));
    showFocus(*hintIcon_);
    nextButton_->setAccessibleName(QStringLiteral("Следующий вопрос"));
    nextButton_->setAccessibleDescription(
        QStringLiteral("Ответить и перейти к следующему вопросу"));
    cancelButton_->setAccessibleName(QStringLiteral("Выход из теста"));
    cancelButton_->setAccessibleDescription(QStringLiteral("Прекратить тестирование"));
    // The counters are named as their tooltips describe them; a counter
    // that the base hides is hidden from screen readers too.
    QLabel* const covered[] = {nullptr,     elapsedLabel_, questionTimeLabel_, testTimeLabel_,
                               wrongLabel_, rightLabel_,   numberLabel_};
    // The index has one meaning in four tables: 1 elapsed time, 2 question time, 3 test time, 4
    // wrong answers, 5 right answers, 6 question number; 0 is unused. The cover frames in
    // createControls(), the flags in load() and the columns in layOutCounterValues() follow the
    // same numbers, so a change to one must be made in all.
    for (std::size_t i = 1; i <= 6; ++i) {
        hideWhileCovered(*covered[i], *covers_[i]);
        // The name is copied from the tooltip once, so the tooltip has to be set before this runs;
        // a later change of it would not reach the name.
        covered[i]->setAccessibleName(covered[i]->toolTip());
    }
    describeMarks();
}

// Tab goes from the question through each mark and its text to the hint and the two buttons. Qt
// skips disabled widgets, so a variant that the question does not offer drops out of the chain by
// itself.
void TestWindow::setTabChain() {
    QWidget* const chain[] = {questionText_, markA_,    variantTextA_, markB_,
                              variantTextB_, markC_,    variantTextC_, markD_,
                              variantTextD_, hintIcon_, nextButton_,   cancelButton_};
    // Each call puts the second widget right behind the first, so the pairs must be set from the
    // front: twelve widgets take eleven calls.
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Runs once before there is a run, when all four marks read as not chosen, and then after each
// change of the choice through showChosenMark().
void TestWindow::describeMarks() {
    for (int k = 1; k <= 4; ++k) {
        mark(k)->setAccessibleDescription(
            run_ && run_->chosen() == k ? QStringLiteral("выбран") : QStringLiteral("не выбран"));
        choiceChanged(*mark(k));
    }
}

// Gives the variant, 1 to 4, that a key stands for, or 0 when the key is none of these and should
// go on to the widget. The typed text decides; the key code is used only when there is no text.
int TestWindow::variantForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    // Shortcuts are left alone, so Ctrl+C still copies from a text box. Shift is not in the list:
    // a capital letter counts, because the text is made lower case below.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    // Each entry holds the digit, the Cyrillic letter and the Latin letter of one variant, matched
    // by their place in the alphabet and not by their shape. Cyrillic в is variant 3, while Latin
    // b is variant 2.
    static const QString keys[] = {QStringLiteral("1аa"), QStringLiteral("2бb"),
                                   QStringLiteral("3вc"), QStringLiteral("4гd")};
    const QString t = text.toLower();
    for (int k = 1; k <= 4; ++k) {
        // The length test is needed because an empty string is contained in any string: without
        // it, a key that comes with no text would choose variant 1.
        if (t.size() == 1 && keys[k - 1].contains(t))
            return k;
        // Without a text (some input methods), the key's own code.
        if (t.isEmpty() && (key == Qt::Key_1 + k - 1 || key == Qt::Key_A + k - 1))
            return k;
    }
    return 0;
}

// Takes the same way as a mouse click and then moves the focus to the mark. A mark is enabled only
// while the question offers its variant, which keeps to the rule of TestRun::choose().
void TestWindow::chooseFromKeyboard(int k) {
    if (!running() || !mark(k)->isEnabled())
        return;
    onMarkClicked(k);
    // The choice is made first: its signal has updated the mark's description by now, so a screen
    // reader that follows the focus finds it described as chosen.
    mark(k)->setFocus(Qt::ShortcutFocusReason);
}

// Gives 0 for anything that is not a mark, the window and the text boxes included; callers use
// that 0 as "no".
int TestWindow::markNumber(const QObject* widget) const {
    for (int k = 1; k <= 4; ++k)
        if (widget == mark(k))
            return k;
    return 0;
}

// The next variant on from the chosen one in direction step (+1 or -1) that
// the question offers; the chosen one itself at the end of the list.
int TestWindow::nextOffered(int step) const {
    // Example with variants 1, 2 and 4 offered and 2 chosen: a step of +1 passes the disabled mark
    // 3 and gives 4. A further step starts at 5, so the loop does not run and 4 is given back.
    const int from = run_ ? run_->chosen() : 1;
    for (int k = from + step; k >= 1 && k <= 4; k += step)
        if (mark(k)->isEnabled())
            return k;
    return from;
}

// The hint is taken from the icon's tooltip, where showQuestion() puts it, so this shows the hint
// of the question on screen. A question without one shows nothing.
void TestWindow::showHint() {
    const QString hint = hintIcon_->toolTip();
    if (hint.isEmpty())
        return;
    const QPoint at = hintIcon_->mapToGlobal(hintIcon_->rect().center());
    // QToolTip renders text that looks like markup as rich text, and the hint comes from the base,
    // hence the conversion.
    QToolTip::showText(at, ui::plainToolTip(hint), hintIcon_);
}

// Keys on the marks and the hint: Space takes the mark that has the focus
// (or shows the hint), Up and Down move the choice as on radio buttons.
bool TestWindow::onFocusedKey(QObject* watched, const QKeyEvent& e) {
    // Zero when the key went to something other than a mark. Space on a button or in a text box
    // then falls through to that widget.
    const int k = markNumber(watched);
    if (e.key() == Qt::Key_Space && k) {
        chooseFromKeyboard(k);
        return true;
    }
    // The step starts from the chosen variant, not from the mark with the focus. With variant 1
    // chosen and the focus on mark 4, Down goes to variant 2 if it is offered, and the focus goes
    // there too.
    if ((e.key() == Qt::Key_Up || e.key() == Qt::Key_Down) && k) {
        if (running())
            chooseFromKeyboard(nextOffered(e.key() == Qt::Key_Down ? 1 : -1));
        // Consumed even when the choice could not move, so an arrow key at the end of the list
        // does not travel on to the parent widgets.
        return true;
    }
    if (e.key() == Qt::Key_Space && watched == hintIcon_) {
        showHint();
        return true;
    }
    return false;
}

// Sees a key before the widget it was meant for, and true keeps it from that widget. The variant
// keys come first, then F1, then the keys that depend on where the focus is; other events take
// their normal way.
bool TestWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (const int k = variantForKey(e->key(), e->text(), e->modifiers())) {
            chooseFromKeyboard(k);
            return true;
        }
        if (e->key() == Qt::Key_F1) {
            showHint();
            return true;
        }
        if (onFocusedKey(watched, *e))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the controls at their designed places; layOut() moves most of them when the window gets
// its size. The parents own them, so nothing here is deleted by hand. A frame has to exist before
// what stands in it, because it is passed on as the parent.
void TestWindow::createControls() {
    const MainLayout& design = kMainDesign.layout;
    const QFont frameCaption = designFont("Times New Roman", 15.75, true);

    questionFrame_ = new QGroupBox(QStringLiteral("Вопрос"), this);
    questionFrame_->setObjectName(QStringLiteral("Frame1"));
    questionFrame_->setFont(frameCaption);
    setTextColour(*questionFrame_, QColor(0, 0, 255));
    place(questionFrame_, design.questionFrame);

    questionText_ = new QTextEdit(questionFrame_);
    questionText_->setObjectName(QStringLiteral("Text1"));
    questionText_->setReadOnly(true);
    questionText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBaseColour(*questionText_, QColor(255, 224, 192));
    questionText_->setFont(designFont("Times New Roman", 14.25, true));
    questionText_->setToolTip(QStringLiteral("Вопрос, на который требуется дать ответ"));
    place(questionText_, design.questionText);

    variantsFrame_ = new QGroupBox(QStringLiteral("Варианты ответов"), this);
    variantsFrame_->setObjectName(QStringLiteral("Frame2"));
    variantsFrame_->setFont(frameCaption);
    setTextColour(*variantsFrame_, QColor(0, 0, 255));
    place(variantsFrame_, design.variantsFrame);

    createVariant(1, "Frame3", QStringLiteral("а)"), "Opt1", "txtA", QStringLiteral("Вариант а)"));
    createVariant(2, "Frame4", QStringLiteral("б)"), "Opt2", "txtB", QStringLiteral("Вариант б)"));
    createVariant(3, "Frame5", QStringLiteral("в)"), "Opt3", "txtC", QStringLiteral("Вариант в)"));
    createVariant(4, "Frame6", QStringLiteral("г)"), "Opt4", "txtD", QStringLiteral("Вариант г)"));

    numberFrame_ = createCounterFrame("FramePos", QStringLiteral("№"), design.numberFrame);
    numberLabel_ =
        createCounterLabel(numberFrame_, "Label5", QStringLiteral("Nummer"),
                           kMainDesign.numberLabel, QStringLiteral("Номер текущего вопроса"));
    elapsedFrame_ = createCounterFrame("FrameTime", QStringLiteral("Время:"), design.elapsedFrame);
    elapsedLabel_ = createCounterLabel(elapsedFrame_, "Label6", QStringLiteral("Time"),
                                       kMainDesign.elapsedLabel, QStringLiteral("Время"));
    testTimeFrame_ =
        createCounterFrame("FrameTestTime", QStringLiteral("Время на тест:"), design.testTimeFrame);
    testTimeLabel_ = createCounterLabel(testTimeFrame_, "Label10", QStringLiteral("0:00:00"),
                                        kMainDesign.testTimeLabel, QStringLiteral("Время на тест"));
    questionTimeFrame_ = createCounterFrame("FrameQuestTime", QStringLiteral("Время на вопрос:"),
                                            design.questionTimeFrame);
    questionTimeLabel_ =
        createCounterLabel(questionTimeFrame_, "Label11", QStringLiteral("0:00:00"),
                           kMainDesign.questionTimeLabel, QStringLiteral("Время на вопрос"));
    rightFrame_ =
        createCounterFrame("FrameTrue", QStringLiteral("Правильных ответов:"), design.rightFrame);
    rightLabel_ =
        createCounterLabel(rightFrame_, "lblTrue", QStringLiteral("0"), kMainDesign.rightLabel,
                           QStringLiteral("Количество правильных ответов"));
    wrongFrame_ = createCounterFrame("FrameFalse", QStringLiteral("Неправильных ответов:"),
                                     design.wrongFrame);
    wrongLabel_ =
        createCounterLabel(wrongFrame_, "lblFalse", QStringLiteral("0"), kMainDesign.wrongLabel,
                           QStringLiteral("Количество неправильных ответов"));

    // The covers, drawn over the value each display flag may hide.
    QGroupBox* const coverFrames[] = {nullptr,        elapsedFrame_, questionTimeFrame_,
                                      testTimeFrame_, wrongFrame_,   rightFrame_,
                                      numberFrame_};
    // The covers start hidden, and load() shows those whose value the base wants hidden. The cover
    // is a sibling of the value label in the same frame.
    for (int i = 1; i <= 6; ++i) {
        auto* cover = new QLabel(coverFrames[i]);
        cover->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        cover->setFrameShape(QFrame::Box);
        // A label paints no background of its own by default, and the value beneath would show
        // through the cover.
        cover->setAutoFillBackground(true);
        cover->setToolTip(QStringLiteral("Номер текущего вопроса"));
        place(cover, kMainDesign.cover);
        // Puts the cover above the value label, whichever of the two was made first.
        cover->raise();
        cover->hide();
        covers_[static_cast<std::size_t>(i)] = cover;
    }

    const QFont buttonFont = designFont("Comic Sans MS", 9.75, true);
    nextButton_ = new QPushButton(this);
    nextButton_->setObjectName(QStringLiteral("cmdNext"));
    nextButton_->setIcon(pictureIcon(QStringLiteral("next")));
    nextButton_->setIconSize(QSize(48, 24));
    nextButton_->setFont(buttonFont);
    nextButton_->setDefault(true);
    nextButton_->setToolTip(QStringLiteral("Следующий вопрос"));
    place(nextButton_, design.nextButton);
    connect(nextButton_, &QPushButton::clicked, this, &TestWindow::onNextClicked);

    cancelButton_ = new QPushButton(this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton_->setIcon(pictureIcon(QStringLiteral("cancel")));
    cancelButton_->setIconSize(QSize(24, 24));
    cancelButton_->setFont(buttonFont);
    cancelButton_->setAutoDefault(false);
    cancelButton_->setToolTip(QStringLiteral("Выход из теста"));
    place(cancelButton_, design.cancelButton);
    connect(cancelButton_, &QPushButton::clicked, this, &TestWindow::onCancelClicked);

    hintIcon_ = new QLabel(this);
    hintIcon_->setObjectName(QStringLiteral("Image3"));
    hintIcon_->setScaledContents(true);
    hintIcon_->setPixmap(picture(QStringLiteral("question"), QSize(48, 48)));
    place(hintIcon_, design.hintIcon);
    ui::showToolTipAsPlainText(*hintIcon_); // the hint comes from the base

    // This label and the tick below stay hidden and serve as stores for the two pictures:
    // showChosenMark() copies one or the other into each mark.
    emptyMark_ = new QLabel(this);
    emptyMark_->setObjectName(QStringLiteral("Image1"));
    emptyMark_->setFrameShape(QFrame::Box);
    emptyMark_->setPixmap(picture(QStringLiteral("box"), QSize(17, 17)));
    place(emptyMark_, kMainDesign.emptyMark);
    emptyMark_->hide();

    tickMark_ = new QLabel(this);
    tickMark_->setObjectName(QStringLiteral("Image2"));
    tickMark_->setFrameShape(QFrame::Box);
    tickMark_->setPixmap(picture(QStringLiteral("tick"), QSize(17, 17)));
    place(tickMark_, kMainDesign.tickMark);
    tickMark_->hide();

    // Hidden here as well, though showClocks() keeps writing the time spent on the question into
    // it.
    questionElapsedLabel_ = new QLabel(this);
    questionElapsedLabel_->setObjectName(QStringLiteral("LabelD"));
    place(questionElapsedLabel_, kMainDesign.questionElapsedLabel);
    questionElapsedLabel_->hide();

    // The timers are made stopped. load() starts them once the run is there and stopClocks() stops
    // them; as children of the window they are deleted with it.
    const auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    // Times are shown in whole seconds, but the clock is read about ten times a second, so a new
    // second appears within roughly 0.1 s while the event loop is free. The countdowns work from
    // the elapsed times this tick has left behind, so they can run less often.
    clockTimer_ = timer("Timer1", 100);
    testCountdownTimer_ = timer("Timer2", 300);
    questionCountdownTimer_ = timer("Timer3", 300);
}

// Makes the frame, mark and text of variant k, from 1 to 4, and stores them in the members for
// that letter. It needs variantsFrame_, and mark(k) and variantText(k) give a usable widget only
// after the call for that k.
void TestWindow::createVariant(int k, const char* frameName, const QString& caption,
                               const char* optName, const char* textName, const QString& tip) {
    const MainLayout& design = kMainDesign.layout;
    const TwipsRect* const frames[] = {&design.variantFrameA, &design.variantFrameB,
                                       &design.variantFrameC, &design.variantFrameD};
    const TwipsRect* const texts[] = {&design.variantTextA, &design.variantTextB,
                                      &design.variantTextC, &design.variantTextD};
    auto* frame = new QGroupBox(caption, variantsFrame_);
    frame->setObjectName(QString::fromLatin1(frameName));
    frame->setFont(defaultFont());
    setTextColour(*frame, Qt::black);
    place(frame, *frames[k - 1]);

    auto* opt = new QLabel(frame);
    opt->setObjectName(QString::fromLatin1(optName));
    opt->setFrameShape(QFrame::Box);
    opt->setAlignment(Qt::AlignCenter);
    place(opt, kMainDesign.mark);
    onClick(*opt, [this, k] { onMarkClicked(k); });
    // The first function is asked when the mark needs its state, which can be before load() has
    // set run_, hence the test. Both capture k by value, since they outlive this call.
    makeChoiceMark(
        *opt, [this, k] { return run_ && run_->chosen() == k; }, [this, k] { onMarkClicked(k); });

    auto* text = new QTextEdit(frame);
    text->setObjectName(QString::fromLatin1(textName));
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBaseColour(*text, Qt::white);
    text->setFont(defaultFont());
    text->setToolTip(tip);
    place(text, *texts[k - 1]);
    // Mouse clicks in a text edit go to its viewport, so the handler must sit there and not on the
    // text edit itself.
    onClick(*text->viewport(), [this, k] { onVariantTextClicked(k); });

    // Tables of the members' addresses, so that one body can fill the right one of four: k = 3
    // sets the members ending in C.
    QGroupBox** frameMembers[] = {&variantFrameA_, &variantFrameB_, &variantFrameC_,
                                  &variantFrameD_};
    QLabel** optMembers[] = {&markA_, &markB_, &markC_, &markD_};
    QTextEdit** textMembers[] = {&variantTextA_, &variantTextB_, &variantTextC_, &variantTextD_};
    *frameMembers[k - 1] = frame;
    *optMembers[k - 1] = opt;
    *textMembers[k - 1] = text;
}

QGroupBox* TestWindow::createCounterFrame(const char* name, const QString& caption,
                                          const TwipsRect& where) {
    // The caption has a second use: showCounter() reads it back as the frame's title and passes it
    // on with the value.
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFont(designFont("Times New Roman", 9.75, false));
    setTextColour(*frame, kDarkBlue);
    place(frame, where);
    return frame;
}

// The frame has to be the label's parent, because showCounter() finds the caption through it. The
// tip also becomes the counter's name for screen readers.
QLabel* TestWindow::createCounterLabel(QGroupBox* frame, const char* name, const QString& text,
                                       const TwipsRect& where, const QString& tip) {
    auto* label = new QLabel(frame);
    makeCoverable(*label);
    label->setText(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // the limit labels show characters of the base
    label->setFrameShape(QFrame::Box);
    setTextColour(*label, Qt::red);
    label->setFont(designFont("System", 9.75, true));
    label->setToolTip(tip);
    place(label, where);
    return label;
}

QGroupBox* TestWindow::variantFrame(int k) const {
    QGroupBox* const frames[] = {variantFrameA_, variantFrameB_, variantFrameC_, variantFrameD_};
    return frames[k - 1];
}
// As with the two functions beside it, k must be 1 to 4: it indexes the array unchecked, and the 0
// that markNumber() or variantForKey() may give has to be sorted out before.
QLabel* TestWindow::mark(int k) const {
    QLabel* const opts[] = {markA_, markB_, markC_, markD_};
    return opts[k - 1];
}
QTextEdit* TestWindow::variantText(int k) const {
    QTextEdit* const texts[] = {variantTextA_, variantTextB_, variantTextC_, variantTextD_};
    return texts[k - 1];
}

// Each call by which this window changes the run asks here first. It is false while the base is
// being read, even though events are handled then, and false again once the window is leaving, the
// program is ending or the run is over. Ask anew after anything that lets events run.
bool TestWindow::running() const {
    return loaded_ && leaving_ == Leaving::No && !desktop_.ending() && run_ && run_->running();
}

// All times given to the run come from this one clock, so that the run can subtract one from
// another.
SteadyTime TestWindow::now() const {
    return SteadyTime(desktop_.steadyMs());
}

// Reads the base, makes the run, fills the window and starts the clocks, in that order. False
// means that there is no run and that the window should not be shown.
bool TestWindow::load() {
    if (desktop_.ending())
        return false;
    // The test clock runs from here: reading the base counts.
    const SteadyTime begun = now();
    minSize_.hook(*this, {641, 489, 0, 0});
    std::optional<bse::Base> base = readBase();
    if (!base)
        return false;
    // Copied out now because the base is moved into the run below; after that it is reached only
    // through run_->base().
    state_.Flags = base->flags;
    // A run cut off before goes on where it stood, its clocks from the time
    // spent; the time in between does not count.
    const std::optional<RunProgress> resumed = std::exchange(state_.ResumeFrom, std::nullopt);
    RunSubject subject{state_.BasePath, state_.TopicTitle, state_.LearnerName};
    // The state owns the run, while run_ only points to it. The run therefore does not go away
    // with this window, but run_ must not be used once state_.Run has been replaced.
    state_.Run =
        resumed ? std::make_unique<TestRun>(std::move(*base), std::move(subject), *resumed, begun)
                : std::make_unique<TestRun>(std::move(*base), std::move(subject), begun);
    run_ = state_.Run.get();
    // The limits stand as the base writes them until showClocks() has a remaining time to put in
    // their place.
    showCounter(*testTimeLabel_, ui::fromCp1251(run_->base().testLimitText));
    showCounter(*questionTimeLabel_, ui::fromCp1251(run_->base().questionLimitText));
    const bse::Flags& f = state_.Flags;
    const bool shown[] = {false,
                          f.ShowTime,
                          f.ShowQuestionTime,
                          f.ShowQuestionTest,
                          f.ShowFalseAnswers,
                          f.ShowTrueAnswers,
                          f.ShowNum};
    // A cover is visible exactly when its flag is off; the value under it goes on being updated
    // all the same.
    for (std::size_t i = 1; i <= 6; ++i)
        covers_[i]->setVisible(!shown[i]);

    loaded_ = true;
    // The first display is made by direct calls: connectRun() comes after them, and nobody was
    // connected while the run was being constructed.
    showChosenMark();
    showQuestion(run_->currentQuestion());
    connectRun();
    clockTimer_->start();
    testCountdownTimer_->start();
    questionCountdownTimer_->start();
    // Sent last, when the run, the display and the timers are ready. Qt calls slots in the order
    // of connection, so listeners who connect to the run on this signal come after the window's
    // own handlers.
    emit runBegun();
    return true;
}

// The window follows the run; what an ended run writes is not its job.
// Connected before anyone else hears of the run, so that the window has
// closed when the others learn that the run has ended.
void TestWindow::connectRun() {
    connect(run_, &TestRun::choiceChanged, this, &TestWindow::showChosenMark);
    connect(run_, &TestRun::questionChanged, this, &TestWindow::onQuestionChanged);
    connect(run_, &TestRun::clocksChanged, this, &TestWindow::showClocks);
    connect(run_, &TestRun::ended, this, &TestWindow::onRunEnded);
}

// Reads the whole base, letting pending events run now and then; nothing
// after a failure was reported.
std::optional<bse::Base> TestWindow::readBase() {
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    unsigned markers = 0;
    bse::ReadOptions options;
    // Called by the reader during the read, so the variables captured by reference are still
    // alive. It cannot stop the read; once the program is ending it merely runs no more events.
    options.onMarkerLine = [this, &sinceEvents, &markers] {
        // Even asking the clock costs, so it is asked every few questions.
        if (++markers % kMarkersPerClockLook != 0 || sinceEvents.elapsed() < kEventSliceMs ||
            desktop_.ending())
            return;
        QCoreApplication::processEvents();
        sinceEvents.restart();
    };
    bse::Result<bse::Base> read = bse::readBaseFile(ui::toFsPath(state_.BasePath), options);
    // Events handled during the read may have ended the program. The result is then dropped
    // without a message, even if the read failed.
    if (desktop_.ending())
        return std::nullopt;
    if (!read) {
        failLoad(read.error());
        return std::nullopt;
    }
    const auto count = static_cast<long long>(read->questionCount);
    qCDebug(lcRunner).noquote() << "read" << state_.BasePath << "with" << count << "questions";
    // A topic named Algebra with 30 questions gives the title "Algebra (30)".
    setWindowTitle(state_.TopicTitle + QStringLiteral(" (") + number(count) + QStringLiteral(")"));
    return std::move(*read);
}

void TestWindow::failLoad(const bse::Error& error) {
    qCWarning(lcRunner).noquote() << "cannot load the base:" << ui::logText(error);
    desktop_.message(this, QString::fromUtf8(bse::message(error.failure)), ui::Icon::Critical);
    // Only a wrong header leads back to the choice of a topic; any other failure ends the program
    // with exit code 1. leaving_ has to be set before close(), because closeEvent() quits the
    // program while it is still No.
    if (error.failure == bse::Failure::WrongHeader) {
        // Back to a fresh start window, so that another topic can be chosen.
        leaving_ = Leaving::ToStart;
        close();
        emit startAgainWanted();
        return;
    }
    desktop_.quit(1);
    close();
}

void TestWindow::showChosenMark() {
    // All four marks are set anew, so the one chosen before loses its tick without being
    // remembered.
    for (int k = 1; k <= 4; ++k)
        mark(k)->setPixmap(run_ && run_->chosen() == k ? tickMark_->pixmap()
                                                       : emptyMark_->pixmap());
    describeMarks();
}

// Fills the window for question q, counted from 1; run_ must be set. The tick is not touched here:
// it follows the run's choiceChanged signal.
void TestWindow::showQuestion(int q) {
    const bse::QuestionView question = run_->question(q);
    // Set as plain text, so characters in the base that look like markup are shown as they are.
    questionText_->setPlainText(ui::fromCp1251(question.text));
    for (int k = 1; k <= 4; ++k) {
        const bool offered = run_->offers(k);
        // A variant that is not offered is disabled and emptied. Otherwise the previous question's
        // text would remain, and chooseFromKeyboard() and nextOffered(), which go by the mark's
        // enabled state, would still accept it.
        variantText(k)->setEnabled(offered);
        mark(k)->setEnabled(offered);
        if (offered)
            variantText(k)->setPlainText(
                ui::fromCp1251(question.answers[static_cast<std::size_t>(k - 1)]));
        else
            variantText(k)->clear();
    }
    const QString hint = ui::fromCp1251(question.hint);
    // Set even when empty, which removes the previous question's hint; showHint() then does
    // nothing.
    hintIcon_->setToolTip(hint);
    hintIcon_->setAccessibleDescription(hint);
    showCounter(*rightLabel_, number(run_->rightCount()));
    // Counts only questions already left, so those still to come do not appear as wrong while the
    // run goes on.
    showCounter(*wrongLabel_, number(run_->wrongSoFar()));
    showCounter(*numberLabel_, number(q));
}

void TestWindow::onQuestionChanged(int q) {
    showQuestion(q);
    // From a mark the focus goes to the new question, so that a screen
    // reader reads it.
    for (int k = 1; k <= 4; ++k)
        if (mark(k)->hasFocus())
            questionText_->setFocus(Qt::OtherFocusReason);
}

// The elapsed test time, and each limit as the base writes it until its
// countdown has counted.
void TestWindow::showClocks() {
    // Each time is empty until it has been counted, and its label then keeps what it had.
    if (const auto t = run_->testTime())
        showCounter(*elapsedLabel_, formatDuration(t->count()));
    if (const auto t = run_->questionTime())
        questionElapsedLabel_->setText(formatDuration(t->count()));
    if (const auto t = run_->testRemaining())
        showCounter(*testTimeLabel_, formatDuration(t->count()));
    if (const auto t = run_->questionRemaining())
        showCounter(*questionTimeLabel_, formatDuration(t->count()));
}

// A counter's text, and for a screen reader its frame's caption with it.
void TestWindow::showCounter(QLabel& counter, const QString& text) {
    // For the right answers this passes on the caption "Правильных ответов:" with, say, "5". A
    // label whose parent is not a group box would get an empty caption.
    const auto* frame = qobject_cast<const QGroupBox*>(counter.parentWidget());
    showValue(counter, frame ? frame->title() : QString(), text);
}

// Clicks on a mark or its text and the variant keys all end here. The window draws nothing itself:
// the run signals a changed choice, and showChosenMark() answers that.
void TestWindow::onMarkClicked(int k) {
    if (running())
        run_->choose(k);
}

void TestWindow::onVariantTextClicked(int k) {
    onMarkClicked(k);
}

void TestWindow::onNextClicked() {
    // Leaving the last question ends the run inside this call, and onRunEnded() has then already
    // closed the window when it returns.
    if (running())
        run_->next(now());
}

void TestWindow::onCancelClicked() {
    if (!running())
        return;
    // The clocks run on while the learner is asked, and may end the run:
    // the window then closes and answers the question No. It is not deleted
    // (RunnerWindows keeps it), so it outlives the box.
    const ui::Answer a =
        desktop_.message(this, QStringLiteral("Вы уверены, что хотите прекратить тестирование?"),
                         ui::Icon::Information, ui::Buttons::YesNo);
    if (a == ui::Answer::Yes && running())
        run_->cancel();
}

void TestWindow::onRunEnded() {
    stopClocks();
    // Set before close(), so that closeEvent() does not take this for the learner closing the
    // window and quit the program.
    leaving_ = Leaving::Ended;
    // Nothing of the run may stay over what follows: an open question is
    // answered No.
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->done(QMessageBox::No);
    // If the cancel question was open, onCancelClicked() goes on only after this handler has
    // returned. Its second look at running() is then false, so the ended run is not cancelled as
    // well.
    close();
}

// Called both when the run ends and when the window closes, often one after the other; stopping a
// stopped timer does nothing.
void TestWindow::stopClocks() {
    clockTimer_->stop();
    testCountdownTimer_->stop();
    questionCountdownTimer_->stop();
}

void TestWindow::connectClocks() {
    connect(clockTimer_, &QTimer::timeout, this, &TestWindow::onClockTick);
    connect(testCountdownTimer_, &QTimer::timeout, this, &TestWindow::onTestCountdownTick);
    connect(questionCountdownTimer_, &QTimer::timeout, this, &TestWindow::onQuestionCountdownTick);
}

void TestWindow::onClockTick() {
    if (running())
        run_->tick(now());
}

void TestWindow::onTestCountdownTick() {
    // Takes no time reading, since the countdown works from the elapsed test time as last shown;
    // both figures on screen then agree.
    if (running())
        run_->countDownTest();
}

void TestWindow::onQuestionCountdownTick() {
    if (running())
        run_->countDownQuestion(now());
}

void TestWindow::layOut() {
    // A minimized window keeps the places it had.
    if (isMinimized())
        return;
    // The layout is worked out in twips: at 15 twips to the pixel, a width of 640 pixels goes in
    // as 9600. place() turns the results back into pixels.
    const auto l = layoutMain(static_cast<float>(width() * ui::twipsPerPixelX()),
                              static_cast<float>(height() * ui::twipsPerPixelY()));
    // Without a layout for this size, the controls stay where they are.
    if (!l)
        return;
    place(questionFrame_, l->questionFrame);
    place(questionText_, l->questionText);
    place(variantsFrame_, l->variantsFrame);
    place(variantFrameA_, l->variantFrameA);
    place(variantFrameB_, l->variantFrameB);
    place(variantFrameC_, l->variantFrameC);
    place(variantFrameD_, l->variantFrameD);
    place(variantTextA_, l->variantTextA);
    place(variantTextB_, l->variantTextB);
    place(variantTextC_, l->variantTextC);
    place(variantTextD_, l->variantTextD);
    place(numberFrame_, l->numberFrame);
    place(elapsedFrame_, l->elapsedFrame);
    place(testTimeFrame_, l->testTimeFrame);
    place(questionTimeFrame_, l->questionTimeFrame);
    place(rightFrame_, l->rightFrame);
    place(wrongFrame_, l->wrongFrame);
    place(nextButton_, l->nextButton);
    place(cancelButton_, l->cancelButton);
    place(hintIcon_, l->hintIcon);
    layOutCounterValues(*l);
}

// A counter column narrowed for a small screen narrows its value and cover
// with it; at the designed width they keep their designed places.
void TestWindow::layOutCounterValues(const MainLayout& l) {
    // Each row ties a frame's present and designed places to the value and cover inside it. The
    // rows hold references, so they are good only while l lives, that is, during this call.
    const MainLayout& design = kMainDesign.layout;
    struct Column {
        const TwipsRect& frame;
        const TwipsRect& designFrame;
        QLabel* value;
        const TwipsRect& designValue;
        QLabel* cover;
    };
    const Column columns[] = {
        {l.numberFrame, design.numberFrame, numberLabel_, kMainDesign.numberLabel, covers_[6]},
        {l.elapsedFrame, design.elapsedFrame, elapsedLabel_, kMainDesign.elapsedLabel, covers_[1]},
        {l.testTimeFrame, design.testTimeFrame, testTimeLabel_, kMainDesign.testTimeLabel,
         covers_[3]},
        {l.questionTimeFrame, design.questionTimeFrame, questionTimeLabel_,
         kMainDesign.questionTimeLabel, covers_[2]},
        {l.rightFrame, design.rightFrame, rightLabel_, kMainDesign.rightLabel, covers_[5]},
        {l.wrongFrame, design.wrongFrame, wrongLabel_, kMainDesign.wrongLabel, covers_[4]},
    };
    for (const Column& c : columns) {
        // Example: a frame designed 2000 wide and now 1700 gives 300, and a value 1800 wide
        // shrinks to 1500, the cover by the same 300. A frame wider than designed gives 0, so
        // nothing is stretched, and no width falls below 0.
        const float narrower = std::max(0.0f, c.designFrame.width - c.frame.width);
        TwipsRect value = c.designValue, cover = kMainDesign.cover;
        value.width = std::max(0.0f, value.width - narrower);
        cover.width = std::max(0.0f, cover.width - narrower);
        place(c.value, value);
        place(c.cover, cover);
    }
}

void TestWindow::resizeEvent(QResizeEvent* event) {
    // Qt also sends this event before the window is first shown, so layOut() runs at least once
    // for the size set in the constructor.
    QWidget::resizeEvent(event);
    layOut();
}

// Leaving the test window for another window of the desktop is counted by
// the run; a box of the program's own (the cancel question) is no leaving.
void TestWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !running())
        return;
    // This also comes when one of the program's own boxes closes, so a return can reach the run
    // without a leave before it.
    if (isActiveWindow())
        run_->returnToWindow(now());
    else if (QApplication::activeWindow() == nullptr)
        run_->leaveWindow(now());
}

void TestWindow::closeEvent(QCloseEvent* event) {
    stopClocks();
    // Undoes the hook set at the start of load().
    minSize_.unhook();
    // Closed without an ended run or a new start window: the program ends.
    if (leaving_ == Leaving::No) {
        // Changed before quitting, so running() is false from here on and a second close does not
        // ask to quit again.
        leaving_ = Leaving::Closed;
        desktop_.quit(0);
    }
    event->accept();
}

} // namespace runner
