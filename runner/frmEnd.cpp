// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmEnd.h"

#include "desktop.h"
#include "forms.h"
#include "frmAbout.h"
#include "keys.h"
#include "line.h"
#include "lines.h"
#include "log.h"
#include "look.h"
#include "pictures.h"
#include "results_journal.h"
#include "twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace runner {

namespace {

// Fills, records and shows the results window at the end of a test run. showLoaded drives it:
// Form_Load copies the figures from the shared mdlConst state into the labels, hands the run to
// writeJournal, then has SaveResult build one text line and append it to the result log. The
// window is shown only after that has succeeded; otherwise it deletes itself. Closing it asks
// desktop_ to quit, and both buttons do nothing once desktop_ reports that the program is ending.
const QColor kLilac(192, 192, 255);
const QColor kPeach(255, 192, 128);
constexpr int kMaxLogLines = 100;

void styleValue(QLabel& label) {
    label.setFrameShape(QFrame::Box);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBackground(label, kPeach);
    label.setFont(designFont("Courier New", 11.25, false));
}

// Reads the error the file holds at this moment, so call it before another operation on f can
// replace that error.
QString fileError(const QFile& f) {
    return f.fileName() + QStringLiteral(": ") + f.errorString();
}

} // namespace

// givenAnswers is indexed from 1, so it needs at least questionCount + 1 elements; a shorter one
// makes at() throw. Three questions answered 2, 1, 4 with two right give "Ann=   2  1  4  True= 2
// False= 1".
QString resultLine(const QString& learnerName, const std::vector<std::int16_t>& givenAnswers,
                   int questionCount, int rightCount) {
    QString line = learnerName + QStringLiteral("= ");
    for (int q = 1; q <= questionCount; ++q)
        line +=
            QStringLiteral("  ") + QString::number(givenAnswers.at(static_cast<std::size_t>(q)));
    line += QStringLiteral("  True= ") + QString::number(rightCount);
    line += QStringLiteral("  False= ") + QString::number(questionCount - rightCount);
    return line;
}

QString resultLogPath(const QString& programDir) {
    return joinPath(programDir, QStringLiteral("Result.res"));
}

// Returns nothing on success and the reason on failure. The old log is read first, because its
// line count decides between appending and starting again: at a count of 99 the line is added, at
// 100 the file is replaced by this line alone.
std::optional<QString> appendResult(const QString& path, const QString& line) {
    // The line ending is part of bytes, so the size check after the write covers it too.
    const QByteArray bytes = QByteArray::fromStdString(ui::toCp1251(line)) + "\r\n";
    QFile log(path);
    // Opening for appending makes a missing log an empty one.
    if (!log.open(QIODevice::Append))
        return fileError(log);
    // A QFile that is still open cannot be opened again in another mode, hence the close before
    // each new open.
    log.close();

    if (!log.open(QIODevice::ReadOnly))
        return fileError(log);
    const QByteArray old = log.readAll();
    // readAll reports no failure itself. Without this check a log that could not be read would
    // pass for a short one.
    if (log.error() != QFileDevice::NoError)
        return fileError(log);
    log.close();
    if (bse::Lines(std::string_view(old.constData(), static_cast<std::size_t>(old.size())))
            .size() >= kMaxLogLines) {
        // A full log starts again with this line alone. Replaced in one step,
        // so that a failure leaves the old log rather than none.
        const bse::Result<void> written = bse::writeFileAtomically(
            QFile::encodeName(path).toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!written)
            return QString::fromStdString(written.error().detail);
        return std::nullopt;
    }

    // Unbuffered, so that a write that fails part way can be cut back: a
    // buffered one would retry the flush on the cut and on the close.
    if (!log.open(QIODevice::Append | QIODevice::Unbuffered))
        return fileError(log);
    // The length to cut back to if the write falls short.
    const qint64 before = log.size();
    // write may return fewer bytes than asked for, or -1; both count as failure.
    if (log.write(bytes) != bytes.size()) {
        // Taken before the resize, which may change the error that log holds.
        const QString reason = fileError(log);
        log.resize(before); // no half line left behind
        return reason;
    }
    log.close();
    // close returns nothing, so a failure in it shows only here.
    if (log.error() != QFileDevice::NoError)
        return fileError(log);
    return std::nullopt;
}

