// SPDX-License-Identifier: GPL-3.0-or-later
#include "topics_ahead.h"

#include "path.h"
#include "windowText.h"

#include <system_error>
#include <utility>

namespace runner {

TopicEntries listTopicEntries(const std::filesystem::path& folder) {
    bse::TopicListing listing = bse::listTopics(folder);
    TopicEntries entries;
    entries.titles.reserve(static_cast<qsizetype>(listing.topics.size()));
    entries.files.reserve(listing.topics.size());
    for (const bse::Topic& t : listing.topics) {
        entries.titles.push_back(ui::fromCp1251(t.title));
        entries.files.push_back(ui::fromFsBytes(t.fileName));
    }
    entries.failure = std::move(listing.failure);
    return entries;
}

TopicsAhead::TopicsAhead(std::filesystem::path folder) : folder_(std::move(folder)) {
    // A folder the program makes and fills as it starts (the start window's
    // own, an installed suite's first Tests/) is left to the start window: a
    // listing made while the samples are copied in would miss some.
    std::error_code e;
    if (!std::filesystem::is_directory(folder_, e))
        return;
    try {
        listing_ = std::async(std::launch::async, listTopicEntries, folder_);
    } catch (const std::system_error&) {
        // No thread to spare: the start window lists the folder itself.
    }
}

void TopicsAhead::wait() const {
    if (listing_.valid())
        listing_.wait();
}

std::optional<TopicEntries> TopicsAhead::take(const std::filesystem::path& folder) {
    if (!listing_.valid())
        return std::nullopt;
    TopicEntries listing = listing_.get();
    if (folder != folder_ || listing.failure)
        return std::nullopt;
    return listing;
}

} // namespace runner
