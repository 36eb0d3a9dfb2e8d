// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsWindow.h"

#include "aboutBox.h"
#include "desktop.h"
#include "filelock.h"
#include "forms.h"
#include "keys.h"
#include "line.h"
#include "lines.h"
#include "look.h"
#include "path.h"
#include "pictures.h"
#include "placement.h"
#include "results_journal.h"
#include "runnerLog.h"
#include "twips.h"
#include "windowText.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runner {

namespace {

const QColor kLilac(192, 192, 255);
const QColor kPeach(255, 192, 128);
constexpr int kMaxLogLines = 100;

void styleValue(QLabel& label) {
    label.setTextFormat(Qt::PlainText); // the learner's name is shown as typed
    label.setFrameShape(QFrame::Box);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBackground(label, kPeach);
    label.setFont(designFont("Courier New", 11.25, false));
}

} // namespace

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

namespace {

QString systemError(const QString& path, int e) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e));
}

// The lines of the log behind fd, counted as the format's lines are: a last
// line without its line end counts too.
std::optional<std::size_t> countLines(int fd) {
    std::size_t lines = 0;
    char last = '\n';
    char chunk[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
        last = chunk[n - 1];
        at += n;
    }
    return lines + (last != '\n' ? 1 : 0);
}

} // namespace

std::optional<QString> appendResult(const QString& path, const QString& line) {
    // A record never holds a line break: a name with one would forge a line.
    const std::string record = ui::toCp1251(ui::singleLine(line)) + "\r\n";
    const std::filesystem::path file = ui::toFsPath(path);
    // Counting, emptying and appending are one step under a lock on the log
    // itself, so that learners finishing at once in a shared folder (also
    // over a network share) lose no line. A waiter that finds the log
    // replaced by a full one's successor locks the new file instead.
    for (;;) {
        const bse::FileLock lock(file); // creates a missing log
        if (!lock.locked())
            return systemError(path, lock.error().errorNumber);
        const int fd = lock.fd();
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0)
            return systemError(path, errno);
        if (::stat(file.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev)
            continue;
        const std::optional<std::size_t> count = countLines(fd);
        if (!count)
            return systemError(path, errno);
        if (*count >= kMaxLogLines) {
            // A full log starts again with this line alone. Replaced in one
            // step, so that a failure leaves the old log rather than none.
            if (const bse::Result<void> written = bse::writeFileAtomically(file, record); !written)
                return path + QStringLiteral(": ") + QString::fromStdString(written.error().detail);
            return std::nullopt;
        }
        if (const bse::Result<void> appended = lock.append(record); !appended)
            return path + QStringLiteral(": ") + QString::fromLocal8Bit(appended.error().detail);
        return std::nullopt;
    }
}

void ResultsWindow::showLoaded() {
    if (!Form_Load()) {
        deleteLater(); // never shown: the program is ending
        return;
    }
    show();
    BtnEnh1->setFocus();
}

ResultsWindow::ResultsWindow(RunnerState& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmEnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("  Результаты"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    setBackground(*this, kLilac);
    resize(ui::twipsSize(5565, 3285));
    createControls();
    nameForScreenReaders();
    pressOnEnter(*this, *BtnEnh1);
    ui::centreWindow(*this);
}

void ResultsWindow::nameForScreenReaders() {
    BtnEnh1->setAccessibleName(QStringLiteral("О программе"));
    Command1->setAccessibleName(QStringLiteral("Выход"));
    // Each value is named by the caption in front of it, without the colon.
    const std::pair<QLabel*, QLabel*> values[] = {{Label5, Label4},
                                                  {lblAll, Label1},
                                                  {lblTrue, Label2},
                                                  {lblFalse, Label3},
                                                  {lblTime, Label6}};
    for (const auto& [value, caption] : values) {
        QString name = caption->text();
        name.chop(name.endsWith(QLatin1Char(':')) ? 1 : 0);
        value->setAccessibleName(name);
    }
}

QLabel* ResultsWindow::createValue(const char* name, int left, int top, int width) {
    auto* label = new QLabel(Frame1);
    label->setObjectName(QString::fromLatin1(name));
    styleValue(*label);
    label->setGeometry(ui::twipsRect(left, top, width, 255));
    return label;
}

void ResultsWindow::createControls() {
    Label4 = new QLabel(QStringLiteral("Тестируемый:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    setTextColour(*Label4, Qt::black);
    Label4->move(ui::pixelsX(240), ui::pixelsY(120));
    Label4->adjustSize();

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
    connect(BtnEnh1, &QPushButton::clicked, this, &ResultsWindow::BtnEnh1_Click);

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Выход"));
    Command1->setIcon(pictureIcon(QStringLiteral("exit")));
    Command1->setIconSize(QSize(24, 24));
    Command1->setGeometry(ui::twipsRect(4080, 2640, 1335, 495));
    connect(Command1, &QPushButton::clicked, this, &ResultsWindow::Command1_Click);

    ui::dragFrom(*this, {this, Frame1, Label4, Label5});
}

bool ResultsWindow::Form_Load() {
    if (desktop_.ending())
        return false;
    ui::MakeWindowShape(0, 0, 3285, 5565, 50, 50, *this);
    lblAll->setText(QString::number(state_.QuestionCount));
    lblTrue->setText(QString::number(state_.RightCount));
    lblFalse->setText(QString::number(state_.QuestionCount - state_.RightCount));
    Label5->setText(state_.LearnerName);
    lblTime->setText(state_.ResultTime);
    // The journal is written beside the result log and never decides its
    // fate: a journal that fails is told, and the log goes on as ever.
    writeJournal(state_, desktop_, this, state_.RunEnded, state_.ResultTime);
    if (desktop_.ending())
        return false;
    if (const std::optional<QString> reason = SaveResult()) {
        // The score is shown all the same: the learner and the teacher can
        // still read it off the screen when the log cannot take it.
        qCWarning(lcRunner).noquote()
            << "cannot write the result log"
            << resultLogPath(state_.ProgramDir) + QStringLiteral(":") << *reason;
        desktop_.message(this, QStringLiteral("Неизвестная ошибка!!!"), ui::Icon::Critical);
        return !desktop_.ending();
    }
    return true;
}

std::optional<QString> ResultsWindow::SaveResult() {
    return appendResult(resultLogPath(state_.ProgramDir),
                        resultLine(state_.LearnerName, state_.GivenAnswers, state_.QuestionCount,
                                   state_.RightCount));
}

void ResultsWindow::BtnEnh1_Click() {
    if (desktop_.ending())
        return;
    // Modal over the program without a nested event loop: the results
    // window takes no input until the box is closed.
    auto* about =
        new ui::AboutBox(ui::AboutBox::Variant::Runner, state_.ProgramDir, programIcon(), this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

void ResultsWindow::Command1_Click() {
    if (desktop_.ending())
        return;
    close();
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    // The last window of the run: closing it ends the program.
    desktop_.quit(0);
    event->accept();
}

} // namespace runner
