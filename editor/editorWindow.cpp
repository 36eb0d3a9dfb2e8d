// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorWindow.h"

#include "aboutBox.h"
#include "baseModel.h"
#include "busy.h"
#include "cp1251.h"
#include "editorLog.h"
#include "keptText.h"
#include "namedDropDowns.h"
#include "path.h"
#include "placement.h"
#include "questionList.h"
#include "twips.h"
#include "windowText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <algorithm>
#include <limits>

// The editor's icons live in a static library, so nothing would pull them
// in without this call.
static void initEditorResources() {
    // Q_INIT_RESOURCE may not be used inside a namespace, which is why this function stands
    // outside editor.
    Q_INIT_RESOURCE(editor);
}

namespace editor {

namespace {

// The limit for a hint typed by the author; showQuestion raises it for a longer hint that came
// from the file.
constexpr int kHintLength = 1000;
// These two pace the event handling in loadBase: the clock is looked at on every 64th marker line,
// and events run if at least 50 ms have passed.
constexpr qint64 kEventsEveryMs = 50;
constexpr int kMarkersPerClockLook = 64;

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::twipsRect(left, top, width, height));
}

// Turns a 1-based question number into a column index. The number must be at least 1: 0 would wrap
// to a huge index.
std::size_t slot(int question) {
    return static_cast<std::size_t>(question - 1);
}

} // namespace

QString qtFileFilter(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two at a time as description and pattern, and a last part without a partner
    // is dropped. "Texts|*.txt" becomes "Texts (*.txt)", while "Bases (*.bse) | *.bse" already
    // names its pattern and stays "Bases (*.bse)".
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        const QString description = parts[k].trimmed();
        const QString pattern = parts[k + 1].trimmed();
        if (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString lowerCaseFileName(const QString& path) {
    // Without a slash lastIndexOf gives -1, so cut is 0 and the whole text is lowered.
    // "/Docs/Test.BSE" becomes "/Docs/test.bse": folder names keep their case, since on a
    // case-sensitive file system another case is another folder.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    return path.left(cut) + path.mid(cut).toLower();
}

EditorWindow::EditorWindow(EditorState& state, ui::Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), m_(state), desktop_(desktop) {
    // Must run before the window icon and the toolbar icons are asked for by their resource paths.
    initEditorResources();
    nameDropDownsForReaders();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowIcon(QIcon(QStringLiteral(":/editor/icons/quizwright.svg")));
    // A fixed dialog border: a close box, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // The places below were laid out for an 8-point dialog font; a larger
    // desktop font would cut the labels short.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    // The client area below the menu bar; every place below is relative to it.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ui::twipsSize(9960, 6825));
    // createToolBar builds on centralWidget(), so the client has to be in place before it is
    // called.
    setCentralWidget(client);

    createMenus();
    createToolBar();
    createQuestionArea(client);
    // Uses the toolbar, the boxes and the buttons through their pointers, so it can run only after
    // both have been created.
    nameForScreenReaders();
    // The window takes the size its contents ask for and cannot be resized; loadBase activates the
    // layout so that this size holds before it centres the window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::createMenus() {
    // action is a reference to the member that keeps the menu entry, so one call creates the
    // entry, stores it and connects it. An empty key sequence means no shortcut.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                       const QKeySequence& shortcut, void (EditorWindow::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
    };
    auto separator = [](QMenu* menu, QAction*& action, const char* name) {
        action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("mnuFile"));
    fileMenu_ = file->menuAction();
    fileMenu_->setObjectName(QStringLiteral("mnuFile"));
    item(file, newAction_, "mnuFileNew", QStringLiteral("&Создать"),
         QKeySequence(Qt::CTRL | Qt::Key_N), &EditorWindow::newCommand);
    item(file, openAction_, "mnuFileOpen", QStringLiteral("&Открыть"),
         QKeySequence(Qt::CTRL | Qt::Key_O), &EditorWindow::openCommand);
    separator(file, separatorAfterOpen_, "mnuFileSep3");
    item(file, saveAction_, "mnuFileSave", QStringLiteral("Со&хранить"),
         QKeySequence(Qt::CTRL | Qt::Key_S), &EditorWindow::saveCommand);
    item(file, saveAsAction_, "mnuFileSaveAs", QStringLiteral("Сохранить &как..."), QKeySequence(),
         &EditorWindow::saveAsCommand);
    item(file, deleteAction_, "mnuFileDelete", QStringLiteral("&Удалить"),
         QKeySequence(Qt::CTRL | Qt::Key_D), &EditorWindow::deleteCommand);
    separator(file, separatorAfterDelete_, "mnuFileSep1");
    item(file, importAction_, "mnuFileImport", QStringLiteral("&Импорт..."), QKeySequence(),
         &EditorWindow::importCommand);
    item(file, exportAction_, "mnuFileExport", QStringLiteral("&Экспорт..."), QKeySequence(),
         &EditorWindow::exportCommand);
    item(file, printAction_, "mnuFilePrint", QStringLiteral("&Печать..."), QKeySequence(),
         &EditorWindow::printCommand);
    separator(file, separatorAfterPrint_, "mnuFileSep4");
    item(file, optionsAction_, "mnuFileOptions", QStringLiteral("&Настройка теста"),
         QKeySequence(Qt::Key_F5), &EditorWindow::optionsCommand);
    separator(file, separatorAfterOptions_, "mnuFileSep2");
    item(file, exitAction_, "mnuFileExit", QStringLiteral("&Выход"), QKeySequence(Qt::Key_F12),
         &EditorWindow::exitCommand);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    editMenu_ = edit->menuAction();
    editMenu_->setObjectName(QStringLiteral("mnuEdit"));
    // A text box takes Ctrl+Z for its own undo while it has the focus.
    item(edit, undoDeleteAction_, "mnuEditUndoDelete", QStringLiteral("&Отменить удаление"),
         QKeySequence(Qt::CTRL | Qt::Key_Z), &EditorWindow::undoDeleteCommand);
    // Stays off until a question has been deleted: onDeleteClicked turns it on, and
    // undoDeleteCommand and forgetDeletions turn it off when nothing is left to bring back.
    undoDeleteAction_->setEnabled(false);

    QMenu* results = menuBar()->addMenu(QStringLiteral("&Результаты"));
    results->setObjectName(QStringLiteral("mnuResults"));
    resultsMenu_ = results->menuAction();
    resultsMenu_->setObjectName(QStringLiteral("mnuResults"));
    item(results, reportAction_, "mnuResultsReport", QStringLiteral("&Отчёт..."), QKeySequence(),
         &EditorWindow::reportCommand);
    item(results, journalAction_, "mnuResultsJournal", QStringLiteral("&Журнал в таблице"),
         QKeySequence(), &EditorWindow::journalTableCommand);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    helpMenu_ = help->menuAction();
    helpMenu_->setObjectName(QStringLiteral("mnuHelp"));
    item(help, guideAction_, "mnuHelpGuide", QStringLiteral("&Руководство"),
         QKeySequence(Qt::Key_F1), &EditorWindow::guideCommand);
    item(help, aboutAction_, "mnuHelpAbout", QStringLiteral("&О программе"),
         QKeySequence(Qt::CTRL | Qt::Key_H), &EditorWindow::aboutCommand);

    // F10 opens the menu, as on other desktops' windows.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("menuKey"));
    connect(menuKey, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(fileMenu_); });
}

