// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results journal "Results.csv": one record per ended test run, kept for
// the teacher. UTF-8 with a byte-order mark, ';' between fields, CR LF line
// ends, fields quoted as RFC 4180 says, a header row first.
#include "result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

// How a run ended: the last question answered, the test time limit ran out,
// the learner confirmed cancelling, or the runner stopped before any of these
// (the program or the computer went down) and the run was not taken up again.
enum class Ended { Finished, Time, Cancelled, Interrupted };

// "finished", "time", "cancelled", "interrupted": the names the results
// server stores, scripts read, and journals begun before the Russian titles
// hold; nothing for another text.
std::string_view endedName(Ended e);
std::optional<Ended> endedFromName(std::string_view name);
// "завершён", "время вышло", "остановлен", "прерван": the words a journal
// with Russian titles holds, for the teacher reading it in a spreadsheet.
std::string_view endedWord(Ended e);

// One ended run. Texts are UTF-8, as typed or as the base holds them.
struct JournalRecord {
    std::string date;    // local time, ISO 8601 with seconds and offset: 2026-12-21T14:03:05+03:00
    std::string topic;   // the base's title
    std::string base;    // the base's file name
    std::string learner; // as typed
    int questions = 0;
    int right = 0;
    int wrong = 0;
    std::string time;              // spent, H:MM:SS
    std::optional<Ended> ended;    // nothing where the source does not say (the old result log)
    std::vector<int> answers;      // chosen variant per question, 0 for none
    std::vector<int> rightAnswers; // the base's right answer per question; empty where unknown
    std::string host;              // the computer's name
    // The id the run got as it ended, the one the results server stores it
    // under; empty for runs written before runs had ids.
    std::string runId;
    // The columns that came later: nothing (an empty field) where the
    // writer did not keep them, and in a journal written before them.
    std::optional<int> continued; // how often the run was taken up again after the runner stopped
    std::optional<int> focusLost; // how often the test window lost the focus during the run
    std::string away;             // how long the test window was without the focus, H:MM:SS
    bool operator==(const JournalRecord&) const = default;
};

// The columns as journals begun before the Russian titles name them, in
// their order; `bsetool results --csv` names its columns so too. The date
// holds its offset there.
inline constexpr std::string_view kJournalColumns[] = {
    "date",  "topic",   "base",          "learner", "questions", "right",      "wrong", "time",
    "ended", "answers", "right_answers", "host",    "continued", "focus_lost", "away",  "run_id"};
// The columns every journal has; the ones after them came later, and a
// journal written before them reads without them. run_id stays last: a
// record cut short anywhere before its end lacks it or holds a part of it,
// so a torn record never reads as a whole one.
inline constexpr std::size_t kFirstJournalColumns = 12;
// The titles a journal begun now has, in the order it writes them: those
// of kJournalColumns in Russian, and after the date, which a spreadsheet
// reads as a date and time ("2026-12-21 14:03:05"), the UTC offset that
// belongs to it ("UTC+03:00"). "Код прогона" (run_id) stays last.
inline constexpr std::string_view kJournalTitles[] = {
    "Дата",      "Смещение UTC", "Тема",          "База",     "Ученик",     "Вопросов",
    "Верно",     "Неверно",      "Время",         "Итог",     "Ответы",     "Правильные ответы",
    "Компьютер", "Продолжений",  "Потерь фокуса", "Вне окна", "Код прогона"};

