// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor window: one question of the base at a time, the question list,
// the File and Help menus and the toolbar.
#include "desktop.h"
#include "editorState.h"

#include <QDialog>
#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QPushButton;
class QToolBar;

namespace editor {

class QuestionList;

inline constexpr char kProgramTitle[] = "Quizwright";
inline constexpr char kCaptionSuffix[] = " - Varnekon Test";

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    EditorWindow(EditorState& state, ui::Desktop& desktop, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The program's folder, where the About box finds "AboutTest.txt".
    QString programDir;
    // A base named on the command line: a load that fails shows its message
    // and then a chooser (chooserWanted, not modal) instead of ending the
    // program.
    bool chooserOnFailure = false;

    enum class LoadOutcome { Loaded, ChooserShown, Ended };
    // Shows the window and loads the base at BasePath into the state.
    LoadOutcome Form_Load();

    // Shows question CurrentQuestion in the controls.
    void Load_question();
    // Copies the controls into question CurrentQuestion.
    void Save_question();
    // Writes the base to BasePath; false, after an error message, when the
    // file could not be written (the old file and the base stay as they were).
    bool Save_Base();

    // What became of a save: written; left by the author, who cancelled the
    // file dialog or gave no name; or not written for a reason the save has
    // shown (a file that could not be written, a name refused), when the base
    // in memory is the only copy of the work.
    enum class SaveOutcome { Saved, Cancelled, NotWritten };

    // The Save command: Save As for an untitled base, otherwise Save_Base.
    SaveOutcome SaveCommand();
    // The Save As command.
    SaveOutcome SaveAsCommand();

    // Handlers of the question area.
    void cmdBack_Click();
    void cmdNext_Click();
    void List1_Click();
    void cmdNew_Click();
    void cmdDelete_Click();
    void Check1_Click(int index);

    // Menu commands.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileDelete_Click();
    void mnuFileOptions_Click();
    void mnuFileExit_Click();
    void mnuHelpAbout_Click();

    // The toolbar: runs the command whose key equals key exactly.
    void Toolbar1_ButtonClick(const QString& key);

    // Replaces the base by a new untitled one of one empty question.
    void NewBase();

    // Runs whenever the window closes (the save prompt), once. False when a
    // save the author asked for could not be written: the window then stays
    // open with the base.
    bool Form_Unload();

    EditorState& state() { return m_; }
    ui::Desktop& desktop() { return desktop_; }
    QuestionList* questionList() const { return listModel_; }

signals:
    // A new base chooser is wanted, once this window has closed: modal after
    // a wrong header, not modal after Open and Delete.
    void chooserWanted(bool modal);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createQuestionArea(QWidget* client);
    void nameForScreenReaders();
    void setTabOrder();
    QLineEdit* addTextBox(QWidget* parent, const char* name, double left, double top, double width,
                          double height);
    void setCaptionFromPath();
    void showError(const QString& text, const QString& title = QString::fromLatin1(kProgramTitle));
    void selectListEntry(int number);
    void editList(const std::function<void()>& change);
    bool mayReplaceLowerCased(const QString& chosen, const QString& path);
    QLineEdit* answerBox(int j) const;

    EditorState& m_;
    ui::Desktop& desktop_;

public:
    // Controls, named as the window names them.
    QToolBar* Toolbar1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* txtQuestion = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    std::array<QCheckBox*, 5> Check1{}; // indexed 1 to 4
    QLabel* Label2 = nullptr;
    QComboBox* cmbPravOtv = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtHelp = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QTableView* List1 = nullptr; // a one-column list of the question numbers
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;

    QAction* mnuFile = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSep3 = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileDelete = nullptr;
    QAction* mnuFileSep1 = nullptr;
    QAction* mnuFileOptions = nullptr;
    QAction* mnuFileSep2 = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuHelpAbout = nullptr;

private:
    QuestionList* listModel_ = nullptr;
    bool loading_ = false;
    bool unloaded_ = false;

    // The save prompt; Yes runs the Save command. False when that save could
    // not be written, so the base must not be let go.
    bool askToSave();
};

// The dialog filter as Qt writes it, from "description | pattern" pairs.
QString qtFileFilter(const QString& pairs);

// A chosen path with only its file name lower-cased.
QString lowerCaseFileName(const QString& path);

} // namespace editor