void EditorWindow::nameForScreenReaders() {
    questionBox_->setAccessibleName(QStringLiteral("Вопрос"));
    // This array counts from 0, while the boxes and marks are indexed by variant number 1 to 4,
    // hence j - 1.
    const char* const letters[] = {"а)", "б)", "в)", "г)"};
    for (int j = 1; j <= 4; ++j) {
        const QString variant = QStringLiteral("Вариант ") + QString::fromUtf8(letters[j - 1]);
        answerBox(j)->setAccessibleName(variant);
        noAnswerMarks_[static_cast<std::size_t>(j)]->setAccessibleName(
            QStringLiteral("Нет ответа: ") + variant);
    }
    rightAnswerLabel_->setBuddy(rightAnswerBox_);
    rightAnswerBox_->setAccessibleName(QStringLiteral("Правильный ответ"));
    hintLabel_->setBuddy(hintBox_);
    hintBox_->setAccessibleName(QStringLiteral("Подсказка"));
    // The captions of these two are bare "<" and ">" signs, which say nothing when read aloud.
    backButton_->setAccessibleName(QStringLiteral("Предыдущий вопрос"));
    nextButton_->setAccessibleName(QStringLiteral("Следующий вопрос"));
    questionList_->setAccessibleName(QStringLiteral("Вопросы"));
    addButton_->setAccessibleName(QStringLiteral("Добавить вопрос"));
    deleteButton_->setAccessibleName(QStringLiteral("Удалить вопрос"));
    toolBar_->setAccessibleName(QStringLiteral("Панель инструментов"));
}

