// SPDX-License-Identifier: GPL-3.0-or-later
#include "shellAssociation.h"

#include "base.h"
#include "desktop.h"
#include "path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace editor {

namespace {

const QString kStoreFolder = QStringLiteral("Quizwright");
const QString kExportHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxKeyPartLength = 255;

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
// \ escaped by a backslash, where it holds a character the rules reserve;
// as it is otherwise, as tools that take the first word of the line for the
// program (xdg-mime) read it.
QString quotedArgument(const QString& arg) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (!arg.isEmpty() && std::none_of(arg.begin(), arg.end(), [](QChar c) {
            return kReserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
        }))
        return arg;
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
                          "TryExec=%4\n"
                          "Exec=%1\n"
                          "MimeType=%2;\n"
                          "Icon=%3\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(desktopExecLine(runnerPath), kBaseMimeType, kBaseIconName,
             desktopStringValue(runnerPath));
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

// The bytes of a file, nothing when it is missing or does not read.
std::optional<std::string> bytesOf(const QString& path) {
    bse::Result<std::string> bytes = bse::readFile(ui::toFsPath(path));
    return bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt;
}

// Writes bytes to path unless it holds them already: true when it wrote.
bool writeText(const QString& path, const QByteArray& bytes) {
    const std::string_view wanted(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const std::optional<std::string> old = bytesOf(path); old && *old == wanted)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return static_cast<bool>(bse::writeFileAtomically(ui::toFsPath(path), wanted));
}

// The text of a file, empty when it is missing or does not read.
QString textOf(const QString& path) {
    return QString::fromStdString(bytesOf(path).value_or(std::string()));
}

// Starts one of the desktop's cache tools on folder, when it is installed,
// and leaves it running on its own: the chooser never waits for it.
bool startTool(const QString& name, const QString& folder) {
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QProcess tool;
    tool.setProgram(exe);
    tool.setArguments({folder});
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    return tool.startDetached();
}

// Reads a string value of a desktop file back: its escapes undone.
QString desktopStringText(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar n = value[++i];
        out += n == QLatin1Char('n')   ? QChar('\n')
               : n == QLatin1Char('t') ? QChar('\t')
               : n == QLatin1Char('r') ? QChar('\r')
               : n == QLatin1Char('s') ? QChar(' ')
                                       : n;
    }
    return out;
}

// The arguments of an Exec line whose string escapes are undone: quoted
// ones with their backslash escapes, %% as %.
QStringList execArguments(const QString& line) {
    QStringList args;
    QString arg;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < line.size())
                arg += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                arg += c;
        } else if (c == QLatin1Char(' ')) {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else {
            quoted = c == QLatin1Char('"');
            if (!quoted)
                arg += c;
            inArg = true;
        }
    }
    if (inArg)
        args << arg;
    for (QString& a : args)
        a.replace(QLatin1String("%%"), QLatin1String("%"));
    return args;
}

// The value of key in the lines of a desktop entry, escapes undone.
std::optional<QString> entryValue(const QString& entryText, const QString& key) {
    for (const QString& line : entryText.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return desktopStringText(line.mid(key.size() + 1));
    return std::nullopt;
}

} // namespace

std::optional<QString> withUserDefault(const QString& text, bool ours) {
    static const QString kGroup = QStringLiteral("[Default Applications]");
    const QString key = kBaseMimeType + QLatin1Char('=');
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    qsizetype group = -1, line = -1, groupEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            if (group >= 0 && groupEnd == lines.size())
                groupEnd = i;
            if (t == kGroup && group < 0)
                group = i;
        } else if (group >= 0 && groupEnd == lines.size() && t.startsWith(key)) {
            line = i;
        }
    }
    QStringList ids;
    if (line >= 0)
        ids = lines[line].trimmed().mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (ours == (ids.value(0) == kUserEntryId) && (ours || !ids.contains(kUserEntryId)))
        return std::nullopt;
    ids.removeAll(kUserEntryId);
    if (ours)
        ids.prepend(kUserEntryId);
    const QString value = key + ids.join(QLatin1Char(';')) + QLatin1Char(';');
    if (line >= 0 && ids.isEmpty())
        lines.removeAt(line);
    else if (line >= 0)
        lines[line] = value;
    else if (group >= 0)
        lines.insert(group + 1, value);
    else
        lines << kGroup << value;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// Makes the user's entry the default for the base type, or no longer.
