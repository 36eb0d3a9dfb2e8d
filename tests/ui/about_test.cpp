// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutBox.h"

#include "a11y.h"

#include "testfs.h"
#include "twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using ui::AboutBox;

namespace {

// Drives the about box in its two variants and checks its text, colour cycle, keys, dragging,
// shape and fonts. The tests put AboutTest.txt into a temporary folder, build a box on that folder
// and find its child widgets by object name. The file has to be there before the box is built,
// because text and first colour step are expected right after construction. Tests that use openBox
// get a stopped timer and advance the colour by calling onColorTick themselves; the two that check
// the timer build the box directly.
const AboutBox::Variant kVariants[] = {AboutBox::Variant::Runner, AboutBox::Variant::Editor};

const char* name(AboutBox::Variant v) {
    return v == AboutBox::Variant::Runner ? "runner" : "editor";
}

QString folder(const testfs::TempDir& dir) {
    return QString::fromStdString(dir.path().string());
}

// The box comes back at step 1 when AboutTest.txt could be read and at step 0 otherwise, so a test
// that counts ticks has to start from the right one. The timer is stopped before the caller shows
// the box or sends it events, and later event processing cannot add a step.
std::unique_ptr<AboutBox> openBox(AboutBox::Variant v, const testfs::TempDir& dir) {
    auto box = std::make_unique<AboutBox>(v, folder(dir), QIcon());
    // Ticks are driven by the tests, never by the real timer.
    box->colorTimer.stop();
    return box;
}

// Takes the colour from the label's palette, not from drawn pixels, so it works on a box that was
// not shown. The lookup goes by object name: renaming the label breaks it at run time, not at
// compile time.
QColor labelColor(const AboutBox& box) {
    return box.findChild<QLabel*>("Label1")->palette().color(QPalette::WindowText);
}

QString shownText(const AboutBox& box) {
    return box.findChild<QPlainTextEdit*>("Text1")->toPlainText();
}

// Encodes the lines as Windows-1251 for the box to decode. Three lines written this way read back
// with a newline after the last one too, as the first test expects.
void writeAbout(const testfs::TempDir& dir, std::initializer_list<std::string_view> lines) {
    testfs::writeBytes(dir / "AboutTest.txt", testfs::cp1251Lines(lines));
}

} // namespace

TEST(About, ShowsTheWholeTextReadOnlyAndTakesOneStepAtLoad) {
    for (const auto v : kVariants) {
        testfs::TempDir dir;
        writeAbout(dir, {"Программа «Тест» — это просто.", "", "Вторая строка: ёЁ №"});
        // Built without openBox, which would stop the timer that the last two checks want to see
        // running.
        AboutBox box(v, folder(dir), QIcon());
        EXPECT_EQ(shownText(box),
                  QString::fromUtf8("Программа «Тест» — это просто.\n\nВторая строка: ёЁ №\n"))
            << name(v);
        auto* text = box.findChild<QPlainTextEdit*>("Text1");
        EXPECT_TRUE(text->isReadOnly()) << name(v);
        EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name(v);
        // Loading a readable text counts as the first step, so the cycle is at 1 with the lightest
        // colour before any tick.
        EXPECT_EQ(box.colorStep(), 1) << name(v);
        EXPECT_FALSE(box.colorPaused()) << name(v);
        EXPECT_EQ(labelColor(box), QColor(192, 192, 255)) << name(v);
        EXPECT_TRUE(box.colorTimer.isActive()) << name(v);
        EXPECT_EQ(box.colorTimer.interval(), 200) << name(v);
    }
}

