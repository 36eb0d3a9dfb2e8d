// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's controls, menus and toolbar: names, captions, places
// and the commands they run.
#include "editor_fixture.h"
#include "twips.h"

#include "aboutBox.h"
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

namespace editortest {
namespace {

// Compares the window with tables of expected names, captions and places, then runs its commands
// and looks at their effects. Each test first opens a sample through the fixture, which supplies
// the window, a working directory and a scripted desktop. Widgets and actions are found by object
// name or through the window's members. Saving is judged by the bytes of the base file and by
// reading it back, and modal dialogs by the hook the desktop calls. Places are in twips and
// relative to the named parent, not to the window.
struct Place {
    const char* name;
    const char* parent;
    QString caption;
    int left, top, width, height;
};

// Edit boxes, lists and combo boxes match none of the casts and give an empty text, which equals
// the QString() in their table rows. QAbstractButton covers push buttons and check boxes alike.
QString captionOf(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

TEST_F(EditorTest, ControlsAreNamedCaptionedAndPlaced) {
    openSample(2);
    const Place places[] = {
        {"Frame1", "client", QString(), 120, 720, 9735, 5535},
        {"Frame2", "Frame1", "Вопрос", 240, 240, 9255, 855},
        {"txtQuestion", "Frame2", QString(), 120, 360, 9015, 285},
        {"Label1", "Frame1", "Варианты ответов:", 240, 1200, 7815, 375},
        {"Frame3", "Frame1", "а)", 240, 1560, 3855, 1215},
        {"Frame4", "Frame1", "в)", 4200, 1560, 3855, 1215},
        {"Frame5", "Frame1", "б)", 240, 3240, 3855, 1335},
        {"Frame6", "Frame1", "г)", 4200, 3240, 3855, 1335},
        {"Text1", "Frame3", QString(), 120, 480, 3615, 285},
        {"Text3", "Frame4", QString(), 120, 480, 3615, 285},
        {"Text2", "Frame5", QString(), 120, 480, 3615, 285},
        {"Text4", "Frame6", QString(), 120, 480, 3615, 285},
        {"Label2", "Frame1", "Правильный ответ:", 240, 5040, 1575, 255},
        {"cmbPravOtv", "Frame1", QString(), 1800, 5040, 1575, 315},
        {"Label3", "Frame1", "Подсказка", 3600, 5040, 855, 255},
        {"txtHelp", "Frame1", QString(), 4560, 5040, 2655, 285},
        {"cmdBack", "Frame1", "&<", 7320, 5040, 375, 375},
        {"cmdNext", "Frame1", "&>", 7680, 5040, 375, 375},
        {"List1", "Frame1", QString(), 8160, 1680, 1455, 3765},
        {"cmdNew", "client", "&Добавить", 7680, 6360, 1095, 375},
        {"cmdDelete", "client", "&Удалить", 8760, 6360, 1095, 375},
    };
    // The trace names the control in each failure message, as the checks are the same for every
    // row.
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        auto* c = w->findChild<QWidget*>(QString::fromLatin1(p.name));
        // A control that is not found ends the whole test, since the lines below dereference it.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        EXPECT_EQ(captionOf(c), p.caption);
        EXPECT_EQ(c->geometry(), ui::twipsRect(p.left, p.top, p.width, p.height));
    }
    // The alignment also carries vertical flags, so it is masked before the comparison.
    EXPECT_EQ(w->variantsHeading_->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// Tab walks the variants by their letters (а, б, в, г), then the marks in the
// same order, then the rest; the places on the screen read а, в across.
TEST_F(EditorTest, TabWalksTheVariantsInTheirLettersOrder) {
    openSample(1);
    const QList<QCheckBox*> marks = w->findChildren<QCheckBox*>(QStringLiteral("Check1"));
    ASSERT_EQ(marks.size(), 4);
    // The boxes are indexed by letter from 1, so the order is а, б, в, г. On the screen в stands
    // to the right of а, and б below it, so an order taken from the layout by rows would fail.
    const std::vector<QWidget*> expected = {
        w->questionBox_,    w->answerBoxes_[1], w->answerBoxes_[2], w->answerBoxes_[3],
        w->answerBoxes_[4], marks[0],           marks[1],           marks[2],
        marks[3],           w->rightAnswerBox_, w->hintBox_,        w->backButton_,
        w->nextButton_,     w->questionList_,   w->addButton_,      w->deleteButton_};
    std::vector<QWidget*> walked;
    QWidget* at = w->questionBox_;
    // The focus chain is a ring that also holds widgets Tab never stops at, such as labels, so
    // those are filtered out. The walk ends back at the question box, or after 40 stops in case
    // the ring does not lead back there.
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            walked.push_back(at);
        at = at->nextInFocusChain();
    } while (at != w->questionBox_ && walked.size() < 40);
    ASSERT_GE(walked.size(), expected.size());
    // Stops after the delete button are allowed and cut off; only the order of the first 16 is
    // fixed.
    walked.resize(expected.size());
    // Names and indexes are compared instead of pointers so that a failure is readable. The marks
    // share the name Check1, and the index tells them apart: the second gives "Check12". A widget
    // without the property gives 0.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(walked[i]->objectName() + QString::number(walked[i]->property("Index").toInt()),
                  expected[i]->objectName() +
                      QString::number(expected[i]->property("Index").toInt()))
            << "stop " << i;
}

TEST_F(EditorTest, TheFourMarksFormOneIndexedGroup) {
    openSample(1);
    const QList<QCheckBox*> marks = w->findChildren<QCheckBox*>(QStringLiteral("Check1"));
    ASSERT_EQ(marks.size(), 4);
    // Row 0 is a filler so that j can index directly. Mark 2 belongs to б, down the left column:
    // Frame5 ends at 3240 + 1335 = 4575, just above the mark's top of 4680.
    const int places[5][2] = {{0, 0}, {240, 2880}, {240, 4680}, {4200, 2880}, {4200, 4680}};
    for (int j = 1; j <= 4; ++j) {
        QCheckBox* box = marks[j - 1];
        // Ties three numberings together: the order in which the children are found, the fixture's
        // mark(j) and the Index property.
        EXPECT_EQ(box, mark(j));
        EXPECT_EQ(box->property("Index").toInt(), j);
        EXPECT_EQ(box->text(), QStringLiteral("Нет ответа"));
        EXPECT_EQ(box->geometry(), ui::twipsRect(places[j][0], places[j][1], 1815, 255));
    }
}

TEST_F(EditorTest, TheWindowHasAFixedSizeAndTheCorrectAnswerBoxTakesNoTyping) {
    openSample(1);
    EXPECT_EQ(w->centralWidget()->size(), ui::twipsSize(9960, 6825));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w->rightAnswerBox_->isEditable());
    EXPECT_EQ(w->rightAnswerBox_->count(), 4);
    // Row k offers the number k + 1, so the selected row is one less than the answer number shown.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(w->rightAnswerBox_->itemText(k), QString::number(k + 1));
    EXPECT_FALSE(w->windowIcon().isNull());
}

TEST_F(EditorTest, TheMenusHoldTheirItemsInOrderWithTheirShortcuts) {
    openSample(1);
    // An empty caption stands for a separator, and an empty key sequence means that the item must
    // have no shortcut.
    struct Item {
        const char* name;
        QString caption;
        QKeySequence shortcut;
    };
    const std::vector<Item> file{
        {"mnuFileNew", "&Создать", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"mnuFileOpen", "&Открыть", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"mnuFileSep3", QString(), {}},
        {"mnuFileSave", "Со&хранить", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"mnuFileSaveAs", "Сохранить &как...", {}},
        {"mnuFileDelete", "&Удалить", QKeySequence(QStringLiteral("Ctrl+D"))},
        {"mnuFileSep1", QString(), {}},
        {"mnuFileImport", "&Импорт...", {}},
        {"mnuFileExport", "&Экспорт...", {}},
        {"mnuFilePrint", "&Печать...", {}},
        {"mnuFileSep4", QString(), {}},
        {"mnuFileOptions", "&Настройка теста", QKeySequence(QStringLiteral("F5"))},
        {"mnuFileSep2", QString(), {}},
        {"mnuFileExit", "&Выход", QKeySequence(QStringLiteral("F12"))},
    };
    const QList<QAction*> bar = w->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0]->objectName(), QStringLiteral("mnuFile"));
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&Файл"));
    EXPECT_EQ(bar[1]->objectName(), QStringLiteral("mnuEdit"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&Правка"));
    EXPECT_EQ(bar[2]->objectName(), QStringLiteral("mnuResults"));
    EXPECT_EQ(bar[2]->text(), QStringLiteral("&Результаты"));
    EXPECT_EQ(bar[3]->objectName(), QStringLiteral("mnuHelp"));
    EXPECT_EQ(bar[3]->text(), QStringLiteral("&Справка"));
    // An ASSERT in this lambda returns from the lambda only, so a menu with the wrong number of
    // items does not keep the other menus from being checked.
    const auto expectItems = [](QAction* menu, const std::vector<Item>& expected) {
        SCOPED_TRACE(menu->objectName().toStdString());
        const QList<QAction*> items = menu->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(expected[k].name);
            // Items are matched by position, so a new menu item must go into the table at the same
            // place.
            QAction* a = items[static_cast<qsizetype>(k)];
            EXPECT_EQ(a->objectName(), QString::fromLatin1(expected[k].name));
            EXPECT_EQ(a->isSeparator(), expected[k].caption.isEmpty());
            EXPECT_EQ(a->text(), expected[k].caption);
            EXPECT_EQ(a->shortcut(), expected[k].shortcut);
        }
    };
    expectItems(bar[0], file);
    expectItems(bar[1], {{"mnuEditUndoDelete", "&Отменить удаление",
                          QKeySequence(QStringLiteral("Ctrl+Z"))}});
    expectItems(bar[2], {{"mnuResultsReport", "&Отчёт...", {}},
                         {"mnuResultsJournal", "&Журнал в таблице", {}}});
    expectItems(bar[3], {{"mnuHelpGuide", "&Руководство", QKeySequence(QStringLiteral("F1"))},
                         {"mnuHelpAbout", "&О программе", QKeySequence(QStringLiteral("Ctrl+H"))}});
}

