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
#include "windowText.h"

#include <QAbstractListModel>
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
#include <memory>
#include <optional>
#include <utility>

namespace runner {

namespace {

const QColor kPurple(128, 0, 128);
// The name box's text as the window loads; the learner of a base from the
// command line.
const QString kLearner = QStringLiteral("Тестируемый");

} // namespace

// The titles of the topic box, added in batches as the listing reads them:
// each batch is announced to the box's views once.
class TitleList : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= titles_.size() ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return titles_[index.row()];
    }
    void append(const QStringList& titles) {
        if (titles.isEmpty())
            return;
        const auto first = static_cast<int>(titles_.size());
        beginInsertRows({}, first, first + static_cast<int>(titles.size()) - 1);
        titles_.append(titles);
        endInsertRows();
    }

private:
    QStringList titles_;
};

void StartWindow::showLoaded() {
    const QPointer<StartWindow> self(this);
    const bool shown = load();
    if (!self)
        return; // handed over, and already deleted while the test window loaded
    if (shown) {
        show();
        nameBox_->setFocus();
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
    // A base from the command line goes straight on to the test window: its
    // fonts, pictures and controls would only delay that window's first paint.
    if (state_.CommandLine.isEmpty() || state_.CommandLineTaken)
        buildControls();
    ui::centreWindow(*this);
}

void StartWindow::buildControls() {
    if (frame_)
        return;
    createControls();
    nameForScreenReaders();
}

void StartWindow::createControls() {
    frame_ = new QGroupBox(this);
    frame_->setObjectName(QStringLiteral("Frame1"));
    setBackground(*frame_, kPurple);
    frame_->setGeometry(ui::twipsRect(120, 0, 6375, 2535));

    nameCaption_ = new QLabel(
        QStringLiteral("Добро пожаловать в программу Test. Пожалуйста введите Ваше имя."), frame_);
    nameCaption_->setObjectName(QStringLiteral("Label1(1)"));
    nameCaption_->setAlignment(Qt::AlignCenter);
    nameCaption_->setWordWrap(true);
    setTextColour(*nameCaption_, QColor(192, 255, 192));
    nameCaption_->setFont(designFont("Times New Roman", 14.25, true));
    nameCaption_->setGeometry(ui::twipsRect(0, 240, 6375, 735));

    nameBox_ = new QLineEdit(kLearner, frame_);
    nameBox_->setObjectName(QStringLiteral("Text1"));
    nameBox_->setAlignment(Qt::AlignCenter);
    nameBox_->setMaxLength(100);
    setBaseColour(*nameBox_, Qt::white);
    nameBox_->setFont(designFont("Comic Sans MS", 11.25, true));
    nameBox_->setGeometry(ui::twipsRect(120, 1200, 6135, 375));
    nameBox_->installEventFilter(this);
    connect(nameBox_, &QLineEdit::textChanged, this, &StartWindow::onNameChanged);

    topicCaption_ = new QLabel(QStringLiteral("Выберите желаемую тему для тестирования"), frame_);
    topicCaption_->setObjectName(QStringLiteral("Label1(0)"));
    topicCaption_->setAlignment(Qt::AlignCenter);
    setTextColour(*topicCaption_, Qt::white);
    topicCaption_->setFont(designFont("MS Sans Serif", 8.25, true));
    topicCaption_->setGeometry(ui::twipsRect(120, 1680, 6135, 255));

    // Two long titles that differ at their ends must not look alike.
    topicBox_ = new ui::ElidedComboBox(frame_);
    topicBox_->setObjectName(QStringLiteral("Combo1"));
    topicBox_->setEditable(false);
    topicList_ = new TitleList(topicBox_);
    topicBox_->setModel(topicList_);
    setBaseColour(*topicBox_, QColor(255, 192, 192));
    topicBox_->setGeometry(ui::twipsRect(120, 2040, 6135, 315));

    acceptButton_ = new QPushButton(this);
    acceptButton_->setObjectName(QStringLiteral("Command1"));
    acceptButton_->setToolTip(QStringLiteral("Принять"));
    acceptButton_->setIcon(pictureIcon(QStringLiteral("accept")));
    acceptButton_->setIconSize(QSize(24, 24));
    acceptButton_->setGeometry(ui::twipsRect(3840, 2640, 1335, 495));
    connect(acceptButton_, &QPushButton::clicked, this, &StartWindow::onAcceptClicked);
    // Enter on Accept or in the topic list starts as Enter in the name box.
    acceptButton_->installEventFilter(this);
    topicBox_->installEventFilter(this);

    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("cmdClose"));
    closeButton_->setToolTip(QStringLiteral("Выход"));
    closeButton_->setIcon(pictureIcon(QStringLiteral("exit")));
    closeButton_->setIconSize(QSize(24, 24));
    closeButton_->setGeometry(ui::twipsRect(5160, 2640, 1335, 495));
    connect(closeButton_, &QPushButton::clicked, this, &StartWindow::onCloseClicked);

    ui::dragFrom(*this, {this, frame_, topicCaption_, nameCaption_});
}