TEST(About, LongTextScrolls) {
    testfs::TempDir dir;
    std::string bytes;
    // Plain ASCII is the same in Windows-1251, so these bytes need no conversion. 200 lines are
    // meant to be taller than the text field.
    for (int i = 0; i < 200; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    testfs::writeBytes(dir / "AboutTest.txt", bytes);
    auto box = openBox(AboutBox::Variant::Runner, dir);
    // The scroll range depends on the laid-out size of the text field, so the box is shown before
    // the range is read.
    box->show();
    EXPECT_GT(box->findChild<QPlainTextEdit*>("Text1")->verticalScrollBar()->maximum(), 0);
}

TEST(About, MissingOrUnreadableFileGivesEmptyTextAndNoStepAtLoad) {
    struct Case {
        const char* what;
        bool makeDirectory; // a folder named like the file: there, but not readable as text
    };
    const Case cases[] = {{"missing", false}, {"a folder", true}};
    for (const Case& c : cases) {
        for (const auto v : kVariants) {
            testfs::TempDir dir;
            if (c.makeDirectory)
                std::filesystem::create_directory(dir / "AboutTest.txt");
            auto box = openBox(v, dir);
            EXPECT_TRUE(shownText(*box).isEmpty()) << c.what << ' ' << name(v);
            EXPECT_EQ(box->colorStep(), 0) << c.what << ' ' << name(v);
            // This starting colour is the same as that of step 4, so the colour alone would not
            // tell a fresh box from one four steps on; the step number above does.
            EXPECT_EQ(labelColor(*box), QColor(0, 0, 192)) << c.what << ' ' << name(v);
            box->onColorTick(); // the cycle begins with the first tick
            EXPECT_EQ(box->colorStep(), 1) << c.what << ' ' << name(v);
            EXPECT_EQ(labelColor(*box), QColor(192, 192, 255)) << c.what << ' ' << name(v);
        }
    }
}

TEST(About, ColourStepsRunLightToDarkAndWrapAround) {
    testfs::TempDir dir;
    writeAbout(dir, {"text"});
    auto box = openBox(AboutBox::Variant::Editor, dir);
    struct Step {
        int step;
        QColor color;
    };
    // Reading the file has already made step 1, so the first tick gives 2. The cycle has five
    // steps: the fifth row goes from 5 back to 1, and the last one shows that it carries on from
    // there.
    const Step after[] = {{2, {128, 128, 255}}, {3, {0, 0, 255}},     {4, {0, 0, 192}},
                          {5, {0, 0, 128}},     {1, {192, 192, 255}}, {2, {128, 128, 255}}};
    // One box goes through all the rows, so each row depends on the ticks before it and the order
    // of the table matters.
    for (const Step& s : after) {
        box->onColorTick();
        EXPECT_EQ(box->colorStep(), s.step);
        EXPECT_EQ(labelColor(*box), s.color) << "step " << s.step;
    }
}

TEST(About, ClickOnTheLabelHaltsAndResumesTheCycle) {
    for (const auto v : kVariants) {
        testfs::TempDir dir;
        writeAbout(dir, {"text"});
        auto box = openBox(v, dir);
        box->onColorTick(); // step 2
        auto* label = box->findChild<QLabel*>("Label1");

        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(box->colorPaused()) << name(v);
        // Two ticks that must have no effect: without the halt the box would now be at step 4 with
        // (0, 0, 192).
        box->onColorTick();
        box->onColorTick();
        EXPECT_EQ(box->colorStep(), 2) << name(v);
        EXPECT_EQ(labelColor(*box), QColor(128, 128, 255)) << name(v);

        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_FALSE(box->colorPaused()) << name(v);
        box->onColorTick(); // goes on from the step after the frozen colour
        EXPECT_EQ(box->colorStep(), 3) << name(v);
        EXPECT_EQ(labelColor(*box), QColor(0, 0, 255)) << name(v);
    }
}

TEST(About, TwoClicksInARowLeaveTheCycleRunning) {
    testfs::TempDir dir;
    // No file is written, so the box starts at step 0 and a single tick should bring it to 1. Were
    // one of the two clicks lost, the cycle would be halted and the step would stay 0.
    auto box = openBox(AboutBox::Variant::Runner, dir);
    auto* label = box->findChild<QLabel*>("Label1");
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::LeftButton);
    box->onColorTick();
    EXPECT_EQ(box->colorStep(), 1);
}

TEST(About, EnterAndEscapePerVariant) {
    struct Case {
        AboutBox::Variant variant;
        Qt::Key key;
        bool closes;
    };
    // Return and Enter (the keypad key) are separate key codes in Qt. Escape is where the variants
    // part: it closes the editor's box but leaves the runner's open.
    const Case cases[] = {
        {AboutBox::Variant::Runner, Qt::Key_Return, true},
        {AboutBox::Variant::Runner, Qt::Key_Enter, true},
        {AboutBox::Variant::Runner, Qt::Key_Escape, false},
        {AboutBox::Variant::Editor, Qt::Key_Return, true},
        {AboutBox::Variant::Editor, Qt::Key_Escape, true},
    };
    for (const Case& c : cases) {
        // The key has to work the same from the button and from the text field, which handles key
        // presses of its own and could otherwise swallow them.
        for (const char* focus : {"cmdOK", "Text1"}) {
            testfs::TempDir dir;
            writeAbout(dir, {"text"});
            auto box = openBox(c.variant, dir);
            // A box that was not shown is invisible anyway, and the rows that expect it to close
            // would then pass without the key doing anything.
            box->show();
            auto* target = box->findChild<QWidget*>(focus);
            target->setFocus();
            QTest::keyClick(target, c.key);
            EXPECT_EQ(box->isVisible(), !c.closes)
                << name(c.variant) << ' ' << c.key << ' ' << focus;
            // Escape in the editor's box must give Accepted, although a plain QDialog rejects on
            // Escape. For a box still open, Rejected is just the value 0 that a QDialog result
            // starts with.
            EXPECT_EQ(box->result(), c.closes ? QDialog::Accepted : QDialog::Rejected)
                << name(c.variant) << ' ' << c.key << ' ' << focus;
        }
    }
}

