// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's Import, Export and Print through the interchange library.
#include "editor_fixture.h"
#include "interchangeFiles.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <filesystem>

namespace editortest {
namespace {

// Runs Import, Export and Print through the window and then checks the rules that pick a file
// format. Import turns a question file into an untitled base in place of the open one, once the
// save prompt lets that go, and lists what it skipped. Export stores pending edits in the model
// before writing, so the model after an export can be compared with the model after importing the
// result. Modal dialogs are accepted by a hook in the fixture that records their lines.
const QString kUntitled = QStringLiteral("Безымянный.bse");

// Two questions a base holds and a matching question it cannot.
const std::string kGift = "::Первый:: Сколько будет 2+2? {=4 ~3 ~5}\n"
                          "\n"
                          "::Второй:: Столица Франции? {~Лион =Париж ~Ницца ~Марсель}\n"
                          "\n"
                          "::Пары:: Сопоставьте. {=a -> 1 =b -> 2 =c -> 3}\n";

class InterchangeCommands : public EditorTest {
protected:
    std::string bytes;
    QStringList listed; // the lines of every message list shown
    QStringList listDialogs;

    void SetUp() override {
        bytes = baseOf(record("Q1", "a", "b", "c", "d", "h", "2") +
                       record("Q2", "e", "f", "g", "k", "", "4"));
        ASSERT_EQ(open(bytes), editor::EditorWindow::LoadOutcome::Loaded);
        // Stands in for a user at modal dialogs: it notes the dialog's name, copies the message
        // lines if there is such a list, and accepts. Lines pile up across dialogs until a test
        // clears them.
        desktop.onModal = [this](QDialog& dialog) {
            listDialogs << dialog.objectName();
            if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstMessages")))
                for (int r = 0; r < list->count(); ++r)
                    listed << list->item(r)->text();
            return int(QDialog::Accepted);
        };
    }
    bse::BaseData original() const { return bse::toData(*bse::readBase(bytes)); }
};

TEST_F(InterchangeCommands, ImportListsTheSkippedQuestionAndOpensTheRestUntitled) {
    testfs::writeBytes(dir / "quiz.gift", kGift);
    desktop.openNames.push_back(pathOf("quiz.gift"));
    desktop.answers.push_back(ui::Answer::No); // the current base is let go
    w->importCommand();

    ASSERT_EQ(listDialogs, QStringList{QStringLiteral("frmMessages")});
    EXPECT_EQ(listed, QStringList{QStringLiteral("quiz.gift:5: \"Пары\": skipped: matching")});
    ASSERT_EQ(desktop.messages.size(), 1u); // the save prompt
    EXPECT_TRUE(
        desktop.messages[0].text.endsWith(QStringLiteral("Вы желаете сохранить изменения?")));
    EXPECT_EQ(desktop.unexpected, 0);
    EXPECT_TRUE(m.IsUntitled);
    EXPECT_EQ(m.BasePath, kUntitled);
    EXPECT_EQ(m.QuestionCount, 2);
    // The ::Первый:: title in the file does not become part of the question text.
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Сколько будет 2+2?"));
    EXPECT_EQ(listTexts(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(testfs::readBytes(dir / "base.bse"), bytes); // the old base is untouched

    // Save asks for a name, as for a new base.
    desktop.saveNames.push_back(pathOf("imported.bse"));
    w->saveCommand();
    ASSERT_EQ(desktop.saveDialogPaths.size(), 1);
    const auto saved = bse::readBaseFile(dir / "imported.bse");
    ASSERT_TRUE(saved);
    EXPECT_EQ(bse::toData(*saved).questions.size(), 2u);
}

TEST_F(InterchangeCommands, ImportKeepsTheBaseWhenTheSavePromptIsNotLetGo) {
    testfs::writeBytes(dir / "quiz.gift", kGift);
    desktop.openNames.push_back(pathOf("quiz.gift"));
    desktop.answers.push_back(ui::Answer::Yes); // save: an untitled base asks for a name
    desktop.saveNames.push_back(std::nullopt);
    // Set by hand on a base that has a file: Save goes by this flag, so it opens Save As, where
    // the missing name means Cancel.
    m.IsUntitled = true;
    w->importCommand();
    EXPECT_EQ(m.QuestionCount, 2);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q1"));
}

// A GIFT file of comments alone has no question. No answer is queued and the one message is the
// error, so the file is read before the save prompt would come up.
TEST_F(InterchangeCommands, ImportOfAFileWithoutAQuestionSaysWhyAndKeepsTheBase) {
    testfs::writeBytes(dir / "empty.gift", "// nothing here\n");
    desktop.openNames.push_back(pathOf("empty.gift"));
    w->importCommand();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_TRUE(desktop.messages[0].text.contains(pathOf("empty.gift")));
    EXPECT_FALSE(m.IsUntitled);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q1"));
}

// Each pass works on the base the previous import left, so out.txt has to come after another
// format: its expected warning starts with the untitled name, not base.bse.
TEST_F(InterchangeCommands, ExportToEachFormatAndImportBackGivesTheBase) {
    for (const char* name : {"out.gift", "out.xml", "out.txt"}) {
        SCOPED_TRACE(name);
        // An edit not yet stored is exported, as Save would write it.
        w->hintBox_->setText(QStringLiteral("подсказка"));
        desktop.saveNames.push_back(pathOf(name));
        w->exportCommand();
        EXPECT_EQ(desktop.unexpected, 0);
        ASSERT_TRUE(std::filesystem::exists(dir / name));
        // Taken after the export, which on the first pass has moved the hint from its box into the
        // model; taken earlier, it would lack the edit and differ from the imported base.
        const bse::BaseData shown = editor::toBaseData(m);

        desktop.openNames.push_back(pathOf(name));
        desktop.answers.push_back(ui::Answer::No);
        w->importCommand();
        EXPECT_TRUE(m.IsUntitled);
        const bse::BaseData back = editor::toBaseData(m);
        if (std::string(name) == "out.txt") {
            // Aiken has no place for hints or settings: the questions stay.
            ASSERT_EQ(back.questions.size(), shown.questions.size());
            for (std::size_t k = 0; k < back.questions.size(); ++k)
                EXPECT_EQ(back.questions[k].question, shown.questions[k].question);
            // The library tells what the format has no place for.
            ASSERT_EQ(listed.size(), 1);
            EXPECT_TRUE(
                listed[0].startsWith(kUntitled + QStringLiteral(": warning: Aiken has no place")))
                << listed[0].toStdString();
        } else {
            EXPECT_EQ(back, shown);
            EXPECT_TRUE(listed.isEmpty()) << listed.join(QLatin1Char('\n')).toStdString();
        }
        listed.clear();
        EXPECT_EQ(shown.questions[0].hint, cp("подсказка"));
    }
}

// The name is refused by its extension before anything is written, and the error shows the
// accepted patterns.
TEST_F(InterchangeCommands, ExportRefusesANameOfNoKnownFormat) {
    desktop.saveNames.push_back(pathOf("out.doc"));
    w->exportCommand();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("*.gift")));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.doc"));
}

TEST_F(InterchangeCommands, PrintHandsTheBrowserOnePageThatHoldsTheQuestions) {
    w->printCommand();
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    const QUrl url = desktop.openedUrls[0];
    ASSERT_TRUE(url.isLocalFile());
    const QString page = url.toLocalFile();
    EXPECT_TRUE(page.endsWith(QStringLiteral(".html")));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Closed before removal, as Windows does not normally delete a file that is open. The text is
    // already in memory.
    file.close();
    QFile::remove(page);
    EXPECT_TRUE(text.contains(QStringLiteral("Q1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Q2")));
    EXPECT_TRUE(desktop.messages.empty());
}

// An .xml or .gift extension wins over the content, as the first two rows show with Aiken text,
// and a.GIFT shows that case does not matter. For .txt the content decides: an ANSWER: line, even
// indented or with CR LF endings, gives Aiken, unless the question has a GIFT answer block in
// braces. A name without an extension over text without answers falls back to GIFT.
TEST(InterchangeFiles, TheFormatComesFromTheExtensionOrTheContent) {
    struct Case {
        const char* path;
        std::string_view bytes;
        interchange::Format format;
    };
    const Case cases[] = {
        {"a.xml", "Q?\nA. x\nB. y\nANSWER: A\n", interchange::Format::MoodleXml},
        {"a.GIFT", "Q?\nA. x\nB. y\nANSWER: A\n", interchange::Format::Gift},
        {"a.txt", "Q?\nA. x\nB. y\nANSWER: A\n", interchange::Format::Aiken},
        {"a.txt", "Q?\r\nA. x\r\nB. y\r\n  ANSWER: B\r\n", interchange::Format::Aiken},
        {"a.txt", "Q? {=x ~y}\n", interchange::Format::Gift},
        {"a.txt", "Q? {=x ~y}\nANSWER: A\n", interchange::Format::Gift},
        {"a", "no answers\n", interchange::Format::Gift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + std::string(c.bytes));
        EXPECT_EQ(editor::importFormat(QString::fromLatin1(c.path), c.bytes), c.format);
    }
    using K = editor::ExportKind;
    EXPECT_EQ(editor::exportKind(QStringLiteral("/x/a.gift")), K::Gift);
    EXPECT_EQ(editor::exportKind(QStringLiteral("a.TXT")), K::Aiken);
    EXPECT_EQ(editor::exportKind(QStringLiteral("a.xml")), K::MoodleXml);
    EXPECT_EQ(editor::exportKind(QStringLiteral("a.html")), K::Page);
    EXPECT_EQ(editor::exportKind(QStringLiteral("a.htm")), K::Page);
    EXPECT_EQ(editor::exportKind(QStringLiteral("a.bse")), std::nullopt);
    // Without a dot the word is a plain file name, not an extension, so no kind is found.
    EXPECT_EQ(editor::exportKind(QStringLiteral("gift")), std::nullopt);
}

} // namespace
} // namespace editortest
