// SPDX-License-Identifier: GPL-3.0-or-later
#include "baseChooser.h"

#include "base.h"
#include "desktop.h"
#include "editorLog.h"
#include "failuretext.h"
#include "namedDropDowns.h"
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

// Lets the author pick a base file or make a fresh one, and passes its path on in state_.BasePath.
// The constructor builds the controls, then fills the drive, folder and file lists from one start
// folder. After that a chosen drive or folder goes through setDirPath, which relists the folders
// and calls onFolderChanged to bring filePath_ and the file list into step with dirPath_. Opening
// and creating both end in handOver, which stores the path, emits baseChosen and closes the
// window. A folder that cannot be read leaves both paths as they were.
const QString kRoot = QStringLiteral("/");

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::twipsRect(left, top, width, height));
}

// A folder needs execute permission to be entered as well as read permission to be listed. An
// empty path is no folder, so an empty startDir makes the constructor fall back to the current
// folder.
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
    // When just one of the two is the root it goes first; otherwise plain string order decides:
    // "/home", "/", "/boot" becomes "/", "/boot", "/home".
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        if ((a == kRoot) != (b == kRoot))
            return a == kRoot;
        return a < b;
    });
    // The list holds the root even when the system does not report it as a volume; onDriveChosen
    // falls back to it.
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

// "/" with "a.bse" gives "/a.bse"; "/home" with "a.bse" gives "/home/a.bse".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// state and desktop are held by reference and must outlive the window; places is copied.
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
    nameDropDownsForReaders();
    createControls();
    ui::centreWindow(*this);

    // The lists start at the process's current folder, or where the program
    // was told to, no file selected.
    dirPath_ = filePath_ =
        readableFolder(startDir) ? QDir(startDir).absolutePath() : QDir::currentPath();
    // fillDrives and fillDirs read dirPath_ and fillFiles reads filePath_, so both paths and the
    // controls must be set up before these calls.
    fillDrives();
    fillDirs();
    fillFiles();
    registerBaseType();
}

// Positions are in twips in a window 5190 by 5040: the lists end at 120 + 4935 = 5055, and so does
// the Create button at 3960 + 1095.
void BaseChooser::createControls() {
    driveBox_ = new QComboBox(this);
    driveBox_->setObjectName(QStringLiteral("Drive1"));
    place(driveBox_, 120, 120, 4935, 315);
    folderList_ = new QListWidget(this);
    folderList_->setObjectName(QStringLiteral("Dir1"));
    place(folderList_, 120, 480, 4935, 1890);
    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("File1"));
    place(fileList_, 120, 2400, 4935, 2040);
    openButton_ = new QPushButton(QStringLiteral("&Открыть"), this);
    openButton_->setObjectName(QStringLiteral("cmdOpen"));
    place(openButton_, 2760, 4560, 1095, 375);
    createButton_ = new QPushButton(QStringLiteral("&Создать"), this);
    createButton_->setObjectName(QStringLiteral("cmdNew"));
    place(createButton_, 3960, 4560, 1095, 375);

    driveBox_->setAccessibleName(QStringLiteral("Диск"));
    folderList_->setAccessibleName(QStringLiteral("Папки"));
    fileList_->setAccessibleName(QStringLiteral("Базы"));
    fileList_->setAccessibleDescription(QStringLiteral("Enter или двойной щелчок открывает базу"));
    openButton_->setAccessibleName(QStringLiteral("Открыть"));
    createButton_->setAccessibleName(QStringLiteral("Создать"));

    // activated is sent for the user's choice and not for setCurrentIndex, so selectDrive does not
    // come back into onDriveChosen.
    connect(driveBox_, &QComboBox::activated, this, &BaseChooser::onDriveChosen);
    connect(folderList_, &QListWidget::itemActivated, this, &BaseChooser::onFolderActivated);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, &BaseChooser::onFileActivated);
    // Enter on a file opens it as a double click does.
    fileList_->installEventFilter(this);
    connect(openButton_, &QPushButton::clicked, this, &BaseChooser::onOpenClicked);
    connect(createButton_, &QPushButton::clicked, this, &BaseChooser::onCreateClicked);
}

