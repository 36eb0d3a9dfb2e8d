// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' command line and the folder they keep their files in.
#include "commandline.h"
#include "folder.h"
#include "version.h"

#include "testfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ask = ui::CommandLine::Ask;

// Checks the command line and the folder where the programs keep their files. parseCommandLine
// sorts the arguments into a request and a path, and answerVersionOrHelp prints the answer to an
// option or gives no status, so that the program runs on. findProgramFolder works out from the
// programs' directory, a setting file and the user's data folder whether the suite is installed
// and where its files go; prepareProgramFolder then fills that folder if the suite is installed.
// The folder tests build real directory trees under a TempDir.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// An option counts only as the sole argument and in its exact spelling. Anything else is a path,
// its arguments joined by one space, so a path with a space works even when the shell has split
// it. The path is filled in for an option too.
TEST(CommandLine, OnlyTheTwoExactWordsAreOptions) {
    struct Case {
        QStringList arguments;
        Ask ask;
        QString path;
    } const cases[] = {
        {{}, Ask::Run, QString()},
        {{QStringLiteral("--version")}, Ask::Version, QStringLiteral("--version")},
        {{QStringLiteral("--help")}, Ask::Help, QStringLiteral("--help")},
        // A base really named so is opened through a path.
        {{QStringLiteral("./--version")}, Ask::Run, QStringLiteral("./--version")},
        {{QStringLiteral("--version"), QStringLiteral("x")},
         Ask::Run,
         QStringLiteral("--version x")},
        {{QStringLiteral("--VERSION")}, Ask::Run, QStringLiteral("--VERSION")},
        {{QStringLiteral("-h")}, Ask::Run, QStringLiteral("-h")},
        {{QStringLiteral(" --help")}, Ask::Run, QStringLiteral(" --help")},
        // The whole tail is one path, spaces and all.
        {{QStringLiteral("/tmp/My"), QStringLiteral("Tests/a.bse")},
         Ask::Run,
         QStringLiteral("/tmp/My Tests/a.bse")},
    };
    for (const Case& c : cases) {
        const ui::CommandLine got = ui::parseCommandLine(c.arguments);
        // The arguments are joined with "|" in the message, so that a space inside an argument can
        // be told from the break between two.
        EXPECT_EQ(got.ask, c.ask) << c.arguments.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(got.path, c.path) << c.arguments.join(QLatin1Char('|')).toStdString();
    }
}

// Runs answerVersionOrHelp over "prog ARGUMENTS..."; what it printed in out.
std::optional<int> answer(std::vector<std::string> arguments, std::string& out) {
    // The name goes in front because argv[0] is the program and the arguments start at argv[1].
    arguments.insert(arguments.begin(), "prog");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers lead into the strings' own buffers, so they are taken after the insert, which
    // moves the strings; the vector must not change again before the call.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    // A real argv ends with a null pointer that argc does not count, which is why the count passed
    // below is arguments.size().
    argv.push_back(nullptr);
    // Capturing has to start before the call. GetCapturedStdout both ends it and hands over the
    // text, so every call of answer() leaves standard output as it found it.
    testing::internal::CaptureStdout();
    const std::optional<int> status = ui::answerVersionOrHelp(
        static_cast<int>(arguments.size()), argv.data(), "prog", "Usage: prog [BASE]\n");
    out = testing::internal::GetCapturedStdout();
    return status;
}

TEST(CommandLine, VersionAndHelpAreAnsweredAndAnythingElseRuns) {
    std::string out;
    // The comparison with 0 also fails on an empty optional, so this checks that the option was
    // answered as well as the status.
    EXPECT_EQ(answer({"--version"}, out), 0);
    EXPECT_EQ(out, std::string("prog ") + quiz::kVersion + "\n");

    EXPECT_EQ(answer({"--help"}, out), 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix: the caller's
    // usage text, followed by a blank line. The list of options comes after it.
    EXPECT_EQ(out.rfind("Usage: prog [BASE]\n\n", 0), 0u) << out;
    for (const char* option : {"  --help ", "  --version ", "./--version"})
        EXPECT_NE(out.find(option), std::string::npos) << option << " in " << out;

    // No argument, an option with a second word, a path and the short form: none is answered, so
    // each must give no status and print nothing.
    for (const std::vector<std::string>& runs :
         {std::vector<std::string>{}, {"--version", "x"}, {"./--help"}, {"-h"}}) {
        EXPECT_EQ(answer(runs, out), std::nullopt) << runs.size();
        EXPECT_EQ(out, "");
    }
}

// A prefix laid out as an installed suite: PREFIX/lib/quiz-suite with the
// programs, PREFIX/share/quiz-suite with the samples and the About text.
class InstalledFolder : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so root must stay above prefix, and
    // prefix above the paths built from it.
    testfs::TempDir root;
    QString prefix = qpath(root.path());
    QString programDir = prefix + QStringLiteral("/usr/lib/quiz-suite");
    QString shared = prefix + QStringLiteral("/usr/share/quiz-suite");
    QString setting = prefix + QStringLiteral("/etc/quiz-suite/folder");
    QString userData = prefix + QStringLiteral("/home/.local/share");

    // Makes the programs' directory, the shared samples and the parent of the setting file, but
    // neither the setting file nor the user's data folder. A test therefore starts as a first run
    // without a setting.
    void SetUp() override {
        QDir().mkpath(programDir);
        QDir().mkpath(shared + QStringLiteral("/Tests"));
        QDir().mkpath(QFileInfo(setting).path());
        testfs::writeBytes(root / "usr/share/quiz-suite/Tests/a.bse", testfs::sampleBase(1));
        testfs::writeBytes(root / "usr/share/quiz-suite/Tests/b.bse", testfs::sampleBase(2));
        testfs::writeBytes(root / "usr/share/quiz-suite/AboutTest.txt", "about\r\n");
    }
    // Works everything out anew at each call, so a test can write the setting first and see its
    // effect.
    ui::ProgramFolder find() const {
        return ui::findProgramFolder({programDir, setting, userData});
    }
};

