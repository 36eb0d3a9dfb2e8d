// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile.h"

#include "cp1251.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hostile {
namespace fs = std::filesystem;

// Supplies the hostile inputs that tests share and puts the files among them on disk. The texts
// and the files are two tables, each built on first use and handed out by reference, so they stay
// valid until the program ends. baseWith places one text in every text field of a base, and
// several entries of the file table take their content from it. A test passes an entry and a
// folder to make, which chooses the system call by the entry's kind.
const std::vector<Text>& texts() {
    static const std::vector<Text> all = [] {
        // The last two columns differ only for bytes above ASCII. In Windows-1251 the byte D0 is
        // the letter U+0420, in UTF-8 D0 A0, and B0 is the degree sign, in UTF-8 C2 B0; so two
        // bytes are shown as four. The unassigned 98 becomes U+0098.
        std::vector<Text> t = {
            {"bold markup", "<b>x</b>", "<b>x</b>"},
            {"an image of an endless device", "<img src=\"/dev/zero\">", "<img src=\"/dev/zero\">"},
            {"an image of a FIFO", "<img src=\"fifo.bse\">", "<img src=\"fifo.bse\">"},
            {"a link", "<a href=\"file:///etc/passwd\">x</a>",
             "<a href=\"file:///etc/passwd\">x</a>"},
            {"an entity", "&lt;&amp;", "&lt;&amp;"},
            {"a carriage return", "a\rb", "a\rb"},
            {"a tab and a bell", "a\tb\x07", "a\tb\x07"},
            {"the unassigned byte 0x98", "\x98", "\xC2\x98"},
            {"UTF-8 read as Windows-1251", "\xD0\xB0", "\xD0\xA0\xC2\xB0"},
        };
        // 65536 letters without a space, so there is no place between words to wrap the line.
        t.push_back({"a line of 64 KiB", std::string(1 << 16, 'w'), std::string(1 << 16, 'w')});
        return t;
    }();
    return all;
}

// text goes in byte for byte, so it must already be in Windows-1251 and hold no line feed, which
// would break the field in two.
std::string baseWith(const std::string& text) {
    // The source is UTF-8 but the base is Windows-1251, so this fixed comment is converted before
    // it joins the other bytes.
    const std::string comment = bse::cp1251FromUtf8(" 'Не изменяйте параметры этой строки!!!");
    std::string b = "[VarnekonBaseFile.2.0]\r\n//" + text + "\r\n";
    b += "ALLTIME=00:00:00" + comment + "\r\nTIMEONQUESTION=00:00:00" + comment + "\r\n";
    b += "[QUESTION]=" + text + "\r\n";
    for (int k = 1; k <= 4; ++k)
        b += "ANSWER" + std::to_string(k) + "=" + text + "\r\n";
    b += "HELP=" + text + "\r\nflag=1\r\n";
    for (const char* key : {"SHOW_TIME", "SHOW_QUESTIONTIME", "SHOW_QUESTIONTEST",
                            "SHOW_FALSEANSWERS", "SHOW_TRUEANSWERS", "SHOW_NUM"})
        b += std::string(key) + "=True\r\n";
    return b;
}

const std::vector<File>& files() {
    static const std::vector<File> all = {
        {"a FIFO", "fifo.bse", File::Fifo, {}},
        {"a link to an endless device", "zero.bse", File::DeviceLink, {}},
        // A header line first, so that only the size can refuse it.
        {"a huge sparse file", "sparse.bse", File::Sparse,
         "[VarnekonBaseFile.2.0]\r\n//sparse\r\n"},
        {"a folder named like a base", "folder.bse", File::Directory, {}},
        {"a Windows-1251 file name", "\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF.bse", File::Bytes,
         baseWith("\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF")},
        {"an ill-formed UTF-8 file name", "\xFF\xFE\xC0\xAF.bse", File::Bytes, baseWith("ff")},
        {"a name with a tab and a line break", "tab\there\nnewline.bse", File::Bytes,
         baseWith("t\tt")},
        {"a header line of 3 MiB zeros", "zeros.bse", File::Bytes, std::string(3 << 20, '\0')},
        {"rich text in every field", "rich.bse", File::Bytes,
         baseWith("<b>x</b><img src=\"/dev/zero\">")},
        {"a huge sparse file of zeros", "holes.bse", File::Sparse, {}},
    };
    return all;
}

// A FIFO, link or directory is not made over an existing name and gives false, while the two kinds
// of regular file overwrite what is there.
bool make(const fs::path& folder, const File& file) {
    const fs::path p = folder / file.name;
    // With an error code the filesystem calls report failure through the result instead of
    // throwing.
    std::error_code ec;
    switch (file.kind) {
    case File::Fifo:
        return ::mkfifo(p.c_str(), 0644) == 0;
    case File::DeviceLink:
        fs::create_symlink("/dev/zero", p, ec);
        return !ec;
    case File::Directory:
        return fs::create_directory(p, ec);
    case File::Sparse: {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const std::string& head = file.bytes;
        // The first bytes are written, then ftruncate stretches the file to its full size; the gap
        // reads as zeros and takes no space where the file system supports holes. An entry without
        // first bytes passes too, since writing 0 bytes returns 0.
        const bool ok =
            ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
            ::ftruncate(fd, static_cast<off_t>(kSparseBytes)) == 0;
        ::close(fd);
        return ok;
    }
    case File::Bytes: {
        std::ofstream out(p, std::ios::binary);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // A failed open leaves the stream in a failed state as well, so this one test covers it.
        return static_cast<bool>(out);
    }
    }
    return false;
}

} // namespace hostile
