// SPDX-License-Identifier: GPL-3.0-or-later
#include "topics_ahead.h"

#include <system_error>
#include <utility>

namespace runner {

TopicsAhead::TopicsAhead(std::filesystem::path folder) : folder_(std::move(folder)) {
    try {
        listing_ = std::async(std::launch::async, bse::listTopics, folder_);
    } catch (const std::system_error&) {
        // No thread to spare: the start window lists the folder itself.
    }
}

void TopicsAhead::wait() const {
    if (listing_.valid())
        listing_.wait();
}

std::optional<bse::TopicListing> TopicsAhead::take(const std::filesystem::path& folder) {
    if (!listing_.valid())
        return std::nullopt;
    bse::TopicListing listing = listing_.get();
    if (folder != folder_ || listing.failure)
        return std::nullopt;
    return listing;
}

} // namespace runner
