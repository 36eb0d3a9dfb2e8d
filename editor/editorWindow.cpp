// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorWindow.h"

#include "aboutBox.h"
#include "baseModel.h"
#include "busy.h"
#include "editorLog.h"
#include "keptText.h"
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
    Q_INIT_RESOURCE(editor);
}

namespace editor {

namespace {

constexpr int kHintLength = 1000;
constexpr qint64 kEventsEveryMs = 50;
constexpr int kMarkersPerClockLook = 64;

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::twipsRect(left, top, width, height));
}

std::size_t slot(int question) {
    return static_cast<std::size_t>(question - 1);
}

} // namespace

QString qtFileFilter(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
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
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    return path.left(cut) + path.mid(cut).toLower();
}

EditorWindow::EditorWindow(EditorState& state, ui::Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), m_(state), desktop_(desktop) {
    initEditorResources();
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
    setCentralWidget(client);

    createMenus();
    createToolBar();
    createQuestionArea(client);
    nameForScreenReaders();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::createMenus() {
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
    mnuFile = file->menuAction();
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    item(file, mnuFileNew, "mnuFileNew", QStringLiteral("&Создать"),
         QKeySequence(Qt::CTRL | Qt::Key_N), &EditorWindow::mnuFileNew_Click);
    item(file, mnuFileOpen, "mnuFileOpen", QStringLiteral("&Открыть"),
         QKeySequence(Qt::CTRL | Qt::Key_O), &EditorWindow::mnuFileOpen_Click);
    separator(file, mnuFileSep3, "mnuFileSep3");
    item(file, mnuFileSave, "mnuFileSave", QStringLiteral("Со&хранить"),
         QKeySequence(Qt::CTRL | Qt::Key_S), &EditorWindow::mnuFileSave_Click);
    item(file, mnuFileSaveAs, "mnuFileSaveAs", QStringLiteral("Сохранить &как..."), QKeySequence(),
         &EditorWindow::mnuFileSaveAs_Click);
    item(file, mnuFileDelete, "mnuFileDelete", QStringLiteral("&Удалить"),
         QKeySequence(Qt::CTRL | Qt::Key_D), &EditorWindow::mnuFileDelete_Click);
    separator(file, mnuFileSep1, "mnuFileSep1");
    item(file, mnuFileOptions, "mnuFileOptions", QStringLiteral("&Настройка теста"),
         QKeySequence(Qt::Key_F5), &EditorWindow::mnuFileOptions_Click);
    separator(file, mnuFileSep2, "mnuFileSep2");
    item(file, mnuFileExit, "mnuFileExit", QStringLiteral("&Выход"), QKeySequence(Qt::Key_F12),
         &EditorWindow::mnuFileExit_Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp = help->menuAction();
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    item(help, mnuHelpAbout, "mnuHelpAbout", QStringLiteral("&О программе"),
         QKeySequence(Qt::CTRL | Qt::Key_H), &EditorWindow::mnuHelpAbout_Click);

    // F10 opens the menu, as on other desktops' windows.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("menuKey"));
    connect(menuKey, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(mnuFile); });
}

void EditorWindow::nameForScreenReaders() {
    txtQuestion->setAccessibleName(QStringLiteral("Вопрос"));
    const char* const letters[] = {"а)", "б)", "в)", "г)"};
    for (int j = 1; j <= 4; ++j) {
        const QString variant = QStringLiteral("Вариант ") + QString::fromUtf8(letters[j - 1]);
        answerBox(j)->setAccessibleName(variant);
        Check1[static_cast<std::size_t>(j)]->setAccessibleName(QStringLiteral("Нет ответа: ") +
                                                               variant);
    }
    Label2->setBuddy(cmbPravOtv);
    cmbPravOtv->setAccessibleName(QStringLiteral("Правильный ответ"));
    Label3->setBuddy(txtHelp);
    txtHelp->setAccessibleName(QStringLiteral("Подсказка"));
    cmdBack->setAccessibleName(QStringLiteral("Предыдущий вопрос"));
    cmdNext->setAccessibleName(QStringLiteral("Следующий вопрос"));
    List1->setAccessibleName(QStringLiteral("Вопросы"));
    cmdNew->setAccessibleName(QStringLiteral("Добавить вопрос"));
    cmdDelete->setAccessibleName(QStringLiteral("Удалить вопрос"));
    Toolbar1->setAccessibleName(QStringLiteral("Панель инструментов"));
}

void EditorWindow::createToolBar() {
    // Docked along the top of the client area over its full width.
    Toolbar1 = new QToolBar(centralWidget());
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(QSize(16, 16));
    auto button = [this](const char* key, const QString& caption, const QString& tip) {
        QAction* a = Toolbar1->addAction(
            QIcon(QStringLiteral(":/editor/icons/%1.svg").arg(QLatin1String(key))), caption);
        a->setObjectName(QStringLiteral("Toolbar1_") + QLatin1String(key));
        a->setData(QString::fromLatin1(key));
        a->setToolTip(tip);
    };
    button("new", QStringLiteral("Создать"), QStringLiteral("Создать новую базу"));
    button("open", QStringLiteral("Открыть"), QStringLiteral("Открыть существующую базу"));
    Toolbar1->addSeparator();
    button("save", QStringLiteral("Сохранить"),
           QStringLiteral("Сохранить текущую базу на жесткий диск"));
    button("del", QStringLiteral("Удалить"), QStringLiteral("Удалить эту базу с жесткого диска"));
    Toolbar1->addSeparator();
    button("options", QStringLiteral("Настройка"), QStringLiteral("Отрегулировать параметры базы"));
    button("about", QStringLiteral("О программе"), QStringLiteral("Информация о разработчике"));
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* a) { Toolbar1_ButtonClick(a->data().toString()); });
    Toolbar1->setGeometry(0, 0, centralWidget()->width(), Toolbar1->sizeHint().height());
}

