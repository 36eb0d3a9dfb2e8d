// SPDX-License-Identifier: GPL-3.0-or-later
#include "testWindow.h"

#include "StopResize.h"
#include "clock.h"
#include "desktop.h"
#include "keys.h"
#include "layout.h"
#include "look.h"
#include "path.h"
#include "pictures.h"
#include "placement.h"
#include "results_journal.h"
#include "runnerLog.h"
#include "twips.h"
#include "windowText.h"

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

namespace runner {

namespace {

// While a long base is read, pending events run this often at most, so
// that they cost little next to the read itself.
constexpr qint64 kEventSliceMs = 25;
constexpr unsigned kMarkersPerClockLook = 64;

const QColor kDarkBlue(0, 0, 192);

QString number(long long n) {
    return QString::number(n);
}

// Puts a control at its place in twips.
void place(QWidget* w, const TwipsRect& r) {
    w->setGeometry(ui::twipsRect(r.left, r.top, r.width, r.height));
}

} // namespace

void TestWindow::showLoaded() {
    if (!Form_Load())
        return; // the window closed itself, or the program is ending
    ui::centreWindow(*this);
    show();
}

TestWindow::TestWindow(RunnerState& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Window), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    // The client area the controls were placed in.
    resize(ui::twipsSize(kMainDesign.clientWidth, kMainDesign.clientHeight));
    createControls();
    nameForScreenReaders();
    setTabChain();
    connectClocks();
    pressOnEnter(*this, *cmdNext);
    // The variant keys, wherever the keyboard focus is in the window.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TestWindow::nameForScreenReaders() {
    Text1->setAccessibleName(QStringLiteral("Вопрос"));
    Text1->setTabChangesFocus(true);
    const QString letters[] = {QStringLiteral("а)"), QStringLiteral("б)"), QStringLiteral("в)"),
                               QStringLiteral("г)")};
    for (int k = 1; k <= 4; ++k) {
        const QString variant = QStringLiteral("Вариант ") + letters[k - 1];
        variantText(k)->setAccessibleName(variant);
        variantText(k)->setTabChangesFocus(true);
        // The mark takes the keyboard focus when its variant is chosen from
        // the keyboard, and shows it.
        optImage(k)->setFocusPolicy(Qt::StrongFocus);
        optImage(k)->setAccessibleName(QStringLiteral("Отметка: ") + variant);
        showFocus(*optImage(k));
    }
    Image3->setFocusPolicy(Qt::StrongFocus);
    Image3->setAccessibleName(QStringLiteral("Подсказка"));
    showFocus(*Image3);
    cmdNext->setAccessibleName(QStringLiteral("Следующий вопрос"));
    cmdNext->setAccessibleDescription(QStringLiteral("Ответить и перейти к следующему вопросу"));
    cmdCancel->setAccessibleName(QStringLiteral("Выход из теста"));
    cmdCancel->setAccessibleDescription(QStringLiteral("Прекратить тестирование"));
    // The counters are named as their tooltips describe them; a counter
    // that the base hides is hidden from screen readers too.
    QLabel* const covered[] = {nullptr, Label6, Label11, Label10, lblFalse, lblTrue, Label5};
    for (std::size_t i = 1; i <= 6; ++i) {
        hideWhileCovered(*covered[i], *Label1[i]);
        covered[i]->setAccessibleName(covered[i]->toolTip());
    }
    describeMarks();
}

void TestWindow::setTabChain() {
    QWidget* const chain[] = {Text1, Opt1, txtA, Opt2,   txtB,    Opt3,
                              txtC,  Opt4, txtD, Image3, cmdNext, cmdCancel};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TestWindow::describeMarks() {
    for (int k = 1; k <= 4; ++k)
        optImage(k)->setAccessibleDescription(state_.Chosen(k) ? QStringLiteral("выбран")
                                                               : QStringLiteral("не выбран"));
}

int TestWindow::variantForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    static const QString keys[] = {QStringLiteral("1аa"), QStringLiteral("2бb"),
                                   QStringLiteral("3вc"), QStringLiteral("4гd")};
    const QString t = text.toLower();
    for (int k = 1; k <= 4; ++k) {
        if (t.size() == 1 && keys[k - 1].contains(t))
            return k;
        // Without a text (some input methods), the key's own code.
        if (t.isEmpty() && (key == Qt::Key_1 + k - 1 || key == Qt::Key_A + k - 1))
            return k;
    }
    return 0;
}