TEST(About, OkClosesAndStopsTheTimer) {
    for (const auto v : kVariants) {
        testfs::TempDir dir;
        // Built directly so that the timer runs before the click; after openBox the check for a
        // stopped timer would prove nothing.
        AboutBox box(v, folder(dir), QIcon());
        box.show();
        QTest::mouseClick(box.findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        EXPECT_FALSE(box.isVisible()) << name(v);
        EXPECT_FALSE(box.colorTimer.isActive()) << name(v);
        EXPECT_EQ(box.result(), QDialog::Accepted) << name(v);
    }
}

TEST(About, VariantsDifferInFrameCaptionAndButton) {
    testfs::TempDir dir;
    auto runner = openBox(AboutBox::Variant::Runner, dir);
    // The two leading spaces belong to the runner's caption; the editor's has none.
    EXPECT_EQ(runner->windowTitle(), "  About Varnekon Quizwright");
    EXPECT_TRUE(runner->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(runner->palette().color(QPalette::Window), QColor(255, 192, 192));
    auto* runnerOk = runner->findChild<QPushButton*>("cmdOK");
    EXPECT_EQ(runnerOk->toolTip(), QString::fromUtf8("Принять"));
    // The runner's button shows an icon in place of text, so the tooltip is what puts its meaning
    // into words.
    EXPECT_TRUE(runnerOk->text().isEmpty());
    EXPECT_FALSE(runnerOk->icon().isNull());
    EXPECT_TRUE(runnerOk->isDefault());

    auto editor = openBox(AboutBox::Variant::Editor, dir);
    EXPECT_EQ(editor->windowTitle(), "About Varnekon Quizwright");
    EXPECT_FALSE(editor->windowFlags() & Qt::FramelessWindowHint);
    auto* editorOk = editor->findChild<QPushButton*>("cmdOK");
    EXPECT_EQ(editorOk->text(), "OK");
    EXPECT_TRUE(editorOk->isDefault());
}

TEST(About, PathJoinsTheProgramFolder) {
    EXPECT_EQ(AboutBox::aboutPath("/opt/quiz"), "/opt/quiz/AboutTest.txt");
    // A folder that already ends in a slash must not get a second one; the root folder below is
    // the shortest such case.
    EXPECT_EQ(AboutBox::aboutPath("/opt/quiz/"), "/opt/quiz/AboutTest.txt");
    EXPECT_EQ(AboutBox::aboutPath("/"), "/AboutTest.txt");
}

TEST(About, BrandFamilyPrefersTheDesignedFontThenTheScriptFallback) {
    struct Case {
        QStringList installed;
        QString chosen;
    };
    // The second row shows two rules: the match ignores case, and the result is the spelling the
    // box knows, not the installed one. With neither font installed the result is empty, which the
    // label test at the end takes to mean the default family.
    const Case cases[] = {
        {{"DejaVu Sans", "Staccato222 BT", "Kaushan Script"}, "Staccato222 BT"},
        {{"DejaVu Sans", "kaushan script"}, "Kaushan Script"},
        {{"DejaVu Sans"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutBox::brandFamily(c.installed), c.chosen)
            << c.installed.join(',').toStdString();
}

namespace {

// Builds the event by hand, so no real pointer is needed. The local position is worked out from
// the global one at the time of sending, which keeps it right after an earlier event has moved the
// window. sendEvent returns after the target has handled the event.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent e(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Presses on target at local, moves by delta, releases; where the box ends up.
QPoint dragBy(AboutBox& box, QWidget* target, QPoint local, QPoint delta) {
    // Fixed in screen coordinates before the press: the window may move during the drag, and
    // mapping the local point again would then give another place.
    const QPoint start = target->mapToGlobal(local);
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move has no button of its own; the held left button is passed in the set of pressed
    // buttons, which is what marks it as a drag.
    sendMouse(target, QEvent::MouseMove, start + delta, Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);
    // Lets work queued during the release run before the position is read.
    QApplication::processEvents();
    return box.pos();
}

} // namespace

TEST(About, RunnerBoxIsRoundedAndEditorBoxIsNot) {
    testfs::TempDir dir;
    auto runner = openBox(AboutBox::Variant::Runner, dir);
    const QRegion mask = runner->mask();
    ASSERT_FALSE(mask.isEmpty());
    // The sizes are in twips: at 15 twips per pixel this is 405 by 244 pixels. Going through
    // pixelsX and pixelsY keeps the check valid at other resolutions.
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, ui::pixelsX(6075), ui::pixelsY(3660)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0))); // the corner is cut
    EXPECT_TRUE(mask.contains(QPoint(ui::pixelsX(3000), ui::pixelsY(1800))));

    auto editor = openBox(AboutBox::Variant::Editor, dir);
    // A widget without a mask reports an empty region, so this means a plain rectangular window.
    EXPECT_TRUE(editor->mask().isEmpty());
}

TEST(About, RunnerBoxDragsByBackgroundAndBrandLabelOnly) {
    struct Case {
        const char* target; // nullptr: the background
        QPoint local;
        bool moves;
    };
    // The background point lies near the lower right: at 15 twips per pixel it is (333, 236) in a
    // box of 405 by 244.
    const Case cases[] = {
        {nullptr, {ui::pixelsX(5000), ui::pixelsY(3550)}, true},
        {"Label1", {5, 5}, true},
        {"Text1", {5, 5}, false},
        {"picIcon", {5, 5}, false},
    };
    for (const Case& c : cases) {
        testfs::TempDir dir;
        auto box = openBox(AboutBox::Variant::Runner, dir);
        box->move(100, 100);
        box->show();
        QWidget* target = c.target ? box->findChild<QWidget*>(c.target) : box.get();
        ASSERT_TRUE(target) << c.target;
        const QPoint before = box->pos();
        const QPoint after = dragBy(*box, target, c.local, QPoint(30, 40));
        EXPECT_EQ(after, c.moves ? before + QPoint(30, 40) : before)
            << (c.target ? c.target : "background");
    }
}

// In the runner's box the brand label is also a drag source: a click that
// does not move still toggles the colour cycle, a press that moves drags only.
TEST(About, RunnerBrandLabelClickTogglesAndDragDoesNot) {
    struct Case {
        const char* name;
        QPoint delta;
        bool toggles;
        bool moves;
    };
    // The twitch row moves the pointer by one pixel each way, which must still count as a click
    // and leave the box where it was. The last row goes far enough to be a drag and must not touch
    // the pause state.
    const Case cases[] = {
        {"a click", {0, 0}, true, false},
        {"a click with a twitch", {1, 1}, true, false},
        {"a drag", {30, 40}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfs::TempDir dir;
        testfs::writeBytes(dir / "AboutTest.txt", "text");
        auto box = openBox(AboutBox::Variant::Runner, dir);
        box->move(100, 100);
        box->show();
        // The state before the press is the reference, so the check does not depend on whether a
        // new box starts halted.
        const bool pausedBefore = box->colorPaused();
        const QPoint before = box->pos();
        const QPoint after = dragBy(*box, box->findChild<QWidget*>("Label1"), {5, 5}, c.delta);
        EXPECT_EQ(box->colorPaused(), c.toggles ? !pausedBefore : pausedBefore);
        EXPECT_EQ(after, c.moves ? before + c.delta : before);
    }
}

TEST(About, ShippedTextIsWindows1251WithCrLfAndShowsInTheBox) {
    const std::string bytes = testfs::readBytes(QUIZ_ABOUT_TEXT);
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // The test for i > 0 comes first so that a line feed as the very first byte fails here
            // without reading in front of the string.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    testfs::TempDir dir;
    // The bytes are copied unchanged under the name the box looks for, so the box decodes exactly
    // what ships. The Cyrillic and the quotation marks compared below would come out wrong in
    // another encoding.
    testfs::writeBytes(dir / "AboutTest.txt", bytes);
    auto box = openBox(AboutBox::Variant::Runner, dir);
    const QString text = shownText(*box);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Varnekon Quizwright — набор")))
        << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("«Quizwright» — редактор тестовых баз.")));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
}

TEST(About, BrandLabelUsesTheChosenFamilyBoldAt24Points) {
    testfs::TempDir dir;
    auto box = openBox(AboutBox::Variant::Runner, dir);
    const QFont font = box->findChild<QLabel*>("Label1")->font();
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 24.0);
    // Asks the same function with the fonts of the machine the test runs on, so the test holds
    // whether or not either brand font is installed.
    const QString chosen = AboutBox::brandFamily(QFontDatabase::families());
    if (!chosen.isEmpty())
        EXPECT_EQ(font.family(), chosen);
    else
        EXPECT_EQ(font.family(), QFont().family());
}

TEST(AboutNames, EveryControlOfBothBoxesHasAName) {
    testfs::TempDir dir;
    for (const AboutBox::Variant v : kVariants) {
        auto box = openBox(v, dir);
        box->show();
        // Comparing with an empty list, not just counting, makes a failure print the controls that
        // lack a name.
        EXPECT_EQ(testui::unnamedControls(box.get()), QStringList()) << name(v);
        // Both variants must give the same name, though the runner's button has no text to take it
        // from.
        EXPECT_EQ(testui::accessibleName(box->findChild<QPushButton*>("cmdOK")),
                  QStringLiteral("ОК"))
            << name(v);
    }
}
