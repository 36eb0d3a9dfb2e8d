// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A runner in a temporary program folder with a scripted desktop: its state,
// its windows found by name, and bases written in the folder.
#include "base.h"
#include "runnerState.h"
#include "runnerWindows.h"
#include "scripted_desktop.h"
#include "startWindow.h"
#include "testfs.h"
#include "windowText.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

namespace runnertest {

// A desktop whose message boxes run the pending deletions, as the event
// loop of a real modal box does; before the program's own loop runs, that
// includes windows closed during the start-up. duringMessage runs first,
// as events that come while the box is open (a timer tick). A box whose
// parent window is deleted meanwhile is counted: a real box goes with it.
class LoopingDesktop : public testui::ScriptedDesktop {
public:
    std::function<void()> duringMessage;
    int parentsLost = 0;

    ui::Answer message(QWidget* parent, const QString& text, ui::Icon icon, ui::Buttons buttons,
                       const QString& title, ui::Answer defaultAnswer) override {
        const QPointer<QWidget> kept(parent);
        if (auto during = std::exchange(duringMessage, nullptr))
            during();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (parent && !kept)
            ++parentsLost;
        return ScriptedDesktop::message(parent, text, icon, buttons, title, defaultAnswer);
    }
};

class RunnerFixture : public ::testing::Test {
protected:
    testfs::TempDir dir;
    testui::ScriptedDesktop desktop;
    runner::RunnerState state;
    // The program's wiring of its windows, as main() makes it.
    runner::RunnerWindows windows{state, desktop};

    // The user's data folder ($XDG_DATA_HOME), where the runner keeps what
    // the program folder refuses: a temporary one, never the real one.
    testfs::TempDir userData;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    RunnerFixture() {
        state.ProgramDir = QFile::decodeName(dir.path().c_str());
        qputenv("XDG_DATA_HOME", QFile::encodeName(qpath(userData.path())));
    }
    ~RunnerFixture() override {
        closeAll();
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }
    // The suite's folder in the user's data folder.
    std::filesystem::path userFolder() const { return userData / "quiz-suite"; }

    // The open (visible) top-level window named name, or null. A start
    // window has listed its topics: the list fills as it shows.
    template <class W> W* window(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) {
                auto* found = dynamic_cast<W*>(w);
                if constexpr (std::is_same_v<W, runner::StartWindow>)
                    if (found)
                        waitForTopics(*found);
                return found;
            }
        return nullptr;
    }
    // Until the start window's topic listing has ended (10 s at most).
    static void waitForTopics(runner::StartWindow& w) {
        const QPointer<runner::StartWindow> kept(&w);
        if (!QTest::qWaitFor([&] { return !kept || !kept->listing(); }, 10000))
            ADD_FAILURE() << "the topic listing did not end";
    }
    bool anyWindowOpen() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm")) && w->isVisible())
                return true;
        return false;
    }

    std::filesystem::path tests() const { return dir / "Tests"; }
    // Writes bytes as Tests/name (the folder made when missing).
    std::filesystem::path writeTopic(const std::string& name, std::string_view bytes) {
        std::filesystem::create_directories(tests());
        testfs::writeBytes(tests() / name, bytes);
        return tests() / name;
    }
    QString qpath(const std::filesystem::path& p) const { return QFile::decodeName(p.c_str()); }

    // Between the cases of a table: no windows, a desktop that has not ended
    // the program, no instance lock held.
    void freshProgram() {
        closeAll();
        desktop = testui::ScriptedDesktop();
        state.InstanceLock.reset();
    }

    // An ended run in state, as the recorder and the results window get it:
    // the answers given (0: the test time ran out before the question was
    // left), each question's right answer, and the time spent.
    void endRun(const QString& learner, const std::vector<int>& given,
                const std::vector<int>& rightAnswers, int spentSeconds = 277) {
        const bool timedOut = !given.empty() && given.back() == 0;
        const QString spent = QStringLiteral("%1:%2:%3")
                                  .arg(spentSeconds / 3600, 2, 10, QLatin1Char('0'))
                                  .arg(spentSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(spentSeconds % 60, 2, 10, QLatin1Char('0'));
        bse::BaseData d;
        d.title = "T";
        if (timedOut) {
            const std::string t = spent.toStdString();
            d.testLimit = {t.substr(0, 2), t.substr(3, 2), t.substr(6, 2)};
        }
        for (std::size_t q = 0; q < given.size(); ++q)
            d.questions.push_back({"Q", {"a", "b", "c", "d"}, "", rightAnswers.at(q)});
        bse::Result<bse::Base> base =
            bse::readBase(std::make_shared<const std::string>(bse::formatBase(d)));
        ASSERT_TRUE(base);
        runner::RunProgress p;
        p.answers = given;
        p.answers.back() = 0; // left by next() below
        p.question = static_cast<int>(given.size());
        for (std::size_t q = 0; q < given.size(); ++q)
            if (given[q] == 0) {
                p.question = static_cast<int>(q) + 1;
                break;
            }
        p.chosen = timedOut ? 1 : given.back();
        p.testTime = std::chrono::seconds(spentSeconds);
        state.Run = std::make_unique<runner::TestRun>(
            std::move(*base), runner::RunSubject{state.BasePath, state.TopicTitle, learner}, p,
            runner::SteadyTime(0));
        state.Run->tick(runner::SteadyTime(0));
        if (timedOut)
            state.Run->countDownTest();
        else
            state.Run->next(runner::SteadyTime(0));
        ASSERT_FALSE(state.Run->running());
    }

    static void closeAll() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm")) && !w->parentWidget())
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
    }
};

// Types text into widget key by key, Cyrillic included.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Whether a press on target and a move of the mouse move window along.
inline bool dragsWindow(QWidget* window, QWidget* target) {
    const auto send = [target](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, target->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    const QPoint before = window->pos();
    const QPoint start = target->mapToGlobal(QPoint(2, 2));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(17, 9), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(17, 9), Qt::NoButton);
    const bool moved = window->pos() == before + QPoint(17, 9);
    window->move(before);
    return moved;
}

// A base whose questions are given as records; title and flags as told.
inline std::string baseWith(std::vector<bse::BaseData::Record> questions,
                            std::string_view titleUtf8 = "Проба",
                            bse::Flags flags = {true, true, true, true, true, true}) {
    bse::BaseData d;
    d.title = bse::cp1251FromUtf8(titleUtf8);
    d.flags = flags;
    d.questions = std::move(questions);
    return bse::formatBase(d);
}

// A question with texts given in UTF-8.
inline bse::BaseData::Record question(std::string_view text, int right,
                                      std::array<std::string_view, 4> answers = {"a", "b", "c",
                                                                                 "d"},
                                      std::string_view hint = "") {
    bse::BaseData::Record r;
    r.question = bse::cp1251FromUtf8(text);
    for (std::size_t k = 0; k < 4; ++k)
        r.answers[k] = bse::cp1251FromUtf8(answers[k]);
    r.rightAnswer = right;
    r.hint = bse::cp1251FromUtf8(hint);
    return r;
}

} // namespace runnertest
