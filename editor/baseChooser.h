// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base chooser the editor starts with: pick a drive, a folder and a base
// file to open, or create a fresh base in the folder. It hands the chosen
// path over in BasePath and asks for the editor window.
#include "editorState.h"
#include "shellAssociation.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ui {
class Desktop;
}

namespace editor {

class BaseChooser : public QWidget {
    Q_OBJECT
public:
    // The lists open at startDir, or at the current folder when it is empty.
    BaseChooser(EditorState& state, ui::Desktop& desktop, const Places& places,
                QWidget* parent = nullptr, const QString& startDir = QString());

    void registerBaseType();
    void onDriveChosen();
    void onFolderChanged();
    void onFileActivated();
    void onOpenClicked();
    void onCreateClicked();

    // The folder the folder list shows; setting it lists that folder, as opening it does.
    QString dirPath() const { return dirPath_; }
    bool setDirPath(const QString& path);
    QString filePath() const { return filePath_; }

signals:
    // BasePath names the chosen base: the editor window is wanted. The
    // chooser closes itself right after.
    void baseChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void fillDrives();
    void fillDirs();
    void fillFiles();
    void selectDrive(const QString& root);
    void handOver(const QString& path);
    void onFolderActivated(QListWidgetItem* item);

    EditorState& state_;
    ui::Desktop& desktop_;
    Places places_;
    QString dirPath_;
    QString filePath_;

    QComboBox* driveBox_ = nullptr;
    QListWidget* folderList_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
};

// Path joining as the chooser does it: a separator only where the folder
// does not already end in one (the root).
QString joinPath(const QString& folder, const QString& name);

} // namespace editor
