// SPDX-License-Identifier: GPL-3.0-or-later
#include "baseChooser.h"

#include "base.h"
#include "desktop.h"
#include "editorLog.h"
#include "failuretext.h"
#include "path.h"
#include "placement.h"
#include "twips.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace editor {

namespace {

const QString kRoot = QStringLiteral("/");

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::twipsRect(left, top, width, height));
}

bool readableFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// The mounted volumes, the root first, each once.
QStringList volumeRoots() {
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        if ((a == kRoot) != (b == kRoot))
            return a == kRoot;
        return a < b;
    });
    if (!roots.contains(kRoot))
        roots.prepend(kRoot);
    return roots;
}

// A name that cannot be a file of the folder itself: it would name a file
// of another folder, or cannot be passed to the system at all.
bool foldersInName(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'));
}

} // namespace

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

BaseChooser::BaseChooser(EditorState& state, ui::Desktop& desktop, const Places& places,
                         QWidget* parent, const QString& startDir)
    : QWidget(parent), state_(state), desktop_(desktop), places_(places) {
    setObjectName(QStringLiteral("frmChose"));
    setWindowTitle(QStringLiteral("Выбор базы"));
    // A fixed tool window: no minimise or maximise box, no task bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Tool windows do not end the program when they close; this one does
    // when it is the last window.
    setAttribute(Qt::WA_QuitOnClose);
    setFixedSize(ui::twipsSize(5190, 5040));
    createControls();
    ui::centreWindow(*this);

    // The lists start at the process's current folder, or where the program
    // was told to, no file selected.
    dirPath_ = filePath_ =
        readableFolder(startDir) ? QDir(startDir).absolutePath() : QDir::currentPath();
    fillDrives();
    fillDirs();
    fillFiles();
    Form_Load();
}