// Whether text is a run id as the runner makes them: a UUID's 36-character
// text form in lower case.
bool isRunId(std::string_view text);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The header row of a journal begun now, kJournalTitles, with its CR LF (no
// byte-order mark).
std::string journalHeader();
// One record as a row of a journal begun now, with its CR LF: the date as
// "2026-12-21 14:03:05" and its offset as "UTC+03:00" (a date of another
// form goes into the date column as it is, with no offset), the status in
// Russian. A text field that a spreadsheet would take for a formula (it
// begins with '=', '+', '-', '@', a tab or a CR) gets a leading apostrophe,
// and so does one that begins with an apostrophe, so that the reader can
// take exactly one off again.
std::string formatJournalRecord(const JournalRecord& record);
// The same row for a journal whose header has these columns, in its order,
// by their titles or their older names: a journal written before the later
// columns goes on without them, and a column this program does not know gets
// an empty field. Each column keeps the form its header gives it: the date
// holds its offset unless the header has the offset's column, and the status
// is in English under "ended", in Russian under "Итог".
std::string formatJournalRecord(const JournalRecord& record,
                                const std::vector<std::string>& columns);

// text as the journal writes it, guarded against being run as a formula: a
// leading apostrophe before '=', '+', '-', '@', a tab, a CR or an apostrophe.
std::string formulaGuarded(std::string_view text);

// A field written as CSV wants: quoted when it holds the separator, a quote,
// CR or LF, its quotes doubled.
std::string csvField(std::string_view text, char separator);

// Appends record to the journal at path under an exclusive lock (fcntl, so
// that it holds on network shares too), writing the byte-order mark and the
// header when the file is empty, in one write, synced before returning. A
// file begun earlier keeps its own columns (its header row says which). A
// write that fails part way is cut back. On failure the Error is CannotLock
// (the file could not be opened and locked) or CannotWrite, with the path
// and the system's reason.
bse::Result<void> appendJournalRecord(const std::filesystem::path& path,
                                      const JournalRecord& record);

// Moves a last row without its line end (a record torn by a program killed
// in its write, or a hand edit) of the journal open and locked at fd, path
// being its name, to the end of the file PATH.torn beside it, and cuts it off
// the journal: kept for a person, never read as whole. Whether there was one.
bse::Result<bool> setTornRowAside(int fd, const std::filesystem::path& path);

// What a read found: the records in file order, and a message with its line
// number for each row that could not be taken (the row is skipped).
struct JournalRead {
    std::vector<JournalRecord> records;
    std::vector<std::string> problems;
};

// Reads a journal's bytes: columns are found by the header's titles or their
// older names, so extra or reordered columns are fine, and the optional ones
// may be missing; a date and its offset in two columns make the record's one
// date again, and the status reads in either language. Rows of the wrong
// width, with numbers that do not read, or cut short (a run id that is not
// whole, a last row with no line end) are reported and skipped.
JournalRead readJournal(std::string_view bytes);

// Reads the runner's old result log "Result.res" (Windows-1251, one line per
// run: NAME= then two spaces and a number per question, "  True= R  False= W").
// Its records carry learner, answers and counts only.
JournalRead readResultLog(std::string_view bytes);

// True when bytes look like a journal (a byte-order mark or the header row)
// rather than a result log.
bool looksLikeJournal(std::string_view bytes);

// Reads a file of either kind; a file that cannot be read gives one problem.
JournalRead readResultsFile(const std::filesystem::path& path);

// The same read in one pass, record by record in file order, holding a block
// of the file and the row being read, never the whole file: take gets each
// record, problem each message readResultsFile would list, as they come.
void forEachResultsRecord(const std::filesystem::path& path,
                          const std::function<void(JournalRecord&&)>& take,
                          const std::function<void(std::string&&)>& problem);

// Where the streaming read gets its bytes: up to size of them into data, the
// count put there, 0 at the end.
using ByteSource = std::function<bse::Result<std::size_t>(char* data, std::size_t size)>;

// A journal file read in parts on as many threads: part p's records go to
// take(p, record) on part p's thread, in file order within the part; clear(p)
// says that what part p took is void (it is read again, or comes after a
// row that ends the read); the problems come after, in file order, as the
// one-pass read tells them. False, having taken nothing, where the file is
// not a journal whose header reads (the one-pass read then says why).
using PartTake = std::function<void(std::size_t part, JournalRecord&&)>;
bool forEachJournalRecordInParts(const std::filesystem::path& path, std::size_t parts,
                                 const PartTake& take,
                                 const std::function<void(std::size_t part)>& clear,
                                 const std::function<void(std::string&&)>& problem);

// How much the streaming read asks of a file at once.
inline constexpr std::size_t kStreamBlock = std::size_t{1} << 16;

// The streaming read as a source of records, one at a time, for a reader
// that takes from several files in turn (a merge by date).
class ResultsStream {
public:
    explicit ResultsStream(const std::filesystem::path& path);
    explicit ResultsStream(ByteSource source, std::size_t block = kStreamBlock);
    ~ResultsStream();
    ResultsStream(ResultsStream&&) noexcept;
    ResultsStream& operator=(ResultsStream&&) = delete;

    // The next record, nothing at the end; the problems met on the way to it
    // go to problem.
    std::optional<JournalRecord> next(const std::function<void(std::string&&)>& problem);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The streaming read over source, in reads of block bytes (more while one
// row is longer); a source that fails ends the read with its message.
void forEachResultsRecord(const ByteSource& source,
                          const std::function<void(JournalRecord&&)>& take,
                          const std::function<void(std::string&&)>& problem,
                          std::size_t block = kStreamBlock);

} // namespace results
