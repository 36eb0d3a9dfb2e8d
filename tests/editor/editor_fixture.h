// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A base file in a temporary folder, the editor window over it and a
// scripted desktop.
#include "baseModel.h"
#include "cp1251.h"
#include "editorWindow.h"
#include "scripted_desktop.h"
#include "testfs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace editortest {

using LineList = std::vector<std::string>;

inline LineList operator+(LineList a, const LineList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lines given in UTF-8 as Windows-1251 bytes, each ended by CR LF.
inline std::string bytesOf(const LineList& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += testfs::cp1251Lines({l});
    return out;
}

inline const LineList kFlagLines{"SHOW_TIME=True",         "SHOW_QUESTIONTIME=False",
                                 "SHOW_QUESTIONTEST=True", "SHOW_FALSEANSWERS=False",
                                 "SHOW_TRUEANSWERS=True",  "SHOW_NUM=False"};

// A base: the four header lines, the given question lines and the six
// display flag lines.
inline std::string baseOf(const LineList& questionLines,
                          const std::string& firstLine = "[VarnekonBaseFile.2.0]") {
    const LineList head{firstLine, "//Физика",
                        "ALLTIME=01:30:05 'Не изменяйте параметры этой строки!!!",
                        "TIMEONQUESTION=00:05:00 'Не изменяйте параметры этой строки!!!"};
    return bytesOf(head + questionLines + kFlagLines);
}

// One full question record.
inline LineList record(const std::string& q, const std::string& a1, const std::string& a2,
                       const std::string& a3, const std::string& a4, const std::string& hint,
                       const std::string& flag) {
    return {"[QUESTION]=" + q, "ANSWER1=" + a1, "ANSWER2=" + a2, "ANSWER3=" + a3,
            "ANSWER4=" + a4,   "HELP=" + hint,  "flag=" + flag};
}

class EditorTest : public testing::Test {
protected:
    testfs::TempDir dir;
    testui::ScriptedDesktop desktop;
    editor::EditorState m;
    std::unique_ptr<editor::EditorWindow> w;
    int chooserCalls = 0;

    QString pathOf(std::string_view name) const {
        return QString::fromStdString((dir / name).string());
    }

    editor::EditorWindow::LoadOutcome open(const std::string& bytes,
                                           std::string_view name = "base.bse") {
        testfs::writeBytes(dir / name, bytes);
        return openPath(pathOf(name));
    }

    editor::EditorWindow::LoadOutcome openPath(const QString& path) {
        m.BasePath = path;
        w = std::make_unique<editor::EditorWindow>(m, desktop);
        QObject::connect(w.get(), &editor::EditorWindow::chooserWanted, w.get(),
                         [this](bool modal) {
                             if (modal)
                                 ++chooserCalls;
                         });
        return w->loadBase();
    }

    // Opens a base of n questions whose texts name their number (Q1, a1, ...).
    void openSample(int n) {
        ASSERT_EQ(open(testfs::sampleBase(n)), editor::EditorWindow::LoadOutcome::Loaded);
    }

    QCheckBox* mark(int j) const { return w->noAnswerMarks_[static_cast<std::size_t>(j)]; }
    QLineEdit* answerBox(int j) const {
        QLineEdit* boxes[] = {w->answerBoxes_[1], w->answerBoxes_[2], w->answerBoxes_[3],
                              w->answerBoxes_[4]};
        return boxes[j - 1];
    }
    // The list entry the author would see selected.
    QString selectedEntry() const {
        const QModelIndexList rows = w->questionList_->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString() : QString();
    }
    QStringList listTexts() const {
        QStringList out;
        for (int r = 0; r < w->questionList_->model()->rowCount(); ++r)
            out << w->questionList_->model()->index(r, 0).data().toString();
        return out;
    }
    // The author picks list entry number (1-based).
    void pickEntry(int number) {
        w->questionList_->selectionModel()->setCurrentIndex(
            w->questionList_->model()->index(number - 1, 0), QItemSelectionModel::ClearAndSelect);
    }
    // The author clicks mark j.
    void clickMark(int j) { mark(j)->click(); }
    std::string s(const QString& text) const { return text.toStdString(); }
};

// The warning a save shows before it writes questions that cannot be
// answered right.
inline bool isUnanswerableWarning(const testui::Shown& s) {
    return s.text.startsWith(QStringLiteral("На эти вопросы нельзя ответить правильно:")) &&
           s.text.endsWith(QStringLiteral("Сохранить всё равно?")) && s.icon == ui::Icon::Warning &&
           s.buttons == ui::Buttons::YesNo;
}

// Windows-1251 bytes of a UTF-8 literal, for comparing model texts.
inline std::string cp(std::string_view utf8) {
    return bse::cp1251FromUtf8(utf8);
}

} // namespace editortest
