// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample topics shipped in Tests/ with the format library's own save.
// Usage: make_samples FOLDER
#include "base.h"
#include "cp1251.h"

#include <cstdlib>
#include <iostream>

namespace {

using Record = bse::BaseData::Record;

// The text in the bases' code page; a character the page lacks stops the
// program rather than turning into '?' in a shipped sample.
std::string cp1251(const char* utf8) {
    std::string bytes = bse::cp1251FromUtf8(utf8);
    // The bytes are decoded again and compared with the input, so a character lost in the
    // conversion shows up as a difference. A "☃" has no place in the page and could not come back
    // as itself, while "·" and "«" do.
    if (bse::utf8FromCp1251(bytes) != utf8) {
        std::cerr << "make_samples: not in Windows-1251: " << utf8 << '\n';
        std::exit(1);
    }
    return bytes;
}

// Builds one record from UTF-8 literals, passing each text through cp1251() so that the record
// holds only code page bytes. A question with fewer than four options passes "none" for the rest,
// after the real ones.
Record q(const char* text, const char* a1, const char* a2, const char* a3, const char* a4,
         int right, const char* hint) {
    Record r;
    r.question = cp1251(text);
    r.answers = {cp1251(a1), cp1251(a2), cp1251(a3), cp1251(a4)};
    r.hint = cp1251(hint);
    // Counted from 1 and stored as passed: 2 for "Столица Франции?" means "Париж", the second
    // answer. Reordering the answers of a question means changing this number too.
    r.rightAnswer = right;
    return r;
}

bse::BaseData geography() {
    bse::BaseData d;
    d.title = cp1251("География");
    // Limits are three texts of two digits, not numbers, so the leading zeros belong to the value.
    // This is the one topic here that sets both limits.
    d.testLimit = {"00", "05", "00"};
    d.questionLimit = {"00", "00", "30"};
    d.flags = {true, true, true, true, true, true};
    d.questions = {
        q("Столица Франции?", "Лион", "Париж", "Марсель", "none", 2, "Город на Сене"),
        q("Самая длинная река Европы?", "Дунай", "Днепр", "Волга", "Рейн", 3, ""),
        q("Какой океан самый большой?", "Атлантический", "Индийский", "Северный Ледовитый", "Тихий",
          4, "Его пересёк Магеллан"),
        q("Столица Австралии?", "Сидней", "Канберра", "Мельбурн", "Перт", 2,
          "Город построен специально как столица"),
        q("На каком материке находится Египет?", "Африка", "Азия", "Европа", "none", 1,
          "Там течёт Нил"),
        q("Самая высокая гора мира?", "Эльбрус", "Монблан", "Эверест (Джомолунгма)", "Килиманджаро",
          3, "Гималаи"),
        q("Какое озеро самое глубокое на Земле?", "Байкал", "Танганьика", "Ладожское", "Онежское",
          1, "Оно в Сибири"),
    };
    return d;
}

bse::BaseData arithmetic() {
    bse::BaseData d;
    d.title = cp1251("Арифметика");
    // The flags go by position, here with the second to fourth off. No limit is assigned, so both
    // stay as BaseData sets them up.
    d.flags = {true, false, false, false, true, true};
    d.questions = {
        q("Сколько будет 7 · 8?", "54", "56", "64", "48", 2, "Семью восемь"),
        q("Сколько будет 144 : 12?", "11", "12", "13", "14", 2, "12 · 12 = 144"),
        q("Чему равна половина от 250?", "125", "105", "150", "none", 1, ""),
        q("Какое число простое?", "21", "27", "29", "33", 3, "Делится только на 1 и на себя"),
        q("Сколько минут в трёх часах?", "120", "160", "180", "360", 3, "В часе 60 минут"),
        q("Чему равно 2 в пятой степени?", "10", "25", "32", "64", 3, "2 · 2 · 2 · 2 · 2"),
        q("Сколько будет 1000 - 1?", "999", "990", "909", "none", 1, ""),
        q("Какая дробь больше?", "1/2", "1/3", "2/5", "3/8", 1, "Приведите к общему знаменателю"),
    };
    return d;
}

bse::BaseData spelling() {
    bse::BaseData d;
    d.title = cp1251("Русская орфография");
    // Only the whole test gets a limit; questionLimit keeps its default.
    d.testLimit = {"00", "10", "00"};
    d.flags = {true, false, true, true, true, true};
    // Each question here has two or three real options, so this topic exercises the "none" slots
    // most.
    d.questions = {
        q("Как пишется слово?", "корова", "карова", "none", "none", 1, "Словарное слово"),
        q("Выберите правильное написание:", "извините", "извените", "none", "none", 1,
          "Проверить нельзя, запомните"),
        q("Где пишется мягкий знак?", "он учиться", "ему нравится учиться", "они учатся", "none", 2,
          "Что делать? — учиться"),
        q("Вставьте букву: ж..раф", "и", "ы", "none", "none", 1, "ЖИ-ШИ пиши с буквой И"),
        q("Как правильно?", "в течение дня", "в течении дня", "в теченье дня", "none", 1,
          "Предлог, а не река"),
        q("Слитно или раздельно: (не)смотря на дождь", "несмотря", "не смотря", "none", "none", 1,
          "Производный предлог"),
        q("Сколько букв «н» в слове «деревя..ый»?", "одна", "две", "none", "none", 2,
          "Исключения: стеклянный, оловянный, деревянный"),
    };
    return d;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_samples FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // All three topics are built before the loop starts, so a text that cp1251() refuses ends the
    // program before any file is saved.
    const std::pair<const char*, bse::BaseData> samples[] = {
        {"arithmetic.bse", arithmetic()},
        {"geography.bse", geography()},
        {"spelling.bse", spelling()},
    };
    for (const auto& [name, data] : samples) {
        // The first failed save ends the run with status 1, and samples saved before it stay in
        // the folder: if geography.bse fails, arithmetic.bse is already there and spelling.bse is
        // not tried.
        if (const bse::Result<void> saved = bse::saveBase(folder / name, data); !saved) {
            std::cerr << (folder / name).string() << ": " << saved.error().detail << '\n';
            return 1;
        }
    }
    return 0;
}