void TestWindow::chooseFromKeyboard(int k) {
    if (!running() || !optImage(k)->isEnabled())
        return;
    Opt_Click(k);
    optImage(k)->setFocus(Qt::ShortcutFocusReason);
}

bool TestWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (const int k = variantForKey(e->key(), e->text(), e->modifiers())) {
            chooseFromKeyboard(k);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TestWindow::createControls() {
    const MainLayout& design = kMainDesign.layout;
    const QFont frameCaption = designFont("Times New Roman", 15.75, true);

    Frame1 = new QGroupBox(QStringLiteral("Вопрос"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(frameCaption);
    setTextColour(*Frame1, QColor(0, 0, 255));
    place(Frame1, design.Frame1);

    Text1 = new QTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBaseColour(*Text1, QColor(255, 224, 192));
    Text1->setFont(designFont("Times New Roman", 14.25, true));
    Text1->setToolTip(QStringLiteral("Вопрос, на который требуется дать ответ"));
    place(Text1, design.Text1);

    Frame2 = new QGroupBox(QStringLiteral("Варианты ответов"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFont(frameCaption);
    setTextColour(*Frame2, QColor(0, 0, 255));
    place(Frame2, design.Frame2);

    createVariant(1, "Frame3", QStringLiteral("а)"), "Opt1", "txtA", QStringLiteral("Вариант а)"));
    createVariant(2, "Frame4", QStringLiteral("б)"), "Opt2", "txtB", QStringLiteral("Вариант б)"));
    createVariant(3, "Frame5", QStringLiteral("в)"), "Opt3", "txtC", QStringLiteral("Вариант в)"));
    createVariant(4, "Frame6", QStringLiteral("г)"), "Opt4", "txtD", QStringLiteral("Вариант г)"));

    FramePos = createCounterFrame("FramePos", QStringLiteral("№"), design.FramePos);
    Label5 = createCounterLabel(FramePos, "Label5", QStringLiteral("Nummer"), kMainDesign.Label5,
                                QStringLiteral("Номер текущего вопроса"));
    FrameTime = createCounterFrame("FrameTime", QStringLiteral("Время:"), design.FrameTime);
    Label6 = createCounterLabel(FrameTime, "Label6", QStringLiteral("Time"), kMainDesign.Label6,
                                QStringLiteral("Время"));
    FrameTestTime =
        createCounterFrame("FrameTestTime", QStringLiteral("Время на тест:"), design.FrameTestTime);
    Label10 = createCounterLabel(FrameTestTime, "Label10", QStringLiteral("0:00:00"),
                                 kMainDesign.Label10, QStringLiteral("Время на тест"));
    FrameQuestTime = createCounterFrame("FrameQuestTime", QStringLiteral("Время на вопрос:"),
                                        design.FrameQuestTime);
    Label11 = createCounterLabel(FrameQuestTime, "Label11", QStringLiteral("0:00:00"),
                                 kMainDesign.Label11, QStringLiteral("Время на вопрос"));
    FrameTrue =
        createCounterFrame("FrameTrue", QStringLiteral("Правильных ответов:"), design.FrameTrue);
    lblTrue = createCounterLabel(FrameTrue, "lblTrue", QStringLiteral("0"), kMainDesign.lblTrue,
                                 QStringLiteral("Количество правильных ответов"));
    FrameFalse = createCounterFrame("FrameFalse", QStringLiteral("Неправильных ответов:"),
                                    design.FrameFalse);
    lblFalse = createCounterLabel(FrameFalse, "lblFalse", QStringLiteral("0"), kMainDesign.lblFalse,
                                  QStringLiteral("Количество неправильных ответов"));

    // The covers, drawn over the value each display flag may hide.
    QGroupBox* const coverFrames[] = {nullptr,    FrameTime, FrameQuestTime, FrameTestTime,
                                      FrameFalse, FrameTrue, FramePos};
    for (int i = 1; i <= 6; ++i) {
        auto* cover = new QLabel(coverFrames[i]);
        cover->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        cover->setFrameShape(QFrame::Box);
        cover->setAutoFillBackground(true);
        cover->setToolTip(QStringLiteral("Номер текущего вопроса"));
        place(cover, kMainDesign.cover);
        cover->raise();
        cover->hide();
        Label1[static_cast<std::size_t>(i)] = cover;
    }

    const QFont buttonFont = designFont("Comic Sans MS", 9.75, true);
    cmdNext = new QPushButton(this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setIcon(pictureIcon(QStringLiteral("next")));
    cmdNext->setIconSize(QSize(48, 24));
    cmdNext->setFont(buttonFont);
    cmdNext->setDefault(true);
    cmdNext->setToolTip(QStringLiteral("Следующий вопрос"));
    place(cmdNext, design.cmdNext);
    connect(cmdNext, &QPushButton::clicked, this, &TestWindow::cmdNext_Click);

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setIcon(pictureIcon(QStringLiteral("cancel")));
    cmdCancel->setIconSize(QSize(24, 24));
    cmdCancel->setFont(buttonFont);
    cmdCancel->setAutoDefault(false);
    cmdCancel->setToolTip(QStringLiteral("Выход из теста"));
    place(cmdCancel, design.cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &TestWindow::cmdCancel_Click);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setScaledContents(true);
    Image3->setPixmap(picture(QStringLiteral("question"), QSize(48, 48)));
    place(Image3, design.Image3);
    ui::showToolTipAsPlainText(*Image3); // the hint comes from the base

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setPixmap(picture(QStringLiteral("box"), QSize(17, 17)));
    place(Image1, kMainDesign.Image1);
    Image1->hide();

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFrameShape(QFrame::Box);
    Image2->setPixmap(picture(QStringLiteral("tick"), QSize(17, 17)));
    place(Image2, kMainDesign.Image2);
    Image2->hide();

    LabelD = new QLabel(this);
    LabelD->setObjectName(QStringLiteral("LabelD"));
    place(LabelD, kMainDesign.LabelD);
    LabelD->hide();

    const auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    Timer1 = timer("Timer1", 100);
    Timer2 = timer("Timer2", 300);
    Timer3 = timer("Timer3", 300);
}

void TestWindow::createVariant(int k, const char* frameName, const QString& caption,
                               const char* optName, const char* textName, const QString& tip) {
    const MainLayout& design = kMainDesign.layout;
    const TwipsRect* const frames[] = {&design.Frame3, &design.Frame4, &design.Frame5,
                                       &design.Frame6};
    const TwipsRect* const texts[] = {&design.txtA, &design.txtB, &design.txtC, &design.txtD};
    auto* frame = new QGroupBox(caption, Frame2);
    frame->setObjectName(QString::fromLatin1(frameName));
    frame->setFont(defaultFont());
    setTextColour(*frame, Qt::black);
    place(frame, *frames[k - 1]);

    auto* opt = new QLabel(frame);
    opt->setObjectName(QString::fromLatin1(optName));
    opt->setFrameShape(QFrame::Box);
    opt->setAlignment(Qt::AlignCenter);
    place(opt, kMainDesign.Opt);
    onClick(*opt, [this, k] { Opt_Click(k); });

    auto* text = new QTextEdit(frame);
    text->setObjectName(QString::fromLatin1(textName));
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBaseColour(*text, Qt::white);
    text->setFont(defaultFont());
    text->setToolTip(tip);
    place(text, *texts[k - 1]);
    onClick(*text->viewport(), [this, k] { txt_Click(k); });

    QGroupBox** frameMembers[] = {&Frame3, &Frame4, &Frame5, &Frame6};
    QLabel** optMembers[] = {&Opt1, &Opt2, &Opt3, &Opt4};
    QTextEdit** textMembers[] = {&txtA, &txtB, &txtC, &txtD};
    *frameMembers[k - 1] = frame;
    *optMembers[k - 1] = opt;
    *textMembers[k - 1] = text;
}

QGroupBox* TestWindow::createCounterFrame(const char* name, const QString& caption,
                                          const TwipsRect& where) {
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFont(designFont("Times New Roman", 9.75, false));
    setTextColour(*frame, kDarkBlue);
    place(frame, where);
    return frame;
}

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
    QGroupBox* const frames[] = {Frame3, Frame4, Frame5, Frame6};
    return frames[k - 1];
}
QLabel* TestWindow::optImage(int k) const {
    QLabel* const opts[] = {Opt1, Opt2, Opt3, Opt4};
    return opts[k - 1];
}
QTextEdit* TestWindow::variantText(int k) const {
    QTextEdit* const texts[] = {txtA, txtB, txtC, txtD};
    return texts[k - 1];
}

bool TestWindow::running() const {
    return loaded_ && leaving_ == Leaving::No && !desktop_.ending();
}

void TestWindow::restartQuestionClock() {
    QuestionStartMoment = desktop_.now();
    QuestionStartSteady = desktop_.steadyMs();
    QuestionStartTime = runner::timeOfDay(QuestionStartMoment);
    // The question countdown must not read the last question's elapsed time
    // before Timer1 has rewritten it.
    LabelD->setText(formatDuration(0));
}

bool TestWindow::Form_Load() {
    if (desktop_.ending())
        return false;
    Timer1->start();
    Timer2->start();
    Timer3->start();
    TestStartMoment = QuestionStartMoment = desktop_.now();
    TestStartSteady = QuestionStartSteady = desktop_.steadyMs();
    TestStartTime = QuestionStartTime = runner::timeOfDay(TestStartMoment);
    state_.CurrentQuestion = 1;
    OptionsCls();
    HookMinSize(*this, 641, 489, 0, 0);
    Opt_Click(1);
    if (!readBase())
        return false;

    const bse::Base& base = state_.Base;
    state_.GivenAnswers.assign(state_.Base.questionCount + 1, 0);
    TestLimitText = ui::fromCp1251(base.testLimitText);
    QuestionLimitText = ui::fromCp1251(base.questionLimitText);
    state_.NoTestLimit = TestLimitText == QLatin1String("00:00:00");
    state_.NoQuestionLimit = QuestionLimitText == QLatin1String("00:00:00");
    Label10->setText(TestLimitText);
    Label11->setText(QuestionLimitText);

    state_.ShowTime = base.flags.ShowTime;
    state_.ShowQuestionTime = base.flags.ShowQuestionTime;
    state_.ShowQuestionTest = base.flags.ShowQuestionTest;
    state_.ShowFalseAnswers = base.flags.ShowFalseAnswers;
    state_.ShowTrueAnswers = base.flags.ShowTrueAnswers;
    state_.ShowNum = base.flags.ShowNum;
    const bool shown[] = {false,
                          state_.ShowTime,
                          state_.ShowQuestionTime,
                          state_.ShowQuestionTest,
                          state_.ShowFalseAnswers,
                          state_.ShowTrueAnswers,
                          state_.ShowNum};
    for (std::size_t i = 1; i <= 6; ++i)
        Label1[i]->setVisible(!shown[i]);

    loaded_ = true;
    ShowQuestion(1);
    return true;
}

// Reads the whole base into the state, letting pending events run now and
// then; false after a failure was reported.
bool TestWindow::readBase() {
    state_.QuestionCount = 0;
    state_.Base = {};
    LineCount = 0;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    unsigned markers = 0;
    bse::ReadOptions options;
    options.onMarkerLine = [this, &sinceEvents, &markers] {
        // Even asking the clock costs, so it is asked every few questions.
        if (++markers % kMarkersPerClockLook != 0 || sinceEvents.elapsed() < kEventSliceMs ||
            desktop_.ending())
            return;
        QCoreApplication::processEvents();
        sinceEvents.restart();
    };
    bse::Result<bse::Base> read = bse::readBaseFile(ui::toFsPath(state_.BasePath), options);
    if (desktop_.ending())
        return false;
    if (!read) {
        failLoad(read.error());
        return false;
    }
    LineCount = read->lineCount;
    state_.Base = std::move(*read);
    state_.QuestionCount = static_cast<int>(state_.Base.questionCount);
    qCDebug(lcRunner).noquote() << "read" << state_.BasePath << "with" << state_.QuestionCount
                                << "questions";
    setWindowTitle(state_.TopicTitle + QStringLiteral(" (") + number(state_.QuestionCount) +
                   QStringLiteral(")"));
    return true;
}

void TestWindow::failLoad(const bse::Error& error) {
    qCWarning(lcRunner).noquote() << "cannot load the base:" << ui::logText(error);
    desktop_.message(this, QString::fromUtf8(bse::message(error.failure)), ui::Icon::Critical);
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

void TestWindow::OptionsCls() {
    for (int k = 1; k <= 4; ++k) {
        optImage(k)->setPixmap(Image1->pixmap());
        state_.Chosen(k) = false;
    }
}

void TestWindow::SetPicture() {
    describeMarks();
    for (int k = 1; k <= 4; ++k) {
        if (state_.Chosen(k)) {
            optImage(k)->setPixmap(Image2->pixmap());
            return;
        }
    }
}

void TestWindow::ShowQuestion(int q) {
    for (int k = 1; k <= 4; ++k) {
        variantText(k)->setEnabled(true);
        optImage(k)->setEnabled(true);
    }
    Text1->setPlainText(state_.Questions(q));
    for (int k = 1; k <= 4; ++k) {
        const QString T = state_.Answer(k, q);
        if (T.toUpper() == QLatin1String("NONE")) {
            variantText(k)->clear();
            variantText(k)->setEnabled(false);
            optImage(k)->setEnabled(false);
        } else {
            variantText(k)->setPlainText(T);
        }
    }
    Image3->setToolTip(state_.Hints(q));
    Image3->setAccessibleDescription(state_.Hints(q));
    lblTrue->setText(number(state_.RightCount));
    lblFalse->setText(number(q - state_.RightCount - 1));
    Label5->setText(number(q));
}

void TestWindow::Opt_Click(int Index) {
    if (desktop_.ending() || leaving_ != Leaving::No)
        return;
    if (state_.Chosen(Index))
        return;
    OptionsCls();
    state_.Chosen(Index) = true;
    SetPicture();
}

void TestWindow::txt_Click(int Index) {
    Opt_Click(Index);
}

void TestWindow::cmdNext_Click() {
    LeaveQuestion();
}

void TestWindow::LeaveQuestion() {
    if (!running())
        return;
    const int q = state_.CurrentQuestion;
    restartQuestionClock();
    const auto uq = static_cast<std::size_t>(q);
    for (int k = 1; k <= 4; ++k) {
        if (state_.RightAnswer(q) == k && state_.Chosen(k)) {
            ++state_.RightCount;
            state_.GivenAnswers[uq] = static_cast<std::int16_t>(k);
        }
    }
    for (int k = 1; k <= 4; ++k) {
        if (state_.Chosen(k))
            state_.GivenAnswers[uq] = static_cast<std::int16_t>(k);
    }
    if (q == state_.QuestionCount) {
        EndWithResults(results::Ended::Finished);
        return;
    }
    ++state_.CurrentQuestion;
    ShowQuestion(state_.CurrentQuestion);
    // From a mark the focus goes to the new question, so that a screen
    // reader reads it.
    for (int k = 1; k <= 4; ++k)
        if (optImage(k)->hasFocus())
            Text1->setFocus(Qt::OtherFocusReason);
}

void TestWindow::EndWithResults(results::Ended how) {
    if (!running())
        return;
    state_.ResultTime = Label6->text();
    state_.RunEnded = how;
    leaving_ = Leaving::ToResults;
    // The end of the run answers an open question No: nothing of the run
    // may stay over the results.
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->done(QMessageBox::No);
    close();
    emit resultsWanted();
}

void TestWindow::cmdCancel_Click() {
    if (!running())
        return;
    // The clocks run on while the box is open and may end the run, closing
    // this window; it is the box's parent, so it is deleted only once the
    // box is gone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const ui::Answer a =
        desktop_.message(this, QStringLiteral("Вы уверены, что хотите прекратить тестирование?"),
                         ui::Icon::Information, ui::Buttons::YesNo);
    setAttribute(Qt::WA_DeleteOnClose, true);
    if (leaving_ != Leaving::No) {
        deleteLater();
        return;
    }
    if (a == ui::Answer::Yes && running()) {
        // A cancelled run writes no result log line, but the journal keeps
        // it. The clocks stop first, so that a warning about the journal
        // cannot be overtaken by the time limit ending the run once more.
        Timer1->stop();
        Timer2->stop();
        Timer3->stop();
        writeJournal(state_, desktop_, this, results::Ended::Cancelled, Label6->text());
        if (running())
            close();
    }
}

void TestWindow::connectClocks() {
    connect(Timer1, &QTimer::timeout, this, &TestWindow::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &TestWindow::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &TestWindow::Timer3_Timer);
}

void TestWindow::Timer1_Timer() {
    // Runs while the base is read too; the start moments are set by then.
    if (desktop_.ending() || leaving_ != Leaving::No || !TestStartMoment.isValid())
        return;
    const qint64 now = desktop_.steadyMs();
    Label6->setText(formatDuration(steadySeconds(TestStartSteady, now)));
    LabelD->setText(formatDuration(steadySeconds(QuestionStartSteady, now)));
}

// The countdowns read the times as shown: a text that is not a time (the
// design text "Time", a malformed limit) makes the tick change nothing.
void TestWindow::Timer2_Timer() {
    if (!running() || state_.NoTestLimit)
        return;
    const auto remaining = remainingSeconds(TestLimitText, Label6->text());
    if (!remaining)
        return;
    Label10->setText(formatDuration(*remaining));
    if (*remaining <= 0)
        EndWithResults(results::Ended::Time);
}

void TestWindow::Timer3_Timer() {
    if (!running() || state_.NoQuestionLimit)
        return;
    const auto remaining = remainingSeconds(QuestionLimitText, LabelD->text());
    if (!remaining)
        return;
    Label11->setText(formatDuration(*remaining));
    if (*remaining <= 0)
        LeaveQuestion();
}

void TestWindow::Form_Resize() {
    if (isMinimized())
        return;
    const auto l = layoutMain(static_cast<float>(width() * ui::twipsPerPixelX()),
                              static_cast<float>(height() * ui::twipsPerPixelY()));
    if (!l)
        return;
    place(Frame1, l->Frame1);
    place(Text1, l->Text1);
    place(Frame2, l->Frame2);
    place(Frame3, l->Frame3);
    place(Frame4, l->Frame4);
    place(Frame5, l->Frame5);
    place(Frame6, l->Frame6);
    place(txtA, l->txtA);
    place(txtB, l->txtB);
    place(txtC, l->txtC);
    place(txtD, l->txtD);
    place(FramePos, l->FramePos);
    place(FrameTime, l->FrameTime);
    place(FrameTestTime, l->FrameTestTime);
    place(FrameQuestTime, l->FrameQuestTime);
    place(FrameTrue, l->FrameTrue);
    place(FrameFalse, l->FrameFalse);
    place(cmdNext, l->cmdNext);
    place(cmdCancel, l->cmdCancel);
    place(Image3, l->Image3);
}

void TestWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void TestWindow::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    UnhookMinSize();
    // Closed without the results or a new start window: the program ends.
    if (leaving_ == Leaving::No)
        desktop_.quit(0);
    if (leaving_ == Leaving::No)
        leaving_ = Leaving::Closed;
    event->accept();
}

} // namespace runner