void EditorWindow::createToolBar() {
    // Docked along the top of the client area over its full width.
    toolBar_ = new QToolBar(centralWidget());
    toolBar_->setObjectName(QStringLiteral("Toolbar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(16, 16));
    // key has three uses: it names the icon file, ends the object name and is stored as the
    // action's data, by which runToolbarKey picks the command. "del" gives
    // ":/editor/icons/del.svg" and "Toolbar1_del". A key changed here must be changed there too.
    auto button = [this](const char* key, const QString& caption, const QString& tip) {
        QAction* a = toolBar_->addAction(
            QIcon(QStringLiteral(":/editor/icons/%1.svg").arg(QLatin1String(key))), caption);
        a->setObjectName(QStringLiteral("Toolbar1_") + QLatin1String(key));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(tip);
    };
    button("new", QStringLiteral("Создать"), QStringLiteral("Создать новую базу"));
    button("open", QStringLiteral("Открыть"), QStringLiteral("Открыть существующую базу"));
    toolBar_->addSeparator();
    button("save", QStringLiteral("Сохранить"),
           QStringLiteral("Сохранить текущую базу на жесткий диск"));
    button("del", QStringLiteral("Удалить"), QStringLiteral("Удалить эту базу с жесткого диска"));
    toolBar_->addSeparator();
    button("options", QStringLiteral("Настройка"), QStringLiteral("Отрегулировать параметры базы"));
    button("about", QStringLiteral("О программе"), QStringLiteral("Информация о разработчике"));
    // One connection serves the whole bar; the action's data tells the buttons apart.
    connect(toolBar_, &QToolBar::actionTriggered, this,
            [this](QAction* a) { runToolbarKey(a->data().toString()); });
    // The bar is a plain child of the client area and no layout places it, so its size is set by
    // hand. This comes after the buttons are added, because sizeHint() depends on them.
    toolBar_->setGeometry(0, 0, centralWidget()->width(), toolBar_->sizeHint().height());
}

// Makes a text box owned by parent. QLineEdit stops at 32767 characters by default, which would
// cut longer texts from a file, so that limit is lifted; the hint box gets its own limit
// afterwards.
QLineEdit* EditorWindow::addTextBox(QWidget* parent, const char* name, double left, double top,
                                    double width, double height) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // No limit of its own: a long text from the file is shown whole.
    box->setMaxLength(std::numeric_limits<int>::max());
    // The callback reports a refused edit to the log and to the author. It captures box as a
    // pointer, which is good for as long as the box itself lives.
    ui::keepBaseTextOnly(*box, [this, box](const QString& reason) {
        qCWarning(lcEditor).noquote() << box->objectName() << "refused an edit:" << reason;
        desktop_.message(this, reason, ui::Icon::Warning);
    });
    place(box, left, top, width, height);
    return box;
}

void EditorWindow::createQuestionArea(QWidget* client) {
    // A named control with a caption, placed in twips.
    auto make = []<class Control>(Control* c, const char* name, double left, double top,
                                  double width, double height) {
        c->setObjectName(QString::fromLatin1(name));
        place(c, left, top, width, height);
        return c;
    };
    auto frame = [&](QWidget* parent, const char* name, const QString& caption, double left,
                     double top, double width, double height) {
        return make(new QGroupBox(caption, parent), name, left, top, width, height);
    };
    auto label = [&](QWidget* parent, const char* name, const QString& caption, double left,
                     double top, double width, double height) {
        return make(new QLabel(caption, parent), name, left, top, width, height);
    };
    auto button = [&](QWidget* parent, const char* name, const QString& caption, double left,
                      double top, double width, double height) {
        return make(new QPushButton(caption, parent), name, left, top, width, height);
    };

    // The frames are parents as well as borders: positions of the controls inside are relative to
    // their frame, not to the client area.
    questionArea_ = frame(client, "Frame1", QString(), 120, 720, 9735, 5535);
    questionFrame_ = frame(questionArea_, "Frame2", QStringLiteral("Вопрос"), 240, 240, 9255, 855);
    questionBox_ = addTextBox(questionFrame_, "txtQuestion", 120, 360, 9015, 285);
    variantsHeading_ =
        label(questionArea_, "Label1", QStringLiteral("Варианты ответов:"), 240, 1200, 7815, 375);
    variantsHeading_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Variants 1 and 2 fill the left column and 3 and 4 the right one, so the order on the screen
    // is not the reading order by rows. setTabOrder makes up for this.
    variant1Frame_ = frame(questionArea_, "Frame3", QStringLiteral("а)"), 240, 1560, 3855, 1215);
    variant3Frame_ = frame(questionArea_, "Frame4", QStringLiteral("в)"), 4200, 1560, 3855, 1215);
    variant2Frame_ = frame(questionArea_, "Frame5", QStringLiteral("б)"), 240, 3240, 3855, 1335);
    variant4Frame_ = frame(questionArea_, "Frame6", QStringLiteral("г)"), 4200, 3240, 3855, 1335);
    // The index is the variant's number, 1 to 4, the same as in answers() and noAnswerMarks_.
    answerBoxes_[1] = addTextBox(variant1Frame_, "Text1", 120, 480, 3615, 285);
    answerBoxes_[3] = addTextBox(variant3Frame_, "Text3", 120, 480, 3615, 285);
    answerBoxes_[2] = addTextBox(variant2Frame_, "Text2", 120, 480, 3615, 285);
    answerBoxes_[4] = addTextBox(variant4Frame_, "Text4", 120, 480, 3615, 285);

    // Mark j sits under the frame of variant j; the four share one name and
    // are told apart by their Index, created in index order.
    const double markPlace[5][2] = {{0, 0}, {240, 2880}, {240, 4680}, {4200, 2880}, {4200, 4680}};
    // markPlace has an unused first row so that j can index it directly.
    for (int j = 1; j <= 4; ++j) {
        auto* box = new QCheckBox(QStringLiteral("Нет ответа"), questionArea_);
        box->setObjectName(QStringLiteral("Check1"));
        box->setProperty("Index", j);
        place(box, markPlace[j][0], markPlace[j][1], 1815, 255);
        // clicked is sent for the user's click and not for setChecked. showQuestion can therefore
        // set marks freely, and calls the handler itself where it wants the check.
        connect(box, &QCheckBox::clicked, this, [this, j] { onNoAnswerMarkClicked(j); });
        noAnswerMarks_[static_cast<std::size_t>(j)] = box;
    }

    rightAnswerLabel_ =
        label(questionArea_, "Label2", QStringLiteral("Правильный ответ:"), 240, 5040, 1575, 255);
    rightAnswerBox_ = new QComboBox(questionArea_);
    rightAnswerBox_->setObjectName(QStringLiteral("cmbPravOtv"));
    rightAnswerBox_->setEditable(false);
    // showQuestion finds the entry by its text, and storeQuestion writes that text to the base, so
    // the entries must stay plain decimal numbers.
    rightAnswerBox_->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    place(rightAnswerBox_, 1800, 5040, 1575, 315);
    ui::shrinkToFit(rightAnswerLabel_);

    hintLabel_ = label(questionArea_, "Label3", QStringLiteral("Подсказка"), 3600, 5040, 855, 255);
    ui::shrinkToFit(hintLabel_);
    hintBox_ = addTextBox(questionArea_, "txtHelp", 4560, 5040, 2655, 285);
    // Replaces the open limit that addTextBox gave the box.
    hintBox_->setMaxLength(kHintLength);

    backButton_ = button(questionArea_, "cmdBack", QStringLiteral("&<"), 7320, 5040, 375, 375);
    nextButton_ = button(questionArea_, "cmdNext", QStringLiteral("&>"), 7680, 5040, 375, 375);
    connect(backButton_, &QPushButton::clicked, this, &EditorWindow::onBackClicked);
    connect(nextButton_, &QPushButton::clicked, this, &EditorWindow::onNextClicked);

    questionNumbers_ = new QuestionList(this);
    // A one-column table rather than a list view: with fixed row heights it
    // takes a row added or removed at once, where a list view lays out every
    // row again, which a base of 100,000 questions would feel.
    questionList_ = new QTableView(questionArea_);
    questionList_->setObjectName(QStringLiteral("List1"));
    questionList_->horizontalHeader()->hide();
    questionList_->horizontalHeader()->setStretchLastSection(true);
    questionList_->verticalHeader()->hide();
    // Fixed heights spare the table from measuring rows; the height set next is that of a text
    // line plus 2 pixels.
    questionList_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    questionList_->verticalHeader()->setDefaultSectionSize(questionList_->fontMetrics().height() +
                                                           2);
    questionList_->setShowGrid(false);
    questionList_->setWordWrap(false);
    // Tab then leaves the list for the next control instead of moving from cell to cell.
    questionList_->setTabKeyNavigation(false);
    questionList_->setSelectionMode(QAbstractItemView::SingleSelection);
    questionList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    questionList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    questionList_->setModel(questionNumbers_);
    place(questionList_, 8160, 1680, 1455, 3765);
    // setModel gives the table a new selection model, so the connection must be made after it; one
    // made earlier would be to the wrong object. The signal also comes for changes the program
    // makes, which ListClickGuard filters out.
    connect(questionList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EditorWindow::onQuestionPicked);

    // These buttons belong to the client area, below the question frame, which ends at 720 + 5535
    // = 6255.
    addButton_ = button(client, "cmdNew", QStringLiteral("&Добавить"), 7680, 6360, 1095, 375);
    deleteButton_ = button(client, "cmdDelete", QStringLiteral("&Удалить"), 8760, 6360, 1095, 375);
    connect(addButton_, &QPushButton::clicked, this, &EditorWindow::onAddClicked);
    connect(deleteButton_, &QPushButton::clicked, this, &EditorWindow::onDeleteClicked);
    setTabOrder();
}

void EditorWindow::setTabOrder() {
    // The variants in their letters' order (а, б, в, г), not in the order of
    // their places on the screen, so that an author types four answers with
    // Tab; then the marks in the same order, then the rest.
    QWidget* const order[] = {
        questionBox_,      answerBoxes_[1],   answerBoxes_[2],   answerBoxes_[3],
        answerBoxes_[4],   noAnswerMarks_[1], noAnswerMarks_[2], noAnswerMarks_[3],
        noAnswerMarks_[4], rightAnswerBox_,   hintBox_,          backButton_,
        nextButton_,       questionList_,     addButton_,        deleteButton_};
    // Links neighbours, so 16 controls take 15 links. The class's own setTabOrder hides the one of
    // QWidget, which has to be named in full.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// j is a variant's number, 1 to 4; it is not checked.
QLineEdit* EditorWindow::answerBox(int j) const {
    return answerBoxes_[static_cast<std::size_t>(j)];
}

void EditorWindow::showError(const QString& text, const QString& title) {
    desktop_.message(this, text, ui::Icon::Critical, ui::Buttons::Ok, title);
}

void EditorWindow::setCaptionFromPath() {
    setWindowTitle(m_.BasePath + QString::fromLatin1(kCaptionSuffix));
}

// ---- The load ----

EditorWindow::LoadOutcome EditorWindow::loadBase() {
    layout()->activate(); // the fixed size, before centring
    ui::centreWindow(*this);
    show();
    // The state may still carry flags from the base edited before, so they are put back before
    // this one is read.
    m_.SkipSavePrompt = false;
    m_.IsUntitled = false;
    rightAnswerBox_->setCurrentIndex(0);
    // A placeholder of one question until fillFromBase sets the real numbers; after a failed read
    // it stays.
    m_.QuestionCount = 1;
    m_.CurrentQuestion = 1;
    m_.ListClickGuard = false;

    // Pending window events run while a long file is read, but no input:
    // nothing may act on the model before the load has finished. Asking the
    // event loop at every marker line would cost more than the read itself,
    // so it is asked a few times a second.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int markers = 0;
    bse::ReadOptions options;
    // The lambda refers to locals of this method, which is sound because options is used only by
    // the read below.
    options.onMarkerLine = [&sinceEvents, &markers] {
        // The count is tested first, so the clock is not read on the other 63 of 64 lines.
        if (++markers % kMarkersPerClockLook != 0 || sinceEvents.elapsed() < kEventsEveryMs)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents.restart();
    };
    // Events handled during the read can include a request to close the window, which closeEvent
    // refuses while this is set. It must be lowered before the failure branches below, which close
    // the window themselves.
    loading_ = true;
    bse::Result<bse::Base> read = bse::readBaseFile(ui::toFsPath(m_.BasePath), options);
    loading_ = false;

    if (!read) {
        qCWarning(lcEditor).noquote() << "cannot load the base:" << ui::logText(read.error());
        const QString text = QString::fromUtf8(bse::message(read.error().failure));
        switch (read.error().failure) {
        // With chooserOnFailure set these failures join the common path below, which goes back to
        // the chooser. Without it the program shows the message and ends.
        case bse::Failure::EmptyFile:
        case bse::Failure::NoQuestions:
            if (chooserOnFailure)
                break;
            showError(text);
            desktop_.quit();
            return LoadOutcome::Ended;
        // A wrong header leads to the chooser whatever chooserOnFailure says, and the signal
        // carries true here, unlike in the common path.
        case bse::Failure::WrongHeader: {
            showError(text);
            // Raised before close(), since there is no loaded base to ask about saving.
            m_.SkipSavePrompt = true;
            close();
            emit chooserWanted(true);
            return LoadOutcome::ChooserShown;
        }
        default:
            break;
        }
        showError(text);
        m_.SkipSavePrompt = true;
        // The remaining failures: back to the chooser if the caller asked for that, else the
        // program ends.
        if (chooserOnFailure) {
            close();
            emit chooserWanted(false);
            return LoadOutcome::ChooserShown;
        }
        close();
        desktop_.quit();
        return LoadOutcome::Ended;
    }

    // This may put another reading in place of *read, so it has to come before the model is
    // filled.
    offerUtf8Reading(*read);
    fillFromBase(m_, *read);
    // Resetting the list can change its current row. Without the guard onQuestionPicked would then
    // store the old contents of the controls into the newly loaded base.
    editList([this] { questionNumbers_->reset(m_.QuestionCount); });
    showQuestion();
    setCaptionFromPath();
    return LoadOutcome::Loaded;
}

namespace {

// The characters a Windows-1251 base cannot hold, each with its code point:
// "«日» (U+65E5)", the first few of them.
QString unheldList(const std::vector<char32_t>& unheld) {
    constexpr std::size_t kShown = 20;
    QStringList named;
    // Names up to 20 characters and counts the rest: 25 give 20 names and "и ещё 5".
    for (std::size_t k = 0; k < std::min(unheld.size(), kShown); ++k) {
        const char32_t c = unheld[k];
        // The code is padded to four digits, as is usual for code points: E9 becomes U+00E9.
        named << QStringLiteral("«%1» (U+%2)")
                     .arg(QString::fromUcs4(&c, 1), QString::number(static_cast<uint>(c), 16)
                                                        .toUpper()
                                                        .rightJustified(4, QLatin1Char('0')));
    }
    if (unheld.size() > kShown)
        named << QStringLiteral("и ещё %1").arg(unheld.size() - kShown);
    return named.join(QStringLiteral(", "));
}

} // namespace

void EditorWindow::offerUtf8Reading(bse::Base& base) {
    // Most of the work is skipped for a base whose bytes do not look like Cyrillic in UTF-8; it
    // stays as read.
    if (!bse::readsAsUtf8Cyrillic(base.all))
        return;
    qCWarning(lcEditor).noquote() << "the base reads as UTF-8, not Windows-1251:" << m_.BasePath;
    const QString question =
        QStringLiteral("Файл записан в кодировке UTF-8, а не Windows-1251: русские буквы в нём "
                       "выглядят как «Р’РѕРїСЂРѕСЃ».\nПрочитать его как UTF-8? При сохранении "
                       "он будет записан в Windows-1251.");
    // Any answer but Yes keeps the Windows-1251 reading. The file on disk is not touched here in
    // either case.
    if (desktop_.message(this, question, ui::Icon::Information, ui::Buttons::YesNo) !=
        ui::Answer::Yes)
        return;
    std::vector<char32_t> unheld;
    bse::Result<bse::Base> converted = rereadAsUtf8(base, unheld);
    if (!converted) {
        // Not expected: the keys are ASCII either way. The bytes stay as read.
        qCWarning(lcEditor).noquote()
            << "cannot read the base as UTF-8:" << ui::logText(converted.error());
        return;
    }
    // The caller's base is replaced as a whole, so the texts and the bytes they view change
    // together.
    base = std::move(*converted);
    // The author is warned only when characters were lost, because the "?" put in their place
    // would go into the file with the next save.
    if (unheld.empty())
        return;
    const QString lost = unheldList(unheld);
    qCWarning(lcEditor).noquote() << "characters Windows-1251 cannot hold became \"?\":" << lost;
    desktop_.message(this,
                     QStringLiteral("В кодировке Windows-1251 нет этих знаков, они заменены на "
                                    "«?»: %1.")
                         .arg(lost),
                     ui::Icon::Warning);
}

// ---- One question between the controls and the model ----

void EditorWindow::showQuestion() {
    // Marks left from the question shown before must go first. onNoAnswerMarkClicked counts the
    // marks, and leftovers could make it refuse one that is allowed.
    for (int j = 1; j <= 4; ++j)
        noAnswerMarks_[static_cast<std::size_t>(j)]->setChecked(false);
    // Both buttons are enabled first and switched off at the end where there is nowhere to go;
    // with a single question both end up off.
    nextButton_->setEnabled(true);
    backButton_->setEnabled(true);
    const std::size_t i = slot(m_.CurrentQuestion);
    questionBox_->setText(ui::fromCp1251(m_.Questions[i]));
    // Turns stored "none" texts into marks. If all four variants are "none", the first three are
    // marked, the fourth draws the error message and is unmarked again, and it is left as an
    // available variant with no text.
    for (int j = 1; j <= 4; ++j) {
        TextColumn& answer = answers(m_, j);
        // Compares exactly, so "None" in another letter case is shown as ordinary text and not as
        // a mark.
        if (answer[i] == bse::kNoAnswer) {
            // The same handling as the author's click, so the last free
            // variant cannot be switched off here either.
            noAnswerMarks_[static_cast<std::size_t>(j)]->setChecked(true);
            onNoAnswerMarkClicked(j);
            // The column is emptied so that the box below shows nothing instead of "none". Until
            // storeQuestion writes it back, the model lacks the "none" of the shown question, so
            // storeQuestion must run before the model is checked or saved.
            answer.set(i, {});
        }
    }
    for (int j = 1; j <= 4; ++j)
        answerBox(j)->setText(ui::fromCp1251(answers(m_, j)[i]));
    // A stored number outside 1 to 4 selects no entry; storeQuestion then
    // keeps it as it is.
    rightAnswerBox_->setCurrentIndex(rightAnswerBox_->findText(ui::fromCp1251(m_.RightAnswer[i])));
    const QString hint = ui::fromCp1251(m_.Hints[i]);
    // A longer hint from the file is shown whole rather than cut on the way.
    hintBox_->setMaxLength(std::max<int>(kHintLength, static_cast<int>(hint.size())));
    // Comes after the limit is raised, since setText cuts the text to the limit in force.
    hintBox_->setText(hint);
    if (m_.CurrentQuestion == m_.QuestionCount)
        nextButton_->setEnabled(false);
    if (m_.CurrentQuestion <= 1)
        backButton_->setEnabled(false);
    // Moves the list along with the question; selectListEntry keeps this from being taken as the
    // author's pick.
    selectListEntry(m_.CurrentQuestion);
}

void EditorWindow::storeQuestion() {
    // A marked variant is stored as "none" by writing that word into its box, replacing what was
    // typed there. The boxes then no longer show what the author should see, so callers go on to
    // showQuestion.
    for (int j = 1; j <= 4; ++j)
        if (noAnswerMarks_[static_cast<std::size_t>(j)]->isChecked())
            answerBox(j)->setText(QString::fromLatin1(
                bse::kNoAnswer.data(), static_cast<qsizetype>(bse::kNoAnswer.size())));
    // The controls belong to CurrentQuestion, so this method must run before that number changes
    // or questions are inserted or removed; otherwise the texts land in another question.
    const std::size_t i = slot(m_.CurrentQuestion);
    m_.Questions.set(i, ui::toCp1251(questionBox_->text()));
    for (int j = 1; j <= 4; ++j)
        answers(m_, j).set(i, ui::toCp1251(answerBox(j)->text()));
    m_.Hints.set(i, ui::toCp1251(hintBox_->text()));
    // No entry is selected when the stored number is outside 1 to 4; it is then left as it stands.
    if (rightAnswerBox_->currentIndex() >= 0)
        m_.RightAnswer.set(i, ui::toCp1251(rightAnswerBox_->currentText()));
}

// The program's own selection: the guard keeps onQuestionPicked from acting on
// it, and is lowered afterwards in case the list reported no change.
void EditorWindow::selectListEntry(int number) {
    m_.ListClickGuard = true;
    // Row 0 holds question 1.
    const QModelIndex index = questionNumbers_->index(number - 1);
    // The signal of this change arrives before the call returns, while the guard is still up.
    questionList_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    questionList_->scrollTo(index);
    m_.ListClickGuard = false;
}

// Runs a change to the list's rows with the guard raised. Adding or removing rows can move the
// current row, and onQuestionPicked would otherwise store and switch questions in the middle of
// the change.
void EditorWindow::editList(const std::function<void()>& change) {
    m_.ListClickGuard = true;
    change();
    m_.ListClickGuard = false;
}

// ---- Browsing, the marks, add and delete ----

void EditorWindow::onBackClicked() {
    if (desktop_.ending() || m_.CurrentQuestion <= 1)
        return;
    // The edits are saved under the old number before it changes.
    storeQuestion();
    --m_.CurrentQuestion;
    showQuestion();
}

void EditorWindow::onNextClicked() {
    if (desktop_.ending() || m_.CurrentQuestion >= m_.QuestionCount)
        return;
    storeQuestion();
    ++m_.CurrentQuestion;
    showQuestion();
}

void EditorWindow::onQuestionPicked() {
    // The change was made by selectListEntry or editList and not by the author, so nothing is
    // stored or shown.
    if (m_.ListClickGuard) {
        m_.ListClickGuard = false;
        return;
    }
    const QModelIndex current = questionList_->currentIndex();
    if (desktop_.ending() || !current.isValid())
        return;
    // CurrentQuestion still names the question in the controls here; the picked row takes over
    // only after it is stored.
    storeQuestion();
    m_.CurrentQuestion = current.row() + 1;
    showQuestion();
}

void EditorWindow::onNoAnswerMarkClicked(int index) {
    // Runs after the mark has changed, so it looks at the new state: one unmarked variant is
    // enough to accept it. With 1, 2 and 3 marked, marking 4 brings the message and 4 is unmarked
    // again.
    for (int j = 1; j <= 4; ++j)
        if (!noAnswerMarks_[static_cast<std::size_t>(j)]->isChecked())
            return;
    showError(QStringLiteral("Хотябы один из ответов должен быть доступен"));
    noAnswerMarks_[static_cast<std::size_t>(index)]->setChecked(false);
}

void EditorWindow::onAddClicked() {
    if (desktop_.ending())
        return;
    // With 5 questions and number 2 shown, the count becomes 6, the blank question becomes number
    // 3 and the old 3 moves to 4.
    ++m_.QuestionCount;
    // The list gains an entry at its end wherever the question goes in, because rows stand for
    // numbers and not for particular questions.
    editList([this] { questionNumbers_->appendEntry(); });
    // Must come before the insertion and the new number, while the controls still match
    // CurrentQuestion.
    storeQuestion();
    ++m_.CurrentQuestion;
    insertBlankQuestion(m_, m_.CurrentQuestion);
    showQuestion();
    questionBox_->setFocus(); // the new question's text comes first
}

void EditorWindow::onDeleteClicked() {
    if (desktop_.ending())
        return;
    ui::BusyPointer busy;
    // The rest of the editor relies on there being a question to show, so the last one stays.
    if (m_.QuestionCount == 1) {
        showError(QStringLiteral("Нельзя удалить последний вопрос!"));
        return;
    }
    // What the author sees is what an undo brings back.
    storeQuestion();
    // Only the columns shrink here; the count, the shown number and the list are brought into line
    // below.
    deleted_.push_back(takeQuestion(m_, m_.CurrentQuestion));
    undoDeleteAction_->setEnabled(true);
    --m_.QuestionCount;
    // The question that followed moves into the freed number and is shown next. After the last one
    // is deleted, such as 5 of 5, there is none, so number 4 is shown.
    if (m_.CurrentQuestion > m_.QuestionCount)
        --m_.CurrentQuestion;
    editList([this] { questionNumbers_->removeLastEntry(); });
    showQuestion();
}

void EditorWindow::undoDeleteCommand() {
    if (desktop_.ending() || deleted_.empty())
        return;
    // The shown question is stored at its present place first, since putting one back before it
    // would shift its number.
    storeQuestion();
    // The latest deletion comes back first, so the numbers fit again: after deleting question 2
    // twice, the old 3 returns as 2, and then the old 2 in front of it.
    const int at = putBackQuestion(m_, deleted_.back());
    deleted_.pop_back();
    undoDeleteAction_->setEnabled(!deleted_.empty());
    // Raised only now, because putBackQuestion limits the place by the count without the returned
    // question.
    ++m_.QuestionCount;
    editList([this] { questionNumbers_->appendEntry(); });
    m_.CurrentQuestion = at;
    showQuestion();
}

void EditorWindow::forgetDeletions() {
    // The list and the menu entry go together: the entry is enabled only while there is something
    // to bring back.
    deleted_.clear();
    undoDeleteAction_->setEnabled(false);
}

// ---- Saving ----

namespace {

QString unanswerableLine(const Unanswerable& u) {
    // The number shown is the stored one, even if no variant has it: question 3 with the answer 7
    // gives "Вопрос 3: правильный ответ 7 не номер варианта (1-4)".
    QString head =
        QStringLiteral("Вопрос %1: правильный ответ %2 ").arg(u.question).arg(u.rightAnswer);
    switch (u.why) {
    case Unanswerable::Why::NoSuchVariant:
        return head + QStringLiteral("не номер варианта (1-4)");
    case Unanswerable::Why::SwitchedOff:
        return head + QStringLiteral("отмечен \"Нет ответа\"");
    case Unanswerable::Why::Empty:
        return head + QStringLiteral("- пустой вариант");
    }
    return head;
}

} // namespace

// A base whose question cannot be answered right would score every learner
// wrong there; the author may still keep it (a base in the making).
bool EditorWindow::mayWriteUnanswerable() {
    // Reads the model and not the controls, so saveBase stores the shown question first.
    const std::vector<Unanswerable> found = unanswerableQuestions(m_);
    if (found.empty())
        return true;
    constexpr std::size_t kShown = 10;
    QStringList lines{QStringLiteral("На эти вопросы нельзя ответить правильно:")};
    for (std::size_t k = 0; k < found.size() && k < kShown; ++k)
        lines << unanswerableLine(found[k]);
    // With 13 such questions the first 10 are listed, followed by "... и ещё 3".
    if (found.size() > kShown)
        lines << QStringLiteral("... и ещё %1").arg(found.size() - kShown);
    lines << QStringLiteral("Сохранить всё равно?");
    qCWarning(lcEditor).noquote() << found.size() << "unanswerable questions in" << m_.BasePath;
    return desktop_.message(this, lines.join(QLatin1Char('\r')), ui::Icon::Warning,
                            ui::Buttons::YesNo) == ui::Answer::Yes;
}

bool EditorWindow::saveBase() {
    // Besides the latest edits this puts "none" back for marked variants, which showQuestion had
    // emptied in the model; without it they would be saved as blank.
    storeQuestion();
    if (!mayWriteUnanswerable()) {
        // On each way out the question is shown again, because storeQuestion has written "none"
        // into the boxes of marked variants.
        showQuestion();
        return false;
    }
    const bse::Result<void> saved = bse::saveBase(ui::toFsPath(m_.BasePath), toBaseData(m_));
    if (!saved) {
        qCWarning(lcEditor).noquote() << "cannot save the base:" << ui::logText(saved.error());
        showError(QStringLiteral("Не удаётся сохранить файл %1\n%2")
                      .arg(m_.BasePath, QString::fromLocal8Bit(saved.error().detail.c_str())));
        showQuestion();
        return false;
    }
    qCDebug(lcEditor).noquote() << "saved" << m_.BasePath;
    // After Save As the path is a new one, so the title is set again once the file has been
    // written.
    setCaptionFromPath();
    showQuestion();
    return true;
}

EditorWindow::SaveOutcome EditorWindow::save() {
    // A base without a file needs a name first; saveAs comes back to this method once it has one.
    if (m_.IsUntitled)
        return saveAs();
    return saveBase() ? SaveOutcome::Saved : SaveOutcome::NotWritten;
}

// The dialog has asked about replacing the name as chosen; its lower-cased
// form can name another, existing file, which is replaced only on Yes.
bool EditorWindow::mayReplaceLowerCased(const QString& chosen, const QString& path) {
    const QFileInfo target(path);
    // If lowering changed nothing, the dialog has already asked about this very name. The link
    // test covers a link whose target is gone, for which exists() is false.
    if (path == chosen || !(target.exists() || target.isSymLink()))
        return true;
    // On a file system that ignores case, "Test.bse" and "test.bse" lead to one file. Equal
    // canonical paths show this, and a second question is spared.
    const QFileInfo asChosen(chosen);
    if (asChosen.exists() && asChosen.canonicalFilePath() == target.canonicalFilePath())
        return true; // one file under both names: the dialog has asked
    return desktop_.message(this,
                            QStringLiteral("Файл ") + path + QStringLiteral(" уже существует.") +
                                QLatin1Char('\r') + QStringLiteral("Заменить его?"),
                            ui::Icon::Information, ui::Buttons::YesNo) == ui::Answer::Yes;
}

EditorWindow::SaveOutcome EditorWindow::saveAs() {
    const std::optional<QString> chosen = desktop_.saveFileName(
        this, m_.BasePath, qtFileFilter(QStringLiteral("Файлы баз (*.bse) | *.bse")));
    if (!chosen || chosen->isEmpty())
        return SaveOutcome::Cancelled;
    const QString path = lowerCaseFileName(*chosen);
    // Tested on the lowered name, so "TEST.BSE" is accepted.
    if (!path.endsWith(QStringLiteral(".bse"))) {
        qCWarning(lcEditor).noquote() << "Save As refused a name without .bse:" << path;
        showError(QStringLiteral("Пожалуйста выберите файл с расширением *.bse"),
                  QStringLiteral("Varnekon Test"));
        return SaveOutcome::NotWritten;
    }
    if (!mayReplaceLowerCased(*chosen, path))
        return SaveOutcome::NotWritten;
    // A failed write leaves the base where it was: the caption, Save and the
    // save prompt keep naming the file that still holds it.
    const QString oldPath = m_.BasePath;
    const bool oldUntitled = m_.IsUntitled;
    // Must be lowered before save(), which would otherwise call saveAs again and ask for a name
    // without end.
    m_.IsUntitled = false;
    // saveBase writes to the path in the model, so the new one is put in before the write and
    // taken back below if it fails.
    m_.BasePath = path;
    const SaveOutcome outcome = save();
    if (outcome == SaveOutcome::Saved)
        return outcome;
    m_.BasePath = oldPath;
    m_.IsUntitled = oldUntitled;
    return outcome;
}

// ---- Menus and toolbar ----

void EditorWindow::saveCommand() {
    if (!desktop_.ending())
        save();
}

void EditorWindow::saveAsCommand() {
    if (!desktop_.ending())
        saveAs();
}

// New, Open, Delete, Options and Exit are the file-management commands
// (fileCommands.cpp).

void EditorWindow::aboutCommand() {
    if (desktop_.ending())
        return;
    ui::AboutBox about(ui::AboutBox::Variant::Editor, programDir, windowIcon(), this);
    // The box is a local object, so it exists only until this method returns; it is run to its end
    // here.
    about.setWindowModality(Qt::ApplicationModal);
    desktop_.runModal(about);
}

// Leads to the same commands as the menus, so their own checks hold for the toolbar too. An
// unknown key does nothing.
void EditorWindow::runToolbarKey(const QString& key) {
    if (key == QLatin1String("new"))
        newCommand();
    else if (key == QLatin1String("open"))
        openCommand();
    else if (key == QLatin1String("save"))
        saveCommand();
    else if (key == QLatin1String("del"))
        deleteCommand();
    else if (key == QLatin1String("options"))
        optionsCommand();
    else if (key == QLatin1String("about"))
        aboutCommand();
}

// ---- Closing ----

void EditorWindow::closeEvent(QCloseEvent* event) {
    // The base is not whole while it is being read.
    if (loading_) {
        event->ignore();
        return;
    }
    // A result of false keeps the window open with its base. close() also comes through here when
    // loadBase gives up, which is why it raises SkipSavePrompt beforehand.
    if (!closeBase()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace editor
