// SPDX-License-Identifier: GPL-3.0-or-later
#include "result.h"

namespace bse {

// Maps a Failure code to fixed text through two parallel switches, one giving Russian messages and
// one short English names. Both return views of string literals, so the text stays valid for the
// whole run and nobody frees it. Neither switch has a default label, so a new code needs a case in
// both, or it reads as a format error.
std::string_view message(Failure f) {
    switch (f) {
    case Failure::EmptyFile:
        return "Пустой файл!";
    case Failure::NoQuestions:
        return "База не содержит вопросов!";
    case Failure::WrongHeader:
        return "Неверная кодировка базы!";
    case Failure::FormatError:
        // Shares the return after the switch, which also answers a value outside the enumerators.
        break;
    case Failure::PastEnd:
        return "Ввод за пределами конца файла";
    case Failure::CannotRead:
        return "Не удаётся прочитать файл";
    case Failure::CannotList:
        return "Не удаётся прочитать папку";
    case Failure::CannotWrite:
        return "Не удаётся сохранить файл";
    case Failure::CannotLock:
        return "Не удаётся открыть файл";
    case Failure::ServerFailed:
        return "Сбой сервера результатов";
    }
    return "Данный файл не соответствует кодировке Varnekon Base File 2.0";
}

std::string_view name(Failure f) {
    switch (f) {
    case Failure::EmptyFile:
        return "empty file";
    case Failure::NoQuestions:
        return "no questions";
    case Failure::WrongHeader:
        return "wrong header";
    case Failure::FormatError:
        // A default-built Error holds FormatError, so its name comes from here: "format error".
        break;
    case Failure::PastEnd:
        return "past end";
    case Failure::CannotRead:
        return "cannot read";
    case Failure::CannotList:
        return "cannot list";
    case Failure::CannotWrite:
        return "cannot write";
    case Failure::CannotLock:
        return "cannot lock";
    case Failure::ServerFailed:
        return "server failed";
    }
    return "format error";
}

} // namespace bse