void StartWindow::nameForScreenReaders() {
    nameCaption_->setBuddy(nameBox_);
    topicCaption_->setBuddy(topicBox_);
    nameBox_->setAccessibleName(QStringLiteral("Ваше имя"));
    nameBox_->setAccessibleDescription(nameCaption_->text());
    topicBox_->setAccessibleName(QStringLiteral("Тема для тестирования"));
    acceptButton_->setAccessibleName(QStringLiteral("Принять"));
    acceptButton_->setAccessibleDescription(QStringLiteral("Начать тест по выбранной теме"));
    closeButton_->setAccessibleName(QStringLiteral("Выход"));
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

bool StartWindow::load() {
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
    emit instanceTaken();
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
    state_.LearnerName = nameBox_ ? nameBox_->text() : kLearner;
    handOver();
}

void StartWindow::listTopics() {
    buildControls();
    setCursor(Qt::WaitCursor);
    const std::filesystem::path folder = ui::toFsPath(TestsFolder);
    // The listing begun as the program started, where it still tells the
    // folder; taken once, so that a window loaded again lists afresh.
    std::unique_ptr<TopicFeed> feed;
    if (const auto early = std::exchange(state_.TopicListingAhead, nullptr))
        feed = early->take(folder);
    if (!feed)
        feed = std::make_unique<TopicFeed>(folder);
    feed_ = feed.release();
    feed_->setParent(this);
    connect(feed_, &TopicFeed::more, this, &StartWindow::takeTopics);
    // The window shows while the list fills: typing replaces the name at once.
    nameBox_->setSelection(0, static_cast<int>(nameBox_->text().size()));
    takeTopics(); // what was read ahead
}

void StartWindow::takeTopics() {
    if (!feed_)
        return;
    TopicEntries read = feed_->take();
    const bool first = topicBox_->count() == 0;
    topicList_->append(read.titles);
    TopicFiles.insert(TopicFiles.end(), std::make_move_iterator(read.files.begin()),
                      std::make_move_iterator(read.files.end()));
    // The first topic is chosen once it is there, also when a failure
    // stopped the listing after it.
    if (first && topicBox_->count() > 0)
        topicBox_->setCurrentIndex(0);
    if (!feed_->finished())
        return;
    feed_->disconnect(this);
    feed_->deleteLater(); // this runs under its signal
    feed_ = nullptr;
    if (const auto& e = read.failure) {
        qCWarning(lcRunner).noquote() << "the topic listing stopped:" << ui::logText(*e);
        // A file that stops the listing is named before its reason.
        fail(QString::fromStdString(e->failure == bse::Failure::CannotList
                                        ? e->detail
                                        : e->path.filename().string() + ": " + e->detail));
        return;
    }
    if (topicBox_->count() == 0)
        acceptButton_->setEnabled(false);
    unsetCursor();
}

void StartWindow::fail(const QString& description) {
    buildControls(); // the window shows, with only Exit left
    desktop_.message(this, description, ui::Icon::Critical);
    unsetCursor();
    acceptButton_->setEnabled(false);
}

void StartWindow::onAcceptClicked() {
    if (desktop_.ending() || handingOver_ || !topicBox_)
        return;
    const int i = topicBox_->currentIndex();
    if (i < 0)
        return;
    state_.TopicTitle = topicBox_->itemText(i);
    state_.BasePath = TestsFolder + TopicFiles[static_cast<std::size_t>(i)];
    state_.LearnerName = nameBox_->text();
    handOver();
}

void StartWindow::onCloseClicked() {
    if (desktop_.ending())
        return;
    close();
}

void StartWindow::onNameChanged(const QString& text) {
    // The name goes into one line of the result log: a pasted line break or
    // tab becomes a space, so that no name can forge a second line.
    const QString line = ui::singleLine(text);
    if (line == text)
        return;
    const int cursor = nameBox_->cursorPosition();
    const int removed = static_cast<int>(text.size() - line.size());
    nameBox_->setText(line);
    nameBox_->setCursorPosition(std::max(0, cursor - removed));
}

void StartWindow::onNameKeyPress(int KeyAscii) {
    if (desktop_.ending())
        return;
    if (KeyAscii == 13 && acceptButton_ && acceptButton_->isEnabled())
        onAcceptClicked();
}

bool StartWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool entering = watched == nameBox_ || watched == acceptButton_ || watched == topicBox_;
    if (entering && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            onNameKeyPress(13);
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
    if (!handingOver_) {
        emit leftWithoutTopic();
        desktop_.quit(0);
    }
    event->accept();
}

} // namespace runner
