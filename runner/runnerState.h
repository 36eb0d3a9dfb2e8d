// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's program-wide state. main owns one for the life of the process
// and hands it to every window; a test makes a fresh one.
#include "base.h"
#include "journal.h"
#include "topics_ahead.h"
#include "windowText.h"

#include <QLockFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace store {
class Courier;
}

namespace runner {

struct RunnerState {
    // Where the program lies and what it was started with.
    QString ProgramDir;  // without a trailing "/" unless it is the root
    QString CommandLine; // the arguments after the program name, joined by single spaces
    // The command-line path is taken once per run; a start window loaded
    // again after a rejected base lists the topics instead.
    bool CommandLineTaken = false;
    // Held for the life of the process so that a second copy sees it.
    std::unique_ptr<QLockFile> InstanceLock;
    // The topic listing begun at the start, for the start window's first list.
    std::unique_ptr<TopicsAhead> TopicListingAhead;

    QString BasePath;
    QString TopicTitle;
    QString LearnerName;

    // The loaded base. Its texts stay Windows-1251 bytes in one shared buffer
    // and are decoded one question at a time as they are shown.
    bse::Base Base;
    int QuestionCount = 0;
    QString Questions(int q) const { return ui::fromCp1251(question(q).text); }
    QString Answer(int k, int q) const { return ui::fromCp1251(question(q).answers[k - 1]); }
    QString Answer1(int q) const { return Answer(1, q); }
    QString Answer2(int q) const { return Answer(2, q); }
    QString Answer3(int q) const { return Answer(3, q); }
    QString Answer4(int q) const { return Answer(4, q); }
    QString Hints(int q) const { return ui::fromCp1251(question(q).hint); }
    int RightAnswer(int q) const { return question(q).rightAnswer; }

    // Indexed 1 to QuestionCount; element 0 is unused.
    std::vector<std::int16_t> GivenAnswers;
    int CurrentQuestion = 0;
    int RightCount = 0;
    bool Chosen1 = false, Chosen2 = false, Chosen3 = false, Chosen4 = false;
    bool& Chosen(int k) {
        bool* flags[] = {&Chosen1, &Chosen2, &Chosen3, &Chosen4};
        return *flags[k - 1];
    }

    bool ShowTime = false;
    bool ShowQuestionTime = false;
    bool ShowQuestionTest = false;
    bool ShowFalseAnswers = false;
    bool ShowTrueAnswers = false;
    bool ShowNum = false;

    bool NoTestLimit = false;
    bool NoQuestionLimit = false;
    QString ResultTime;
    // Why the run ended, for the results journal.
    results::Ended RunEnded = results::Ended::Finished;
    // The school's results server, when one is set; its last owner waits
    // for the runs in flight.
    std::shared_ptr<store::Courier> ResultsServer;

private:
    bse::QuestionView question(int q) const {
        return Base.questions.at(static_cast<std::size_t>(q - 1));
    }
};

// A folder path followed by name, with one "/" between them.
inline QString joinPath(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

} // namespace runner