bool BaseChooser::eventFilter(QObject* watched, QEvent* event) {
    // Key_Return is the main key and Key_Enter the keypad's. Returning true keeps the handled key
    // from the list; with no current item the key goes on as usual.
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && fileList_->currentItem()) {
            onFileActivated();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BaseChooser::registerBaseType() {
    writeShellAssociation(desktop_, this, places_);
}

void BaseChooser::fillDrives() {
    driveBox_->clear();
    for (const QString& root : volumeRoots())
        driveBox_->addItem(root, root);
    // The mount point that holds the open folder: "/home/docs" gives "/home" if that is a volume
    // of its own, else "/".
    selectDrive(QStorageInfo(dirPath_).rootPath());
}

void BaseChooser::selectDrive(const QString& root) {
    // A root missing from the box, such as a volume mounted after the box was filled, is added at
    // the end so that there is an entry to select.
    int i = driveBox_->findData(root);
    if (i < 0) {
        driveBox_->addItem(root, root);
        i = driveBox_->count() - 1;
    }
    driveBox_->setCurrentIndex(i);
}

// The folder list: the folders on the way down from the root, each
// indented one step more, the open one selected, then its subfolders.
void BaseChooser::fillDirs() {
    folderList_->clear();
    QStringList way;
    // Climbs from the open folder to the root, putting each parent in front: "/home/docs" gives
    // "/", "/home", "/home/docs", indented by 0, 2 and 4 spaces. The subfolders then get 6.
    for (QDir d(dirPath_);;) {
        way.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    qsizetype depth = 0;
    for (const QString& p : way) {
        // fileName() of "/" is empty, so the root is shown by its path.
        const QString name = p == kRoot ? kRoot : QFileInfo(p).fileName();
        auto* item =
            new QListWidgetItem(QString(depth++ * 2, QLatin1Char(' ')) + name, folderList_);
        // The full path travels with the item, because the text is only an indented name;
        // onFolderActivated reads it back.
        item->setData(Qt::UserRole, p);
        item->setData(Qt::AccessibleTextRole, name); // the indent is only drawn
    }
    // The open folder is the last row only until the subfolders are added, so it must be selected
    // here.
    folderList_->setCurrentRow(folderList_->count() - 1);
    // Hidden folders are left out, since QDir::Hidden is not asked for.
    const QStringList subs =
        QDir(dirPath_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, folderList_);
        item->setData(Qt::UserRole, joinPath(dirPath_, s));
        item->setData(Qt::AccessibleTextRole, s);
    }
}

void BaseChooser::fillFiles() {
    fileList_->clear();
    const auto names = bse::baseFileNames(ui::toFsPath(filePath_));
    // A folder whose files cannot be read shows as an empty list, without a message.
    if (!names)
        return;
    for (const std::string& n : *names)
        fileList_->addItem(ui::fromFsBytes(n));
}

// On failure nothing has changed and false is returned, so the caller decides whether to tell the
// user. The lists are rebuilt only after dirPath_ is set, because they read it.
bool BaseChooser::setDirPath(const QString& path) {
    if (!readableFolder(path))
        return false;
    dirPath_ = QDir(path).absolutePath();
    fillDirs();
    onFolderChanged();
    return true;
}

// fillDirs clears the list and so deletes item during this call. The path is taken out as a string
// of its own first, and item must not be used afterwards.
void BaseChooser::onFolderActivated(QListWidgetItem* item) {
    if (item)
        setDirPath(item->data(Qt::UserRole).toString());
}

void BaseChooser::onDriveChosen() {
    if (setDirPath(driveBox_->currentData().toString()))
        return;
    qCWarning(lcEditor).noquote() << "the drive cannot be listed:"
                                  << driveBox_->currentData().toString();
    desktop_.message(this, QStringLiteral("Устройство недоступно"), ui::Icon::Critical);
    // setDirPath does not touch the drive box, which still shows the failed drive, so selectDrive
    // moves it to the root separately.
    setDirPath(kRoot);
    selectDrive(kRoot);
}

void BaseChooser::onFolderChanged() {
    // fillFiles lists filePath_, so it has to follow dirPath_ first.
    filePath_ = dirPath_;
    fillFiles();
    // The first file is selected so that Open works at once after a change of folder.
    if (fileList_->count() > 0)
        fileList_->setCurrentRow(0);
}

void BaseChooser::onFileActivated() {
    onOpenClicked();
}

void BaseChooser::onOpenClicked() {
    const QList<QListWidgetItem*> chosen = fileList_->selectedItems();
    if (chosen.isEmpty()) {
        desktop_.message(this, QStringLiteral("Выберите файл"), ui::Icon::Critical);
        return;
    }
    // The names in the list belong to filePath_, so that is the folder they are joined to.
    handOver(joinPath(filePath_, chosen.first()->text()));
}

void BaseChooser::onCreateClicked() {
    // Cancel gives no value and becomes an empty string, so it takes the same way out as an empty
    // name.
    const QString name =
        desktop_.input(this, QStringLiteral("Введите имя файла")).value_or(QString());
    // Cancel, or no name at all, creates nothing: a base named ".bse" is
    // hidden and would be listed first by the runner.
    if (name.trimmed().isEmpty())
        return;
    const QString path = joinPath(dirPath_, name + QStringLiteral(".bse"));
    // Tested before the disk is looked at: "../x" would otherwise reach a file in the parent
    // folder.
    if (foldersInName(name)) {
        qCWarning(lcEditor).noquote() << "a new base's name may not name folders:" << name;
        desktop_.message(this, ui::failureText(EINVAL), ui::Icon::None);
        return;
    }
    // An existing file is replaced only with the author's consent.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        // exists() follows links and is false for a link whose target is gone, hence the separate
        // isSymLink() test. Any answer but Yes leaves the file alone.
        const ui::Answer replace =
            desktop_.message(this,
                             QStringLiteral("Файл ") + path + QStringLiteral(" уже существует.") +
                                 QLatin1Char('\r') + QStringLiteral("Заменить его новой базой?"),
                             ui::Icon::Information, ui::Buttons::YesNo);
        if (replace != ui::Answer::Yes)
            return;
    }
    // On failure the chooser stays open and BasePath keeps its old value, so the author can try
    // another name.
    if (const bse::Result<void> written = bse::writeFreshBase(ui::toFsPath(path)); !written) {
        qCWarning(lcEditor).noquote()
            << "cannot write a fresh base:" << ui::logText(written.error());
        desktop_.message(this, QString::fromStdString(written.error().detail), ui::Icon::None);
        return;
    }
    handOver(path);
}

void BaseChooser::handOver(const QString& path) {
    // The path must be stored before the signal, since a directly connected slot runs inside the
    // emit and reads it. Closing comes last: a window opened by the slot is then already there,
    // and this one is not the last window, whose closing would end the program.
    state_.BasePath = path;
    emit baseChosen();
    close();
}

} // namespace editor