TEST_F(EditorTest, TheToolbarRunsAlongTheTopWithItsKeysCaptionsAndTips) {
    openSample(1);
    // The key is the text stored in the action's data. A row with an empty key stands for a
    // separator.
    struct Button {
        QString key, caption, tip;
    };
    const std::vector<Button> buttons{
        {"new", "Создать", "Создать новую базу"},
        {"open", "Открыть", "Открыть существующую базу"},
        {QString(), QString(), QString()},
        {"save", "Сохранить", "Сохранить текущую базу на жесткий диск"},
        {"del", "Удалить", "Удалить эту базу с жесткого диска"},
        {QString(), QString(), QString()},
        {"options", "Настройка", "Отрегулировать параметры базы"},
        {"about", "О программе", "Информация о разработчике"},
    };
    QToolBar* bar = w->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, 0));
    // The toolbar must span the central widget, and the question area has to start beneath it.
    EXPECT_EQ(bar->width(), w->centralWidget()->width());
    EXPECT_LE(bar->geometry().bottom(), w->questionArea_->geometry().top());
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(buttons.size()));
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        QAction* a = actions[static_cast<qsizetype>(k)];
        SCOPED_TRACE(buttons[k].key.toStdString());
        EXPECT_EQ(a->isSeparator(), buttons[k].key.isEmpty());
        // Separators carry no key, tip or picture, so the remaining checks do not apply.
        if (a->isSeparator())
            continue;
        EXPECT_EQ(a->data().toString(), buttons[k].key);
        EXPECT_EQ(a->text(), buttons[k].caption);
        EXPECT_EQ(a->toolTip(), buttons[k].tip);
        EXPECT_FALSE(a->icon().isNull());
        // An icon made from a file name that cannot be loaded is not null itself, so a picture has
        // to be asked for as well.
        EXPECT_FALSE(a->icon().pixmap(16, 16).isNull());
    }
}