TEST_F(InstalledFolder, WithoutTheSettingTheUsersDataFolder) {
    const ui::ProgramFolder f = find();
    EXPECT_TRUE(f.installed);
    EXPECT_EQ(f.path, userData + QStringLiteral("/quiz-suite"));
    // The path of the shared data was not passed in: it is found from the programs' directory,
    // /usr/lib/quiz-suite leading to /usr/share/quiz-suite.
    EXPECT_EQ(f.sharedData, shared);
}

// Only the first line of the setting counts, without the white space around it and without a
// closing slash: "  /srv/school/quiz/  \r" gives "/srv/school/quiz". An empty or relative path is
// passed over.
TEST_F(InstalledFolder, TheAdministratorsSettingNamesTheFolder) {
    struct Case {
        const char* setting;
        QString expected;
    } const cases[] = {
        {"/srv/school/quiz\n", QStringLiteral("/srv/school/quiz")},
        {"  /srv/school/quiz/  \r\nsecond line\n", QStringLiteral("/srv/school/quiz")},
        {"", QString()},                // empty: the user's folder
        {"relative/path\n", QString()}, // not a full path: the user's folder
    };
    for (const Case& c : cases) {
        // Each row overwrites the same file, so no row depends on the one before it.
        testfs::writeBytes(root / "etc/quiz-suite/folder", c.setting);
        const QString expected =
            c.expected.isEmpty() ? userData + QStringLiteral("/quiz-suite") : c.expected;
        EXPECT_EQ(find().path, expected) << c.setting;
    }
}

TEST_F(InstalledFolder, ASettingThatIsNoFileIsNotRead) {
    // SetUp made only the parent, so this creates a directory under the setting's own name. The
    // outcome must be the same as with no setting.
    QDir().mkpath(setting); // a folder where the file should be
    EXPECT_EQ(find().path, userData + QStringLiteral("/quiz-suite"));
}

TEST_F(InstalledFolder, AFreshFolderGetsTheSamplesOnceAndKeepsTheUsersFiles) {
    // Finding the folder creates no samples; that is left to prepareProgramFolder, which is called
    // twice below with the same result of find().
    const ui::ProgramFolder f = find();
    ui::prepareProgramFolder(f);
    const QString tests = f.path + QStringLiteral("/Tests/");
    EXPECT_EQ(testfs::readBytes((tests + QStringLiteral("b.bse")).toStdString()),
              testfs::sampleBase(2));
    // The samples are there to be edited in place, so the copy has to be writable.
    EXPECT_TRUE(QFileInfo(tests + QStringLiteral("a.bse")).isWritable());
    EXPECT_EQ(testfs::readBytes((f.path + QStringLiteral("/AboutTest.txt")).toStdString()),
              "about\r\n");

    // A teacher's changes survive the next start: a deleted sample stays
    // deleted, an edited About text stays edited.
    QFile::remove(tests + QStringLiteral("a.bse"));
    testfs::writeBytes((f.path + QStringLiteral("/AboutTest.txt")).toStdString(), "ours\r\n");
    // The folder now holds Tests and AboutTest.txt. Copying again would bring a.bse back and
    // replace "ours" with "about".
    ui::prepareProgramFolder(f);
    EXPECT_FALSE(QFileInfo::exists(tests + QStringLiteral("a.bse")));
    EXPECT_EQ(testfs::readBytes((f.path + QStringLiteral("/AboutTest.txt")).toStdString()),
              "ours\r\n");
}

TEST(PortableFolder, KeepsEverythingBesideThePrograms) {
    testfs::TempDir root;
    struct Case {
        const char* programDir;
        bool sharedBeside; // PREFIX/share/quiz-suite exists
    } const cases[] = {
        {"bin", true},                 // a build's or an archive's folder
        {"usr/lib/quiz-suite", false}, // the folder's name alone makes no installed suite
        {"opt/quiz", true},
    };
    QDir().mkpath(qpath(root / "usr/share/quiz-suite"));
    QDir().mkpath(qpath(root / "opt/share/quiz-suite"));
    for (const Case& c : cases) {
        const QString dir = qpath(root / c.programDir);
        QDir().mkpath(dir);
        // The removal lasts: the rows share one tree, so the order of the table matters, and the
        // row after this one also runs without usr/share/quiz-suite.
        if (!c.sharedBeside)
            QDir(qpath(root / "usr/share/quiz-suite")).removeRecursively();
        // An empty setting path stands for no setting. "/nowhere" would turn up in the found path
        // if the folder were wrongly taken for an installed one.
        const ui::ProgramFolder f =
            ui::findProgramFolder({dir, QString(), QStringLiteral("/nowhere")});
        EXPECT_FALSE(f.installed) << c.programDir;
        EXPECT_EQ(f.path, dir) << c.programDir;
        // Preparing a portable folder must leave it alone, so no Tests folder may appear beside
        // the programs.
        ui::prepareProgramFolder(f);
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Tests"))) << c.programDir;
    }
}

} // namespace
