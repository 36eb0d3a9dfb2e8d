// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor window: one question of the base at a time, the question list,
// the File and Help menus and the toolbar.
#include "baseModel.h"
#include "desktop.h"
#include "editorState.h"
#include "interchange.h"

#include <QDialog>
#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>
#include <vector>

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

    // The program's folder, where the About box finds "AboutTest.txt", the
    // guide is "guide-ru.html" and the runner keeps its journal.
    QString programDir;
    // Where reports are written (empty: the user's cache folder, or the
    // temporary folder when that cannot be made).
    QString reportFolder;
    // A base named on the command line: a load that fails shows its message
    // and then a chooser (chooserWanted, not modal) instead of ending the
    // program.
    bool chooserOnFailure = false;

    enum class LoadOutcome { Loaded, ChooserShown, Ended };
    // Shows the window and loads the base at BasePath into the state.
    LoadOutcome loadBase();

    // Shows question CurrentQuestion in the controls.
    void showQuestion();
    // Copies the controls into question CurrentQuestion.
    void storeQuestion();
    // Writes the base to BasePath; false, after an error message, when the
    // file could not be written (the old file and the base stay as they were),
    // or when the author would not save questions that cannot be answered right.
    bool saveBase();

    // What became of a save: written; left by the author, who cancelled the
    // file dialog or gave no name; or not written for a reason the save has
    // shown (a file that could not be written, a name refused), when the base
    // in memory is the only copy of the work.
    enum class SaveOutcome { Saved, Cancelled, NotWritten };

    // The Save command: Save As for an untitled base, otherwise saveBase.
    SaveOutcome save();
    // The Save As command.
    SaveOutcome saveAs();

    // Handlers of the question area.
    void onBackClicked();
    void onNextClicked();
    void onQuestionPicked();
    void onAddClicked();
    void onDeleteClicked();
    void onNoAnswerMarkClicked(int index);
    // Brings the last deleted question back at its number.
    void undoDeleteCommand();

    // Menu commands.
    void newCommand();
    void openCommand();
    void saveCommand();
    void saveAsCommand();
    void deleteCommand();
    void optionsCommand();
    // Import makes an untitled base of a GIFT, Aiken or Moodle XML file;
    // Export writes the base in one of them or as the printable page; Print
    // opens that page in the browser.
    void importCommand();
    void exportCommand();
    void printCommand();
    void exitCommand();
    void aboutCommand();
    // The Results menu: the teacher's report over a journal, opened in the
    // browser; the journal itself in the desktop's spreadsheet program.
    void reportCommand();
    void journalTableCommand();
    // The user's guide in the browser.
    void guideCommand();

    // The toolbar: runs the command whose key equals key exactly.
    void runToolbarKey(const QString& key);

    // Replaces the base by a new untitled one of one empty question.
    void newBase();

    // Runs whenever the window closes (the save prompt), once. False when a
    // save the author asked for could not be written: the window then stays
    // open with the base.
    bool closeBase();

    EditorState& state() { return m_; }
    ui::Desktop& desktop() { return desktop_; }
    QuestionList* questionNumbers() const { return questionNumbers_; }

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
    // Offers to read a base written in UTF-8 as UTF-8; base becomes its
    // Windows-1251 reading when the author agrees.
    void offerUtf8Reading(bse::Base& base);
    void selectListEntry(int number);
    void editList(const std::function<void()>& change);
    bool mayReplaceLowerCased(const QString& chosen, const QString& path);
    bool mayWriteUnanswerable();
    void forgetDeletions();
    void openUntitled(const bse::Base& base);
    void showMessageList(const QString& heading, const QStringList& messages);
    QString newReportPath();
    void showReportProblems(const QStringList& problems);
    std::optional<interchange::Test> shownTest();
    QLineEdit* answerBox(int j) const;

    EditorState& m_;
    ui::Desktop& desktop_;

public:
    // Controls; each widget's objectName is the name the window's design gives it.
    QToolBar* toolBar_ = nullptr;
    QGroupBox* questionArea_ = nullptr;
    QGroupBox* questionFrame_ = nullptr;
    QLineEdit* questionBox_ = nullptr;
    QLabel* variantsHeading_ = nullptr;
    QGroupBox* variant1Frame_ = nullptr;
    QGroupBox* variant3Frame_ = nullptr;
    QGroupBox* variant2Frame_ = nullptr;
    QGroupBox* variant4Frame_ = nullptr;
    std::array<QLineEdit*, 5> answerBoxes_{};   // indexed 1 to 4, by variant
    std::array<QCheckBox*, 5> noAnswerMarks_{}; // indexed 1 to 4
    QLabel* rightAnswerLabel_ = nullptr;
    QComboBox* rightAnswerBox_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QLineEdit* hintBox_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QTableView* questionList_ = nullptr; // a one-column list of the question numbers
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;

    QAction* fileMenu_ = nullptr;
    QAction* newAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* separatorAfterOpen_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* separatorAfterDelete_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* separatorAfterPrint_ = nullptr;
    QAction* optionsAction_ = nullptr;
    QAction* separatorAfterOptions_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* editMenu_ = nullptr;
    QAction* undoDeleteAction_ = nullptr; // enabled while there is a deletion to undo
    QAction* resultsMenu_ = nullptr;
    QAction* reportAction_ = nullptr;
    QAction* journalAction_ = nullptr;
    QAction* helpMenu_ = nullptr;
    QAction* guideAction_ = nullptr;
    QAction* aboutAction_ = nullptr;

private:
    QuestionList* questionNumbers_ = nullptr;
    std::vector<RemovedQuestion> deleted_; // the deletions, the last one last
    bool loading_ = false;
    bool unloaded_ = false;

    // The save prompt; Yes runs the Save command. False when that save was
    // not written or Save As was left, so the base must not be let go.
    bool askToSave();
};

// The dialog filter as Qt writes it, from "description | pattern" pairs.
QString qtFileFilter(const QString& pairs);

// A chosen path with only its file name lower-cased.
QString lowerCaseFileName(const QString& path);

} // namespace editor