// Call it once per run, since each successful load adds a line to the result log. On failure
// deleteLater is needed because WA_DeleteOnClose acts only on a close, and this window is not
// closed. No closeEvent runs either, so the exit code 1 set by Form_Load is not followed by a
// quit(0).
void frmEnd::showLoaded() {
    if (!Form_Load()) {
        deleteLater(); // never shown: the program is ending
        return;
    }
    show();
    BtnEnh1->setFocus();
}

// Only builds the window; the figures are read later, in Form_Load. state and desktop are kept as
// references and must outlive the window.
frmEnd::frmEnd(mdlConst& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmEnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("  Результаты"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    setBackground(*this, kLilac);
    resize(ui::twipsSize(5565, 3285));
    createControls();
    // Has to follow createControls: it needs BtnEnh1 and hooks only the children that exist by
    // now.
    pressOnEnter(*this, *BtnEnh1);
    // Centres on the area left free by task bars. An area of 1920 x 1040 at the origin has its
    // centre at (959, 519); a 400 x 200 window has (199, 99), so it goes to (760, 420).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// The label becomes a child of Frame1, so Frame1 must exist already, and left and top count from
// the frame's corner.
QLabel* frmEnd::createValue(const char* name, int left, int top, int width) {
    auto* label = new QLabel(Frame1);
    label->setObjectName(QString::fromLatin1(name));
    styleValue(*label);
    label->setGeometry(ui::twipsRect(left, top, width, 255));
    return label;
}

void frmEnd::createControls() {
    Label4 = new QLabel(QStringLiteral("Тестируемый:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    setTextColour(*Label4, Qt::black);
    Label4->move(ui::pixelsX(240), ui::pixelsY(120));
    Label4->adjustSize();

    // Styled like the values below but placed in the window itself, which is why it does not come
    // from createValue.
    Label5 = new QLabel(QStringLiteral("Тестируемый"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    styleValue(*Label5);
    Label5->setGeometry(ui::twipsRect(1680, 120, 3495, 255));

    Frame1 = new QGroupBox(QStringLiteral("Результаты тестирования"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setBackground(*Frame1, kLilac);
    setTextColour(*Frame1, Qt::black);
    Frame1->setGeometry(ui::twipsRect(240, 600, 5175, 1935));

    const auto caption = [this](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, Frame1);
        label->setObjectName(QString::fromLatin1(name));
        label->move(ui::pixelsX(120), ui::pixelsY(top));
        label->adjustSize();
        return label;
    };
    Label1 = caption("Label1", QStringLiteral("Всего вопросов:"), 360);
    lblAll = createValue("lblAll", 2520, 360, 2415);
    Label2 = caption("Label2", QStringLiteral("Правильных ответов:"), 840);
    lblTrue = createValue("lblTrue", 2520, 840, 2415);
    Label3 = caption("Label3", QStringLiteral("Неправильных ответов:"), 1200);
    lblFalse = createValue("lblFalse", 2520, 1200, 2415);
    Label6 = caption("Label6", QStringLiteral("Затрачено времени:"), 1560);
    // Replaces the size that adjustSize gave this caption with a fixed one.
    Label6->resize(ui::twipsSize(1815, 255));
    lblTime = createValue("lblTime", 2520, 1560, 2415);

    auto* line2 = new LineControl(Frame1, QPoint(ui::pixelsX(2280), ui::pixelsY(240)),
                                  QPoint(ui::pixelsX(2280), ui::pixelsY(1800)), QColor(0, 0, 128));
    line2->setObjectName(QStringLiteral("Line2"));
    auto* line1 = new LineControl(Frame1, QPoint(ui::pixelsX(120), ui::pixelsY(700)),
                                  QPoint(ui::pixelsX(5070), ui::pixelsY(700)), QColor(0, 0, 192));
    line1->setObjectName(QStringLiteral("Line1(1)"));

    BtnEnh1 = new QPushButton(this);
    BtnEnh1->setObjectName(QStringLiteral("BtnEnh1"));
    BtnEnh1->setIcon(pictureIcon(QStringLiteral("about")));
    BtnEnh1->setIconSize(QSize(24, 24));
    BtnEnh1->setDefault(true);
    BtnEnh1->setGeometry(ui::twipsRect(240, 2640, 1335, 495));
    connect(BtnEnh1, &QPushButton::clicked, this, &frmEnd::BtnEnh1_Click);

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Выход"));
    Command1->setIcon(pictureIcon(QStringLiteral("exit")));
    Command1->setIconSize(QSize(24, 24));
    Command1->setGeometry(ui::twipsRect(4080, 2640, 1335, 495));
    connect(Command1, &QPushButton::clicked, this, &frmEnd::Command1_Click);

    // Comes last, as it is handed pointers that are set above.
    ui::dragFrom(*this, {this, Frame1, Label4, Label5});
}

// Returns false when the window must not be shown: the program is ending or the result could not
// be saved.
bool frmEnd::Form_Load() {
    if (desktop_.ending())
        return false;
    // Repeats the size given to resize in the constructor; change both together.
    ui::MakeWindowShape(0, 0, 3285, 5565, 50, 50, *this);
    lblAll->setText(QString::number(state_.QuestionCount));
    lblTrue->setText(QString::number(state_.RightCount));
    // Whatever is not right counts as wrong: 20 questions with 15 right show 5, even if some of
    // those were never answered. resultLine uses the same rule.
    lblFalse->setText(QString::number(state_.QuestionCount - state_.RightCount));
    Label5->setText(state_.LearnerName);
    lblTime->setText(state_.ResultTime);
    // The journal is written beside the result log and never decides its
    // fate: a journal that fails is told, and the log goes on as ever.
    writeJournal(state_, desktop_, this, state_.RunEnded, state_.ResultTime);
    // Asked again because writeJournal is given desktop_ and this window; if the program is ending
    // after it, no line is added to the log.
    if (desktop_.ending())
        return false;
    // The learner sees only a general message, while the file and the reason go to the program's
    // own log.
    if (const std::optional<QString> reason = SaveResult()) {
        qCWarning(lcRunner).noquote()
            << "cannot write the result log"
            << resultLogPath(state_.ProgramDir) + QStringLiteral(":") << *reason;
        desktop_.message(this, QStringLiteral("Неизвестная ошибка!!!"), ui::Icon::Critical);
        desktop_.quit(1);
        return false;
    }
    return true;
}

std::optional<QString> frmEnd::SaveResult() {
    return appendResult(resultLogPath(state_.ProgramDir),
                        resultLine(state_.LearnerName, state_.GivenAnswers, state_.QuestionCount,
                                   state_.RightCount));
}

// Each click makes a new box, which deletes itself when closed.
void frmEnd::BtnEnh1_Click() {
    if (desktop_.ending())
        return;
    // Modal over the program without a nested event loop: the results
    // window takes no input until the box is closed.
    auto* about =
        new ui::frmAbout(ui::frmAbout::Variant::Runner, state_.ProgramDir, programIcon(), this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

// Ends the program indirectly: close leads to closeEvent, which calls quit.
void frmEnd::Command1_Click() {
    if (desktop_.ending())
        return;
    close();
}

// Runs for every close of the window, not just the one from Command1. The explicit quit matters
// because Qt does not by default count a Qt::Tool window when it decides whether the last window
// has closed.
void frmEnd::closeEvent(QCloseEvent* event) {
    // The last window of the run: closing it ends the program.
    desktop_.quit(0);
    event->accept();
}

} // namespace runner