TEST_F(EditorTest, TheToolbarMatchesItsKeyExactly) {
    openSample(1);
    const std::string before = testfs::readBytes(dir / "base.bse");
    // The edit comes first: without it, a save wrongly set off by one of the keys below could
    // write the same bytes and go unseen.
    w->questionBox_->setText(QStringLiteral("changed"));
    // Wrong case, a trailing blank, an empty key and an unknown one must all do nothing.
    for (const char* key : {"Save", "SAVE", "save ", "", "x"})
        w->runToolbarKey(QString::fromLatin1(key));
    EXPECT_EQ(testfs::readBytes(dir / "base.bse"), before);
    QAction* save = w->findChild<QAction*>(QStringLiteral("Toolbar1_save"));
    ASSERT_NE(save, nullptr);
    // Goes through the real action, so the key stored in it is tested along with the command.
    save->trigger();
    EXPECT_NE(testfs::readBytes(dir / "base.bse"), before);
    // Different bytes alone could mean a damaged file. Reading it back shows that the base is
    // still valid and holds the edit, though no other question was chosen before saving.
    const bse::Result<bse::Base> r = bse::readBaseFile(dir / "base.bse");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->questions[0].text, "changed");
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_F(EditorTest, MenuShortcutAndToolbarOpenTheEditorsAboutBoxModally) {
    openSample(1);
    // The text and the program directory must be in place before the box is opened, as the box is
    // expected to show this file's contents.
    testfs::writeBytes(dir / "AboutTest.txt", testfs::cp1251Lines({"Редактор тестов"}));
    w->programDir = QString::fromStdString(dir.path().string());
    // Values are copied out while the dialog is open, because it need not exist once the command
    // returns.
    struct Seen {
        ui::AboutBox::Variant variant;
        Qt::WindowModality modality;
        QString text;
        bool parentIsEditor;
    };
    std::vector<Seen> seen;
    // The hook receives each modal dialog in place of a user. It captures the list and the window
    // by reference, so both must still exist whenever a dialog opens.
    desktop.onModal = [&](QDialog& d) {
        auto* about = qobject_cast<ui::AboutBox*>(&d);
        EXPECT_NE(about, nullptr);
        // EXPECT_NE does not stop the hook, so another kind of dialog must be skipped here. It
        // would still raise the desktop's count of modal dialogs.
        if (about)
            seen.push_back(
                {about->variant(), about->windowModality(),
                 about->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(),
                 about->parentWidget() == w.get()});
        // The hook must answer with a result code; 0 is QDialog::Rejected.
        return 0;
    };
    w->aboutAction_->trigger();
    w->findChild<QAction*>(QStringLiteral("Toolbar1_about"))->trigger();
    // Qt delivers a shortcut only when its window is active, so without this the key press would
    // open nothing and just two boxes would be seen.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(desktop.modalDialogs, 3);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.variant, ui::AboutBox::Variant::Editor);
        EXPECT_EQ(s.modality, Qt::ApplicationModal);
        // Trimming ignores the line end that may follow the text in the file.
        EXPECT_EQ(s.text.trimmed(), QStringLiteral("Редактор тестов"));
        EXPECT_TRUE(s.parentIsEditor);
    }
    EXPECT_EQ(w->aboutAction_->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
}

} // namespace
} // namespace editortest
