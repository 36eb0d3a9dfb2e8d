// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure.h"

#include <cerrno>

namespace bse {

std::string failureText(int e) {
    switch (e) {
    case ENOENT:
        return "Нет такого файла или папки";
    case EACCES:
    case EPERM:
        return "Нет доступа";
    case EISDIR:
        return "Это папка, а не файл";
    // Errno values are positive, so kNotRegularFile, which is -1, cannot clash with another label
    // here.
    case kNotRegularFile:
    case ENXIO:
    case ENODEV:
        return "Это не обычный файл";
    case ENOSPC:
    case EDQUOT:
        return "Нет места на диске";
    case EROFS:
        return "Носитель доступен только для чтения";
    case ENAMETOOLONG:
        return "Слишком длинное имя";
    case EINVAL:
    case EILSEQ:
        return "Недопустимое имя";
    case ENOTDIR:
        return "Часть пути не является папкой";
    case EEXIST:
        return "Файл уже существует";
    case ETXTBSY:
    case EBUSY:
    // On Linux EWOULDBLOCK is the same number as EAGAIN, which FileLock reports when its wait runs
    // out, so a lock timeout gets this text.
    case EWOULDBLOCK:
        return "Файл занят другой программой";
    case ELOOP:
        return "Слишком много ссылок в пути";
    case EMFILE:
    case ENFILE:
        return "Открыто слишком много файлов";
    case ENOMEM:
        return "Недостаточно памяти";
    case EFBIG:
        return "Файл слишком велик";
    case EIO:
        return "Ошибка чтения или записи на носителе";
    case 0:
        return "Неизвестная ошибка";
    default:
        return "Ошибка ввода-вывода (код " + std::to_string(e) + ")";
    }
}

std::string failureText(const std::error_code& ec) {
    // On POSIX the value in these two categories is an errno, so the switch can read it. In
    // another category the same number means something else (a 2 there need not be ENOENT), hence
    // that category's own message.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return failureText(ec.value());
    return ec.message();
}

} // namespace bse