bool setUserDefault(const QString& configDir, bool ours) {
    if (configDir.isEmpty())
        return false;
    const QString path = mimeAppsPath(configDir);
    const std::optional<QString> text = withUserDefault(textOf(path), ours);
    return text && writeText(path, text->toUtf8());
}

// The runner of the user's entry is gone: an entry nobody can start.
bool entryIsStale(const QString& dataDir) {
    const QString entry = desktopEntryPath(dataDir);
    if (!QFileInfo::exists(entry))
        return false;
    const QString runner = entryRunner(textOf(entry));
    return runner.isEmpty() || !QFileInfo(runner).isExecutable();
}

void startToolsFor(const Places& places, bool mimeChanged, bool entriesChanged,
                   AssociationChanges& changes) {
    if (!places.runDesktopTools)
        return;
    const QString mime = places.dataDir + QStringLiteral("/mime");
    const QString apps = places.dataDir + QStringLiteral("/applications");
    if ((mimeChanged || !QFileInfo::exists(mime + QStringLiteral("/mime.cache"))) &&
        startTool(QStringLiteral("update-mime-database"), mime))
        changes.started << QStringLiteral("update-mime-database");
    if ((entriesChanged || !QFileInfo::exists(apps + QStringLiteral("/mimeinfo.cache"))) &&
        startTool(QStringLiteral("update-desktop-database"), apps))
        changes.started << QStringLiteral("update-desktop-database");
}

// A portable copy's files: its runner's entry, the type, its icon, and the
// entry as the user's default for the type.
void writeDesktopFiles(const Places& places, AssociationChanges& changes) {
    if (places.dataDir.isEmpty())
        return;
    const QString runner = programFolder(places.programDir) + QStringLiteral("test");
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        const bool wrote = writeText(path, bytes);
        if (wrote)
            changes.written << path;
        return wrote;
    };
    const bool mimeChanged = write(mimePackagePath(places.dataDir), mimePackage().toUtf8());
    const bool entryChanged =
        write(desktopEntryPath(places.dataDir), desktopEntry(runner).toUtf8());
    write(baseIconPath(places.dataDir), QByteArray(kBaseIconSvg));
    if (setUserDefault(places.configDir, true))
        changes.written << mimeAppsPath(places.configDir);
    startToolsFor(places, mimeChanged, entryChanged, changes);
}

// An installed suite writes nothing of the user's; an entry a portable copy
// left whose runner is gone is dropped, with the user's default naming it.
void dropStaleEntry(const Places& places, AssociationChanges& changes) {
    if (places.dataDir.isEmpty() || !entryIsStale(places.dataDir))
        return;
    const QString entry = desktopEntryPath(places.dataDir);
    if (!QFile::remove(entry))
        return;
    changes.written << entry;
    if (setUserDefault(places.configDir, false))
        changes.written << mimeAppsPath(places.configDir);
    startToolsFor(places, false, true, changes);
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

QString mimeAppsPath(const QString& configDir) {
    return configDir + QStringLiteral("/mimeapps.list");
}

QString entryRunner(const QString& entryText) {
    if (const std::optional<QString> tryExec = entryValue(entryText, QStringLiteral("TryExec")))
        return *tryExec;
    const std::optional<QString> exec = entryValue(entryText, QStringLiteral("Exec"));
    if (!exec)
        return {};
    const QStringList args = execArguments(*exec);
    // env --chdir=FOLDER ./NAME %f, for a folder whose path holds %.
    if (args.value(0) == QLatin1String("env") &&
        args.value(1).startsWith(QLatin1String("--chdir=")))
        return QDir::cleanPath(QDir(args[1].mid(8)).filePath(args.value(2)));
    return args.value(0);
}

AssociationChanges writeShellAssociation(ui::Desktop& desktop, QWidget* parent,
                                         const Places& places) {
    AssociationChanges changes;
    if (places.installed) {
        dropStaleEntry(places, changes);
        return changes;
    }
    const QString store = registryStorePath(places.dataDir, HKEY_CLASSES_ROOT);
    const std::optional<std::string> storeBefore = bytesOf(store);
    for (const RegRow& row : associationRows(places))
        setRegValue(desktop, parent, places.dataDir, HKEY_CLASSES_ROOT, row.key, QString(),
                    row.data);
    if (!places.dataDir.isEmpty() && bytesOf(store) != storeBefore)
        changes.written << store;
    writeDesktopFiles(places, changes);
    return changes;
}

} // namespace editor
