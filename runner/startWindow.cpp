// SPDX-License-Identifier: GPL-3.0-or-later
#include "startWindow.h"

#include "desktop.h"
#include "elidedCombo.h"
#include "forms.h"
#include "keys.h"
#include "look.h"
#include "path.h"
#include "pictures.h"
#include "placement.h"
#include "runnerLog.h"
#include "twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStringListModel>
#include <optional>
#include <utility>

namespace runner {

namespace {

const QColor kPurple(128, 0, 128);

} // namespace

void StartWindow::showLoaded() {
    const QPointer<StartWindow> self(this);
    const bool shown = Form_Load();
    if (!self)
        return; // handed over, and already deleted while the test window loaded
    if (shown) {
        show();
        Text1->setFocus();
    } else if (!handingOver_) {
        deleteLater(); // the program is ending
    }
}

StartWindow::StartWindow(RunnerState& state, ui::Desktop& desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmChose"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("   Выбор темы для тестирования"));
    setWindowIcon(programIcon());
    setFont(defaultFont());
    setBackground(*this, kPurple);
    resize(ui::twipsSize(6630, 3225));
    createControls();
    nameForScreenReaders();
    ui::centreWindow(*this);
}

void StartWindow::createControls() {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setBackground(*Frame1, kPurple);
    Frame1->setGeometry(ui::twipsRect(120, 0, 6375, 2535));

    Label1_1 = new QLabel(
        QStringLiteral("Добро пожаловать в программу Test. Пожалуйста введите Ваше имя."), Frame1);
    Label1_1->setObjectName(QStringLiteral("Label1(1)"));
    Label1_1->setAlignment(Qt::AlignCenter);
    Label1_1->setWordWrap(true);
    setTextColour(*Label1_1, QColor(192, 255, 192));
    Label1_1->setFont(designFont("Times New Roman", 14.25, true));
    Label1_1->setGeometry(ui::twipsRect(0, 240, 6375, 735));

    Text1 = new QLineEdit(QStringLiteral("Тестируемый"), Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMaxLength(100);
    setBaseColour(*Text1, Qt::white);
    Text1->setFont(designFont("Comic Sans MS", 11.25, true));
    Text1->setGeometry(ui::twipsRect(120, 1200, 6135, 375));
    Text1->installEventFilter(this);
    connect(Text1, &QLineEdit::textChanged, this, &StartWindow::Text1_Change);

    Label1_0 = new QLabel(QStringLiteral("Выберите желаемую тему для тестирования"), Frame1);
    Label1_0->setObjectName(QStringLiteral("Label1(0)"));
    Label1_0->setAlignment(Qt::AlignCenter);
    setTextColour(*Label1_0, Qt::white);
    Label1_0->setFont(designFont("MS Sans Serif", 8.25, true));
    Label1_0->setGeometry(ui::twipsRect(120, 1680, 6135, 255));

    // Two long titles that differ at their ends must not look alike.
    Combo1 = new ui::ElidedComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    topicList_ = new QStringListModel(Combo1);
    Combo1->setModel(topicList_);
    setBaseColour(*Combo1, QColor(255, 192, 192));
    Combo1->setGeometry(ui::twipsRect(120, 2040, 6135, 315));

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Принять"));
    Command1->setIcon(pictureIcon(QStringLiteral("accept")));
    Command1->setIconSize(QSize(24, 24));
    Command1->setGeometry(ui::twipsRect(3840, 2640, 1335, 495));
    connect(Command1, &QPushButton::clicked, this, &StartWindow::Command1_Click);

    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setToolTip(QStringLiteral("Выход"));
    cmdClose->setIcon(pictureIcon(QStringLiteral("exit")));
    cmdClose->setIconSize(QSize(24, 24));
    cmdClose->setGeometry(ui::twipsRect(5160, 2640, 1335, 495));
    connect(cmdClose, &QPushButton::clicked, this, &StartWindow::cmdClose_Click);

    ui::dragFrom(*this, {this, Frame1, Label1_0, Label1_1});
}

void StartWindow::nameForScreenReaders() {
    Label1_1->setBuddy(Text1);
    Label1_0->setBuddy(Combo1);
    Text1->setAccessibleName(QStringLiteral("Ваше имя"));
    Text1->setAccessibleDescription(Label1_1->text());
    Combo1->setAccessibleName(QStringLiteral("Тема для тестирования"));
    Command1->setAccessibleName(QStringLiteral("Принять"));
    Command1->setAccessibleDescription(QStringLiteral("Начать тест по выбранной теме"));
    cmdClose->setAccessibleName(QStringLiteral("Выход"));
}

QString StartWindow::instanceLockPath(const QString& programDir) {
    const QByteArray key =
        QCryptographicHash::hash(QDir(programDir).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    // One copy per user: the lock lives in the user's own runtime folder
    // ($XDG_RUNTIME_DIR, or the per-user folder Qt makes when it is unset),
    // never in the /tmp that every user of the computer shares.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir(QDir::homePath()).filePath(QStringLiteral(".cache"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(
        QStringLiteral("varnekon-test-%1.lock").arg(QString::fromLatin1(key)));
}

bool StartWindow::Form_Load() {
    if (desktop_.ending())
        return false;
    TestsFolder = joinPath(state_.ProgramDir, QStringLiteral("Tests/"));
    if (!QFileInfo(TestsFolder).isDir() && !QDir().mkdir(TestsFolder)) {
        // Without its topic folder the program cannot go on.
        qCWarning(lcRunner).noquote() << "cannot create the topic folder" << TestsFolder;
        desktop_.message(this, QStringLiteral("Не удаётся создать папку %1").arg(TestsFolder),
                         ui::Icon::Critical);
        desktop_.quit(1);
        return false;
    }
    ui::MakeWindowShape(0, 0, 3225, 6630, 50, 50, *this);

    if (!acquireInstance()) {
        qCWarning(lcRunner).noquote() << "another copy runs from this program folder; its lock:"
                                      << instanceLockPath(state_.ProgramDir);
        desktop_.message(this, QStringLiteral("Программа Varnekon Test уже запущена !!!"),
                         ui::Icon::Warning);
        desktop_.quit(0);
        return false;
    }
    if (!state_.CommandLine.isEmpty() && !state_.CommandLineTaken) {
        state_.CommandLineTaken = true;
        // Before the program's event loop runs, the test window's load (its
        // messages, its read of a long base) can run the deletion of this
        // window, closed by the hand-over.
        const QPointer<StartWindow> self(this);
        takeCommandLine();
        return self && !handingOver_ && !desktop_.ending();
    }
    listTopics();
    return !desktop_.ending();
}

bool StartWindow::acquireInstance() {
    if (state_.InstanceLock && state_.InstanceLock->isLocked())
        return true; // this copy holds it already: the window loaded again
    auto lock = std::make_unique<QLockFile>(instanceLockPath(state_.ProgramDir));
    // Held for the life of the process: never stale by age, only when its
    // owner is gone.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    state_.InstanceLock = std::move(lock);
    return true;
}

void StartWindow::takeCommandLine() {
    const auto lines = bse::readLeadingLines(ui::toFsPath(state_.CommandLine), 2);
    if (!lines) {
        qCWarning(lcRunner).noquote()
            << "cannot read the base named on the command line:" << ui::logText(lines.error());
        fail(QString::fromStdString(lines.error().detail));
        return;
    }
    if (lines->size() < 2) {
        qCWarning(lcRunner).noquote()
            << "the base named on the command line has no line 2:" << state_.CommandLine;
        fail(QString::fromUtf8(bse::message(bse::Failure::PastEnd)));
        return;
    }
    const std::string& line2 = (*lines)[1];
    state_.TopicTitle = ui::fromCp1251(line2.size() > 2 ? std::string_view(line2).substr(2) : "");
    state_.BasePath = state_.CommandLine;
    state_.LearnerName = Text1->text();
    handOver();
}

void StartWindow::listTopics() {
    setCursor(Qt::WaitCursor);
    const std::filesystem::path folder = ui::toFsPath(TestsFolder);
    // The listing begun as the program started, where it still tells the
    // folder; taken once, so that a window loaded again lists afresh.
    std::optional<TopicEntries> ahead;
    if (const auto early = std::exchange(state_.TopicListingAhead, nullptr))
        ahead = early->take(folder);
    TopicEntries listing = ahead ? std::move(*ahead) : listTopicEntries(folder);
    // The list takes the titles whole: added item by item, each would be
    // stored and announced to the box's views on its own.
    topicList_->setStringList(listing.titles);
    TopicFiles = std::move(listing.files);
    // The first topic is chosen, also when a failure stopped the listing after it.
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
    if (const auto& e = listing.failure) {
        qCWarning(lcRunner).noquote() << "the topic listing stopped:" << ui::logText(*e);
        // A file that stops the listing is named before its reason.
        fail(QString::fromStdString(e->failure == bse::Failure::CannotList
                                        ? e->detail
                                        : e->path.filename().string() + ": " + e->detail));
        return;
    }
    if (Combo1->count() == 0)
        Command1->setEnabled(false);
    unsetCursor();
    Text1->setSelection(0, Text1->text().size());
}

void StartWindow::fail(const QString& description) {
    desktop_.message(this, description, ui::Icon::Critical);
    unsetCursor();
    Command1->setEnabled(false);
}

void StartWindow::Command1_Click() {
    if (desktop_.ending() || handingOver_)
        return;
    const int i = Combo1->currentIndex();
    if (i < 0)
        return;
    state_.TopicTitle = Combo1->itemText(i);
    state_.BasePath = TestsFolder + TopicFiles[static_cast<std::size_t>(i)];
    state_.LearnerName = Text1->text();
    handOver();
}

void StartWindow::cmdClose_Click() {
    if (desktop_.ending())
        return;
    close();
}

void StartWindow::Text1_Change(const QString& text) {
    // The name goes into one line of the result log: a pasted line break or
    // tab becomes a space, so that no name can forge a second line.
    const QString line = ui::singleLine(text);
    if (line == text)
        return;
    const int cursor = Text1->cursorPosition();
    const int removed = static_cast<int>(text.size() - line.size());
    Text1->setText(line);
    Text1->setCursorPosition(std::max(0, cursor - removed));
}

void StartWindow::Text1_KeyPress(int KeyAscii) {
    if (desktop_.ending())
        return;
    if (KeyAscii == 13 && Command1->isEnabled())
        Command1_Click();
}

bool StartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            Text1_KeyPress(13);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StartWindow::handOver() {
    handingOver_ = true;
    close();
    emit topicChosen();
}

void StartWindow::closeEvent(QCloseEvent* event) {
    // Closed without handing over: no window is left, so the program ends.
    if (!handingOver_)
        desktop_.quit(0);
    event->accept();
}

} // namespace runner
