// SPDX-License-Identifier: GPL-3.0-or-later
#include "shellAssociation.h"

#include "base.h"
#include "desktop.h"
#include "path.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <filesystem>
#include <optional>
#include <vector>

namespace editor {

namespace {

const QString kStoreFolder = QStringLiteral("Quizwright");
const QString kExportHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxKeyPartLength = 255;
constexpr int kToolTimeoutMs = 5000;

bool hasControlCharacter(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The store holds a request only when it can be written as a section line
// and a value line of the export format.
bool storable(const QString& root, const QString& keyPath, const QString& valueName) {
    if (root.compare(HKEY_CLASSES_ROOT, Qt::CaseInsensitive) != 0)
        return false;
    if (keyPath.isEmpty() || hasControlCharacter(keyPath) || hasControlCharacter(valueName))
        return false;
    for (const QString& part : keyPath.split(QLatin1Char('\\')))
        if (part.isEmpty() || part.size() > kMaxKeyPartLength)
            return false;
    return true;
}

// --- The export format -------------------------------------------------

// One value of a key, or a comment line, as its text in the file (several
// physical lines when a hex value runs on).
struct Entry {
    std::optional<QString> name; // "" for the default value; none for a comment
    QString text;
};

struct Section {
    QString key; // the text between the brackets
    std::vector<Entry> entries;
};

QString escaped(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The name an entry line sets: "" for "@=", the unescaped quoted name for
// "\"name\"=", nothing for anything else.
std::optional<QString> entryName(const QString& line) {
    if (line.startsWith(QLatin1String("@=")))
        return QString();
    if (!line.startsWith(QLatin1Char('"')))
        return std::nullopt;
    QString name;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            name += line[++i];
        } else if (c == QLatin1Char('"')) {
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('='))
                return name;
            return std::nullopt;
        } else {
            name += c;
        }
    }
    return std::nullopt;
}

QString decodeStore(const QByteArray& bytes) {
    if (bytes.startsWith("\xff\xfe")) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        return decode(bytes.mid(2));
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    return decode(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
}

// The export's own encoding: UTF-16LE with a byte order mark.
QByteArray encodeStore(const QString& text) {
    QStringEncoder encode(QStringEncoder::Utf16LE);
    return QByteArray("\xff\xfe", 2) + QByteArray(encode(text));
}

bool isSectionLine(const QString& line) {
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

std::vector<Section> parseStore(const QString& text) {
    std::vector<Section> sections;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (isSectionLine(line.trimmed())) {
            const QString t = line.trimmed();
            sections.push_back({t.mid(1, t.size() - 2), {}});
            continue;
        }
        if (line.trimmed().isEmpty() || sections.empty())
            continue; // blank lines and the header are written anew
        Entry entry{entryName(line), line};
        // A value ending in a backslash runs on into the next line.
        while (entry.text.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            entry.text += kCrLf + next;
        }
        sections.back().entries.push_back(entry);
    }
    return sections;
}

QString formatStore(const std::vector<Section>& sections) {
    QString out = kExportHeader + kCrLf + kCrLf;
    for (const Section& s : sections) {
        out += QLatin1Char('[') + s.key + QLatin1Char(']') + kCrLf;
        for (const Entry& e : s.entries)
            out += e.text + kCrLf;
        out += kCrLf;
    }
    return out;
}

// A string value holding a line break cannot stand in quotes; the export
// then writes it as hex(1): its UTF-16LE bytes with the terminating zero.
QString valueText(const QString& data) {
    if (!hasControlCharacter(data))
        return QLatin1Char('"') + escaped(data) + QLatin1Char('"');
    QByteArray bytes = QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(data));
    bytes.append(2, '\0');
    QStringList hex;
    for (char b : bytes)
        hex << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0'));
    return QStringLiteral("hex(1):") + hex.join(QLatin1Char(','));
}

Entry valueEntry(const QString& name, const QString& data) {
    const QString lhs =
        name.isEmpty() ? QStringLiteral("@") : QLatin1Char('"') + escaped(name) + QLatin1Char('"');
    return {name, lhs + QLatin1Char('=') + valueText(data)};
}

Section& sectionFor(std::vector<Section>& sections, const QString& key) {
    for (Section& s : sections)
        if (s.key.compare(key, Qt::CaseInsensitive) == 0)
            return s;
    sections.push_back({key, {}});
    return sections.back();
}

// Creates the key and every missing key along its path, as RegCreateKey
// does, and hands back the key's own section.
Section& createKey(std::vector<Section>& sections, const QString& root, const QString& keyPath) {
    QString key = root;
    for (const QString& part : keyPath.split(QLatin1Char('\\'))) {
        key += QLatin1Char('\\') + part;
        sectionFor(sections, key);
    }
    return sectionFor(sections, key);
}

void setValue(Section& section, const QString& name, const QString& data) {
    const Entry entry = valueEntry(name, data);
    for (Entry& e : section.entries) {
        if (e.name && e.name->compare(name, Qt::CaseInsensitive) == 0) {
            e = entry;
            return;
        }
    }
    section.entries.push_back(entry);
}

// Reads the store; nothing when a store is there but cannot be read, so
// that it is never overwritten by a partial one.
std::optional<std::vector<Section>> readStore(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::vector<Section>{};
    const bse::Result<std::string> bytes = bse::readFile(ui::toFsPath(path));
    if (!bytes)
        return std::nullopt;
    return parseStore(decodeStore(QByteArray::fromStdString(*bytes)));
}

// --- The desktop's files ---------------------------------------------------

// Desktop Entry quoting of one argument: in double quotes, with ", `, $ and
// \ escaped by a backslash.
QString quotedArgument(const QString& arg) {
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// The escapes of a string value in a desktop file.
QString desktopStringValue(const QString& s) {
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString mimePackage() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Base file</comment>\n"
               "    <comment xml:lang=\"ru\">Файл базы</comment>\n"
               "    <icon name=\"%2\"/>\n"
               "    <glob pattern=\"*.bse\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(kBaseMimeType, kBaseIconName);
}

QString desktopEntry(const QString& runnerPath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Load Base\n"
                          "Name[ru]=Загрузить базу\n"
                          "Exec=%1\n"
                          "MimeType=%2;\n"
                          "Icon=%3\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(desktopExecLine(runnerPath), kBaseMimeType, kBaseIconName);
}

// A sheet with a folded corner, a title band and ticked answer lines.
const char* const kBaseIconSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <path d="M12 4 H42 L54 16 V60 H12 Z" fill="#ffffff" stroke="#34495e" stroke-width="2" stroke-linejoin="round"/>
  <path d="M42 4 V16 H54" fill="#d6dde4" stroke="#34495e" stroke-width="2" stroke-linejoin="round"/>
  <rect x="17" y="20" width="32" height="7" rx="1" fill="#2e6db4"/>
  <g stroke="#34495e" stroke-width="2" fill="none">
    <rect x="18" y="32" width="6" height="6"/>
    <rect x="18" y="42" width="6" height="6"/>
    <rect x="18" y="52" width="6" height="5"/>
    <line x1="28" y1="35" x2="48" y2="35"/>
    <line x1="28" y1="45" x2="48" y2="45"/>
    <line x1="28" y1="54.5" x2="44" y2="54.5"/>
  </g>
  <path d="M19 44.5 L21 47 L26 40" stroke="#2a9d3a" stroke-width="2.5" fill="none" stroke-linecap="round"/>
</svg>
)svg";

void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    (void)bse::writeFileAtomically(ui::toFsPath(path),
                                   std::string_view(bytes.constData(), bytes.size()));
}

