// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which interchange format a file of the editor's Import and Export is in.
#include "interchange.h"

#include <QString>
#include <optional>
#include <string_view>

namespace editor {

// The format of a file to import: Moodle XML for .xml, GIFT for .gift, and
// for any other name Aiken when a line opens with "ANSWER:" and no brace
// (GIFT's answer block) occurs, otherwise GIFT.
interchange::Format importFormat(const QString& path, std::string_view bytes);

// What an export writes, by the extension of the chosen name (any case):
// .gift GIFT, .txt Aiken, .xml Moodle XML, .html or .htm the printable page.
enum class ExportKind { Gift, Aiken, MoodleXml, Page };
std::optional<ExportKind> exportKind(const QString& path);

} // namespace editor