QLineEdit* EditorWindow::addTextBox(QWidget* parent, const char* name, double left, double top,
                                    double width, double height) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // No limit of its own: a long text from the file is shown whole.
    box->setMaxLength(std::numeric_limits<int>::max());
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

    Frame1 = frame(client, "Frame1", QString(), 120, 720, 9735, 5535);
    Frame2 = frame(Frame1, "Frame2", QStringLiteral("Вопрос"), 240, 240, 9255, 855);
    txtQuestion = addTextBox(Frame2, "txtQuestion", 120, 360, 9015, 285);
    Label1 = label(Frame1, "Label1", QStringLiteral("Варианты ответов:"), 240, 1200, 7815, 375);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Frame3 = frame(Frame1, "Frame3", QStringLiteral("а)"), 240, 1560, 3855, 1215);
    Frame4 = frame(Frame1, "Frame4", QStringLiteral("в)"), 4200, 1560, 3855, 1215);
    Frame5 = frame(Frame1, "Frame5", QStringLiteral("б)"), 240, 3240, 3855, 1335);
    Frame6 = frame(Frame1, "Frame6", QStringLiteral("г)"), 4200, 3240, 3855, 1335);
    Text1 = addTextBox(Frame3, "Text1", 120, 480, 3615, 285);
    Text3 = addTextBox(Frame4, "Text3", 120, 480, 3615, 285);
    Text2 = addTextBox(Frame5, "Text2", 120, 480, 3615, 285);
    Text4 = addTextBox(Frame6, "Text4", 120, 480, 3615, 285);

    // Mark j sits under the frame of variant j; the four share one name and
    // are told apart by their Index, created in index order.
    const double markPlace[5][2] = {{0, 0}, {240, 2880}, {240, 4680}, {4200, 2880}, {4200, 4680}};
    for (int j = 1; j <= 4; ++j) {
        auto* box = new QCheckBox(QStringLiteral("Нет ответа"), Frame1);
        box->setObjectName(QStringLiteral("Check1"));
        box->setProperty("Index", j);
        place(box, markPlace[j][0], markPlace[j][1], 1815, 255);
        connect(box, &QCheckBox::clicked, this, [this, j] { Check1_Click(j); });
        Check1[static_cast<std::size_t>(j)] = box;
    }

    Label2 = label(Frame1, "Label2", QStringLiteral("Правильный ответ:"), 240, 5040, 1575, 255);
    cmbPravOtv = new QComboBox(Frame1);
    cmbPravOtv->setObjectName(QStringLiteral("cmbPravOtv"));
    cmbPravOtv->setEditable(false);
    cmbPravOtv->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    place(cmbPravOtv, 1800, 5040, 1575, 315);
    ui::shrinkToFit(Label2);

    Label3 = label(Frame1, "Label3", QStringLiteral("Подсказка"), 3600, 5040, 855, 255);
    ui::shrinkToFit(Label3);
    txtHelp = addTextBox(Frame1, "txtHelp", 4560, 5040, 2655, 285);
    txtHelp->setMaxLength(kHintLength);

    cmdBack = button(Frame1, "cmdBack", QStringLiteral("<"), 7320, 5040, 375, 375);
    cmdNext = button(Frame1, "cmdNext", QStringLiteral(">"), 7680, 5040, 375, 375);
    connect(cmdBack, &QPushButton::clicked, this, &EditorWindow::cmdBack_Click);
    connect(cmdNext, &QPushButton::clicked, this, &EditorWindow::cmdNext_Click);

    listModel_ = new QuestionList(this);
    // A one-column table rather than a list view: with fixed row heights it
    // takes a row added or removed at once, where a list view lays out every
    // row again, which a base of 100,000 questions would feel.
    List1 = new QTableView(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->horizontalHeader()->hide();
    List1->horizontalHeader()->setStretchLastSection(true);
    List1->verticalHeader()->hide();
    List1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    List1->verticalHeader()->setDefaultSectionSize(List1->fontMetrics().height() + 2);
    List1->setShowGrid(false);
    List1->setWordWrap(false);
    List1->setTabKeyNavigation(false);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setModel(listModel_);
    place(List1, 8160, 1680, 1455, 3765);
    connect(List1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EditorWindow::List1_Click);

    cmdNew = button(client, "cmdNew", QStringLiteral("Добавить"), 7680, 6360, 1095, 375);
    cmdDelete = button(client, "cmdDelete", QStringLiteral("Удалить"), 8760, 6360, 1095, 375);
    connect(cmdNew, &QPushButton::clicked, this, &EditorWindow::cmdNew_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &EditorWindow::cmdDelete_Click);
    setTabOrder();
}