// Runs one of the desktop's cache tools on folder, when it is installed;
// a tool that hangs is stopped rather than waited for.
void runTool(const QString& name, const QString& folder) {
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcess tool;
    tool.setProgram(exe);
    tool.setArguments({folder});
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start();
    if (!tool.waitForStarted(kToolTimeoutMs))
        return;
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished(kToolTimeoutMs);
    }
}

void writeDesktopFiles(const Places& places) {
    if (places.dataDir.isEmpty())
        return;
    const QString runner = programFolder(places.programDir) + QStringLiteral("test");
    writeText(mimePackagePath(places.dataDir), mimePackage().toUtf8());
    writeText(desktopEntryPath(places.dataDir), desktopEntry(runner).toUtf8());
    writeText(baseIconPath(places.dataDir), QByteArray(kBaseIconSvg));
    if (!places.runDesktopTools)
        return;
    runTool(QStringLiteral("update-mime-database"), places.dataDir + QStringLiteral("/mime"));
    runTool(QStringLiteral("update-desktop-database"),
            places.dataDir + QStringLiteral("/applications"));
}

} // namespace

QString registryStorePath(const QString& dataDir, const QString& root) {
    return dataDir + QLatin1Char('/') + kStoreFolder + QLatin1Char('/') + root +
           QStringLiteral(".reg");
}