void BaseChooser::createControls() {
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    place(Drive1, 120, 120, 4935, 315);
    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    place(Dir1, 120, 480, 4935, 1890);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    place(File1, 120, 2400, 4935, 2040);
    cmdOpen = new QPushButton(QStringLiteral("Открыть"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    place(cmdOpen, 2760, 4560, 1095, 375);
    cmdNew = new QPushButton(QStringLiteral("Создать"), this);
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    place(cmdNew, 3960, 4560, 1095, 375);

    Drive1->setAccessibleName(QStringLiteral("Диск"));
    Dir1->setAccessibleName(QStringLiteral("Папки"));
    File1->setAccessibleName(QStringLiteral("Базы"));
    File1->setAccessibleDescription(QStringLiteral("Enter или двойной щелчок открывает базу"));
    cmdOpen->setAccessibleName(QStringLiteral("Открыть"));
    cmdNew->setAccessibleName(QStringLiteral("Создать"));

    connect(Drive1, &QComboBox::activated, this, &BaseChooser::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this, &BaseChooser::Dir1_Activated);
    connect(File1, &QListWidget::itemDoubleClicked, this, &BaseChooser::File1_DblClick);
    // Enter on a file opens it as a double click does.
    File1->installEventFilter(this);
    connect(cmdOpen, &QPushButton::clicked, this, &BaseChooser::cmdOpen_Click);
    connect(cmdNew, &QPushButton::clicked, this, &BaseChooser::cmdNew_Click);
}

bool BaseChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && File1->currentItem()) {
            File1_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BaseChooser::Form_Load() {
    WriteShellAssociation(desktop_, this, places_);
}

void BaseChooser::fillDrives() {
    Drive1->clear();
    for (const QString& root : volumeRoots())
        Drive1->addItem(root, root);
    selectDrive(QStorageInfo(dirPath_).rootPath());
}

void BaseChooser::selectDrive(const QString& root) {
    int i = Drive1->findData(root);
    if (i < 0) {
        Drive1->addItem(root, root);
        i = Drive1->count() - 1;
    }
    Drive1->setCurrentIndex(i);
}

// The folder list: the folders on the way down from the root, each
// indented one step more, the open one selected, then its subfolders.
void BaseChooser::fillDirs() {
    Dir1->clear();
    QStringList way;
    for (QDir d(dirPath_);;) {
        way.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    qsizetype depth = 0;
    for (const QString& p : way) {
        const QString name = p == kRoot ? kRoot : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(QString(depth++ * 2, QLatin1Char(' ')) + name, Dir1);
        item->setData(Qt::UserRole, p);
    }
    Dir1->setCurrentRow(Dir1->count() - 1);
    const QStringList subs =
        QDir(dirPath_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, Dir1);
        item->setData(Qt::UserRole, joinPath(dirPath_, s));
    }
}

void BaseChooser::fillFiles() {
    File1->clear();
    const auto names = bse::baseFileNames(ui::toFsPath(filePath_));
    if (!names)
        return;
    for (const std::string& n : *names)
        File1->addItem(ui::fromFsBytes(n));
}

bool BaseChooser::setDirPath(const QString& path) {
    if (!readableFolder(path))
        return false;
    dirPath_ = QDir(path).absolutePath();
    fillDirs();
    Dir1_Change();
    return true;
}

void BaseChooser::Dir1_Activated(QListWidgetItem* item) {
    if (item)
        setDirPath(item->data(Qt::UserRole).toString());
}

void BaseChooser::Drive1_Change() {
    if (setDirPath(Drive1->currentData().toString()))
        return;
    qCWarning(lcEditor).noquote() << "the drive cannot be listed:"
                                  << Drive1->currentData().toString();
    desktop_.message(this, QStringLiteral("Устройство недоступно"), ui::Icon::Critical);
    setDirPath(kRoot);
    selectDrive(kRoot);
}

void BaseChooser::Dir1_Change() {
    filePath_ = dirPath_;
    fillFiles();
    if (File1->count() > 0)
        File1->setCurrentRow(0);
}

void BaseChooser::File1_DblClick() {
    cmdOpen_Click();
}

void BaseChooser::cmdOpen_Click() {
    const QList<QListWidgetItem*> chosen = File1->selectedItems();
    if (chosen.isEmpty()) {
        desktop_.message(this, QStringLiteral("Выберите файл"), ui::Icon::Critical);
        return;
    }
    handOver(joinPath(filePath_, chosen.first()->text()));
}

void BaseChooser::cmdNew_Click() {
    const QString name =
        desktop_.input(this, QStringLiteral("Введите имя файла")).value_or(QString());
    // Cancel, or no name at all, creates nothing: a base named ".bse" is
    // hidden and would be listed first by the runner.
    if (name.trimmed().isEmpty())
        return;
    const QString path = joinPath(dirPath_, name + QStringLiteral(".bse"));
    if (foldersInName(name)) {
        qCWarning(lcEditor).noquote() << "a new base's name may not name folders:" << name;
        desktop_.message(this, ui::failureText(EINVAL), ui::Icon::None);
        return;
    }
    // An existing file is replaced only with the author's consent.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        const ui::Answer replace =
            desktop_.message(this,
                             QStringLiteral("Файл ") + path + QStringLiteral(" уже существует.") +
                                 QLatin1Char('\r') + QStringLiteral("Заменить его новой базой?"),
                             ui::Icon::Information, ui::Buttons::YesNo);
        if (replace != ui::Answer::Yes)
            return;
    }
    if (const bse::Result<void> written = bse::writeFreshBase(ui::toFsPath(path)); !written) {
        qCWarning(lcEditor).noquote()
            << "cannot write a fresh base:" << ui::logText(written.error());
        desktop_.message(this, QString::fromStdString(written.error().detail), ui::Icon::None);
        return;
    }
    handOver(path);
}

void BaseChooser::handOver(const QString& path) {
    state_.BasePath = path;
    emit baseChosen();
    close();
}

} // namespace editor