void EditorWindow::setTabOrder() {
    // The variants in their letters' order (а, б, в, г), not in the order of
    // their places on the screen, so that an author types four answers with
    // Tab; then the marks in the same order, then the rest.
    QWidget* const order[] = {txtQuestion, Text1,     Text2,     Text3,      Text4,   Check1[1],
                              Check1[2],   Check1[3], Check1[4], cmbPravOtv, txtHelp, cmdBack,
                              cmdNext,     List1,     cmdNew,    cmdDelete};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QLineEdit* EditorWindow::answerBox(int j) const {
    switch (j) {
    case 1:
        return Text1;
    case 2:
        return Text2;
    case 3:
        return Text3;
    default:
        return Text4;
    }
}

void EditorWindow::showError(const QString& text, const QString& title) {
    desktop_.message(this, text, ui::Icon::Critical, ui::Buttons::Ok, title);
}

void EditorWindow::setCaptionFromPath() {
    setWindowTitle(m_.BasePath + QString::fromLatin1(kCaptionSuffix));
}

// ---- The load ----

EditorWindow::LoadOutcome EditorWindow::Form_Load() {
    layout()->activate(); // the fixed size, before centring
    ui::centreWindow(*this);
    show();
    m_.SkipSavePrompt = false;
    m_.IsUntitled = false;
    cmbPravOtv->setCurrentIndex(0);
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
    options.onMarkerLine = [&sinceEvents, &markers] {
        if (++markers % kMarkersPerClockLook != 0 || sinceEvents.elapsed() < kEventsEveryMs)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents.restart();
    };
    loading_ = true;
    const bse::Result<bse::Base> read = bse::readBaseFile(ui::toFsPath(m_.BasePath), options);
    loading_ = false;

    if (!read) {
        qCWarning(lcEditor).noquote() << "cannot load the base:" << ui::logText(read.error());
        const QString text = QString::fromUtf8(bse::message(read.error().failure));
        switch (read.error().failure) {
        case bse::Failure::EmptyFile:
        case bse::Failure::NoQuestions:
            if (chooserOnFailure)
                break;
            showError(text);
            desktop_.quit();
            return LoadOutcome::Ended;
        case bse::Failure::WrongHeader: {
            showError(text);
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
        if (chooserOnFailure) {
            close();
            emit chooserWanted(false);
            return LoadOutcome::ChooserShown;
        }
        close();
        desktop_.quit();
        return LoadOutcome::Ended;
    }

    fillFromBase(m_, *read);
    editList([this] { listModel_->reset(m_.QuestionCount); });
    Load_question();
    setCaptionFromPath();
    return LoadOutcome::Loaded;
}

// ---- One question between the controls and the model ----

void EditorWindow::Load_question() {
    for (int j = 1; j <= 4; ++j)
        Check1[static_cast<std::size_t>(j)]->setChecked(false);
    cmdNext->setEnabled(true);
    cmdBack->setEnabled(true);
    const std::size_t i = slot(m_.CurrentQuestion);
    txtQuestion->setText(ui::fromCp1251(m_.Questions[i]));
    for (int j = 1; j <= 4; ++j) {
        TextColumn& answer = answers(m_, j);
        if (answer[i] == bse::kNoAnswer) {
            // The same handling as the author's click, so the last free
            // variant cannot be switched off here either.
            Check1[static_cast<std::size_t>(j)]->setChecked(true);
            Check1_Click(j);
            answer.set(i, {});
        }
    }
    for (int j = 1; j <= 4; ++j)
        answerBox(j)->setText(ui::fromCp1251(answers(m_, j)[i]));
    // A stored number outside 1 to 4 selects no entry; Save_question then
    // keeps it as it is.
    cmbPravOtv->setCurrentIndex(cmbPravOtv->findText(ui::fromCp1251(m_.RightAnswer[i])));
    const QString hint = ui::fromCp1251(m_.Hints[i]);
    // A longer hint from the file is shown whole rather than cut on the way.
    txtHelp->setMaxLength(std::max<int>(kHintLength, static_cast<int>(hint.size())));
    txtHelp->setText(hint);
    if (m_.CurrentQuestion == m_.QuestionCount)
        cmdNext->setEnabled(false);
    if (m_.CurrentQuestion <= 1)
        cmdBack->setEnabled(false);
    selectListEntry(m_.CurrentQuestion);
}

void EditorWindow::Save_question() {
    for (int j = 1; j <= 4; ++j)
        if (Check1[static_cast<std::size_t>(j)]->isChecked())
            answerBox(j)->setText(QString::fromLatin1(
                bse::kNoAnswer.data(), static_cast<qsizetype>(bse::kNoAnswer.size())));
    const std::size_t i = slot(m_.CurrentQuestion);
    m_.Questions.set(i, ui::toCp1251(txtQuestion->text()));
    for (int j = 1; j <= 4; ++j)
        answers(m_, j).set(i, ui::toCp1251(answerBox(j)->text()));
    m_.Hints.set(i, ui::toCp1251(txtHelp->text()));
    if (cmbPravOtv->currentIndex() >= 0)
        m_.RightAnswer.set(i, ui::toCp1251(cmbPravOtv->currentText()));
}

// The program's own selection: the guard keeps List1_Click from acting on
// it, and is lowered afterwards in case the list reported no change.
void EditorWindow::selectListEntry(int number) {
    m_.ListClickGuard = true;
    const QModelIndex index = listModel_->index(number - 1);
    List1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    List1->scrollTo(index);
    m_.ListClickGuard = false;
}

void EditorWindow::editList(const std::function<void()>& change) {
    m_.ListClickGuard = true;
    change();
    m_.ListClickGuard = false;
}

// ---- Browsing, the marks, add and delete ----

void EditorWindow::cmdBack_Click() {
    if (desktop_.ending() || m_.CurrentQuestion <= 1)
        return;
    Save_question();
    --m_.CurrentQuestion;
    Load_question();
}

void EditorWindow::cmdNext_Click() {
    if (desktop_.ending() || m_.CurrentQuestion >= m_.QuestionCount)
        return;
    Save_question();
    ++m_.CurrentQuestion;
    Load_question();
}

void EditorWindow::List1_Click() {
    if (m_.ListClickGuard) {
        m_.ListClickGuard = false;
        return;
    }
    const QModelIndex current = List1->currentIndex();
    if (desktop_.ending() || !current.isValid())
        return;
    Save_question();
    m_.CurrentQuestion = current.row() + 1;
    Load_question();
}

void EditorWindow::Check1_Click(int index) {
    for (int j = 1; j <= 4; ++j)
        if (!Check1[static_cast<std::size_t>(j)]->isChecked())
            return;
    showError(QStringLiteral("Хотябы один из ответов должен быть доступен"));
    Check1[static_cast<std::size_t>(index)]->setChecked(false);
}

void EditorWindow::cmdNew_Click() {
    if (desktop_.ending())
        return;
    ++m_.QuestionCount;
    editList([this] { listModel_->appendEntry(); });
    Save_question();
    ++m_.CurrentQuestion;
    insertBlankQuestion(m_, m_.CurrentQuestion);
    Load_question();
}

void EditorWindow::cmdDelete_Click() {
    if (desktop_.ending())
        return;
    ui::BusyPointer busy;
    if (m_.QuestionCount == 1) {
        showError(QStringLiteral("Нельзя удалить последний вопрос!"));
        return;
    }
    removeQuestion(m_, m_.CurrentQuestion);
    --m_.QuestionCount;
    if (m_.CurrentQuestion > m_.QuestionCount)
        --m_.CurrentQuestion;
    editList([this] { listModel_->removeLastEntry(); });
    Load_question();
}

// ---- Saving ----

bool EditorWindow::Save_Base() {
    Save_question();
    const bse::Result<void> saved = bse::saveBase(ui::toFsPath(m_.BasePath), toBaseData(m_));
    if (!saved) {
        qCWarning(lcEditor).noquote() << "cannot save the base:" << ui::logText(saved.error());
        showError(QStringLiteral("Не удаётся сохранить файл %1\n%2")
                      .arg(m_.BasePath, QString::fromLocal8Bit(saved.error().detail.c_str())));
        Load_question();
        return false;
    }
    qCDebug(lcEditor).noquote() << "saved" << m_.BasePath;
    setCaptionFromPath();
    Load_question();
    return true;
}

EditorWindow::SaveOutcome EditorWindow::SaveCommand() {
    if (m_.IsUntitled)
        return SaveAsCommand();
    return Save_Base() ? SaveOutcome::Saved : SaveOutcome::NotWritten;
}

// The dialog has asked about replacing the name as chosen; its lower-cased
// form can name another, existing file, which is replaced only on Yes.
bool EditorWindow::mayReplaceLowerCased(const QString& chosen, const QString& path) {
    const QFileInfo target(path);
    if (path == chosen || !(target.exists() || target.isSymLink()))
        return true;
    const QFileInfo asChosen(chosen);
    if (asChosen.exists() && asChosen.canonicalFilePath() == target.canonicalFilePath())
        return true; // one file under both names: the dialog has asked
    return desktop_.message(this,
                            QStringLiteral("Файл ") + path + QStringLiteral(" уже существует.") +
                                QLatin1Char('\r') + QStringLiteral("Заменить его?"),
                            ui::Icon::Information, ui::Buttons::YesNo) == ui::Answer::Yes;
}

EditorWindow::SaveOutcome EditorWindow::SaveAsCommand() {
    const std::optional<QString> chosen = desktop_.saveFileName(
        this, m_.BasePath, qtFileFilter(QStringLiteral("Файлы баз (*.bse) | *.bse")));
    if (!chosen || chosen->isEmpty())
        return SaveOutcome::Cancelled;
    const QString path = lowerCaseFileName(*chosen);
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
    m_.IsUntitled = false;
    m_.BasePath = path;
    const SaveOutcome outcome = SaveCommand();
    if (outcome == SaveOutcome::Saved)
        return outcome;
    m_.BasePath = oldPath;
    m_.IsUntitled = oldUntitled;
    return outcome;
}

// ---- Menus and toolbar ----

void EditorWindow::mnuFileSave_Click() {
    if (!desktop_.ending())
        SaveCommand();
}

void EditorWindow::mnuFileSaveAs_Click() {
    if (!desktop_.ending())
        SaveAsCommand();
}

// New, Open, Delete, Options and Exit are the file-management commands
// (fileCommands.cpp).

void EditorWindow::mnuHelpAbout_Click() {
    if (desktop_.ending())
        return;
    ui::AboutBox about(ui::AboutBox::Variant::Editor, programDir, windowIcon(), this);
    about.setWindowModality(Qt::ApplicationModal);
    desktop_.runModal(about);
}

void EditorWindow::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("new"))
        mnuFileNew_Click();
    else if (key == QLatin1String("open"))
        mnuFileOpen_Click();
    else if (key == QLatin1String("save"))
        mnuFileSave_Click();
    else if (key == QLatin1String("del"))
        mnuFileDelete_Click();
    else if (key == QLatin1String("options"))
        mnuFileOptions_Click();
    else if (key == QLatin1String("about"))
        mnuHelpAbout_Click();
}

// ---- Closing ----

void EditorWindow::closeEvent(QCloseEvent* event) {
    // The base is not whole while it is being read.
    if (loading_) {
        event->ignore();
        return;
    }
    if (!Form_Unload()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace editor