bool setRegValue(ui::Desktop& desktop, QWidget* parent, const QString& dataDir, const QString& root,
                 const QString& keyPath, const QString& valueName, const QString& data) {
    if (!storable(root, keyPath, valueName)) {
        desktop.message(parent, QStringLiteral("Введено неправильное имя"), ui::Icon::Critical);
        return false;
    }
    if (dataDir.isEmpty())
        return true; // no data folder to write to: as a refused write
    const QString path = registryStorePath(dataDir, HKEY_CLASSES_ROOT);
    std::optional<std::vector<Section>> sections = readStore(path);
    if (!sections)
        return true; // a store we cannot read goes unnoticed, like a refused write
    setValue(createKey(*sections, HKEY_CLASSES_ROOT, keyPath), valueName, data);
    writeText(path, encodeStore(formatStore(*sections)));
    return true;
}

QString programFolder(const QString& programDir) {
    return programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
}

std::array<RegRow, 6> associationRows(const Places& places) {
    const QString folder = programFolder(places.programDir);
    return {{
        {QStringLiteral(".bse"), QStringLiteral("Varnekon.BaseFile")},
        {QStringLiteral("Varnekon.BaseFile"), QStringLiteral("Base file")},
        {QStringLiteral("Varnekon.BaseFile\\defaulticon"), folder + places.exeName + ",1"},
        {QStringLiteral("Varnekon.BaseFile\\Shell"), QStringLiteral("Load")},
        {QStringLiteral("Varnekon.BaseFile\\Shell\\Load"), QStringLiteral("&Load Base")},
        {QStringLiteral("Varnekon.BaseFile\\Shell\\Load\\command"),
         QLatin1Char('"') + folder + QStringLiteral("test\" %1")},
    }};
}

QString desktopExecLine(const QString& runnerPath) {
    // GLib looks for the program of an Exec line before it turns %% back
    // into %, and ignores an entry whose program it does not find: a runner
    // whose path holds % is started by env from its folder instead, so that
    // the program GLib looks for is env. (--chdir takes any folder, also one
    // with =, which env would take for a variable before the program.)
    QStringList args;
    if (runnerPath.contains(QLatin1Char('%'))) {
        const QFileInfo runner(runnerPath);
        args << QStringLiteral("env") << quotedArgument(QStringLiteral("--chdir=") + runner.path())
             << quotedArgument(QStringLiteral("./") + runner.fileName());
    } else {
        args << quotedArgument(runnerPath);
    }
    // The quoting comes first; a literal % is doubled so that it is no
    // field code; the string escapes of the file go on top of both.
    QString line = args.join(QLatin1Char(' '));
    line.replace(QLatin1Char('%'), QLatin1String("%%"));
    return desktopStringValue(line + QStringLiteral(" %f"));
}

QString mimePackagePath(const QString& dataDir) {
    return dataDir + QStringLiteral("/mime/packages/quizwright-bse.xml");
}

QString desktopEntryPath(const QString& dataDir) {
    return dataDir + QStringLiteral("/applications/quizwright-test.desktop");
}

QString baseIconPath(const QString& dataDir) {
    return dataDir + QStringLiteral("/icons/hicolor/scalable/mimetypes/") + kBaseIconName +
           QStringLiteral(".svg");
}

void writeShellAssociation(ui::Desktop& desktop, QWidget* parent, const Places& places) {
    for (const RegRow& row : associationRows(places))
        setRegValue(desktop, parent, places.dataDir, HKEY_CLASSES_ROOT, row.key, QString(),
                    row.data);
    writeDesktopFiles(places);
}

} // namespace editor
