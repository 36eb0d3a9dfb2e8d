// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the moodle_xml reader and its writer, and checks that reading the
// document question by question gives what parsing it whole gives.
#include "interchange_fuzz.h"
#include "reading.h"

namespace {

using interchange::Parsed;

// Compares the questions pairwise and in order. The source views are compared by address and
// length, not by content: the same words taken from another place in the input count as a
// difference, so both results must come from one buffer.
bool sameItems(const Parsed& a, const Parsed& b) {
    if (a.items.size() != b.items.size())
        return false;
    for (std::size_t k = 0; k < a.items.size(); ++k) {
        const interchange::Item &x = a.items[k], &y = b.items[k];
        if (x.line != y.line || x.text != y.text || x.answers != y.answers || x.right != y.right ||
            x.hint != y.hint || x.title != y.title || x.source.data() != y.source.data() ||
            x.source.size() != y.source.size())
            return false;
    }
    return true;
}

void compareWithWhole(std::string_view bytes) {
    // As an import reads it: without the byte-order mark.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Bytes that are not UTF-8 end the comparison here, so the two readers are compared on valid
    // text alone.
    if (interchange::text::firstBadUtf8(bytes) != std::string_view::npos)
        return;
    Parsed parts, whole;
    const bse::Result<void> a = interchange::reading::readMoodleXml(bytes, parts);
    const bse::Result<void> b = interchange::reading::readMoodleXmlWhole(bytes, whole);
    // Agreement on success comes first: the error is looked at only where both failed, and the
    // questions only where both succeeded.
    interchange_fuzz::require(a.ok() == b.ok(), "in parts and whole disagree on readability");
    if (!a.ok()) {
        interchange_fuzz::require(a.error().line == b.error().line &&
                                      a.error().detail == b.error().detail,
                                  "in parts and whole fail differently");
        return;
    }
    interchange_fuzz::require(sameItems(parts, whole), "in parts and whole read other questions");
    interchange_fuzz::require(parts.notes == whole.notes && parts.skipped == whole.skipped,
                              "in parts and whole give other notes");
    interchange_fuzz::require(parts.category == whole.category && parts.settings == whole.settings,
                              "in parts and whole give another category or settings");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compareWithWhole(std::string_view(reinterpret_cast<const char*>(data), size));
    // The shared body gets the bytes as they came, with any byte-order mark and whether or not
    // they are UTF-8, so inputs dropped by the comparison are still tried.
    return interchange_fuzz::run(interchange::Format::MoodleXml, data, size);
}
