// SPDX-License-Identifier: GPL-3.0-or-later
#include "topics_ahead.h"

#include "path.h"
#include "windowText.h"

#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <utility>

namespace runner {

namespace {

// The first batch is small, so that the first topic is in the list soon;
// later ones are large, so that the window's thread takes few of them.
constexpr std::size_t kFirstBatch = 32;
constexpr std::size_t kBatch = 512;
// Reading threads at most: the time goes to opening the files, which the
// system does for several threads at once.
constexpr unsigned kMaxReaders = 8;

void appendTopic(TopicEntries& entries, const std::string& fileName, const std::string& title) {
    entries.titles.push_back(ui::fromCp1251(title));
    entries.files.push_back(ui::fromFsBytes(fileName));
}

} // namespace

TopicEntries listTopicEntries(const std::filesystem::path& folder) {
    bse::TopicListing listing = bse::listTopics(folder);
    TopicEntries entries;
    entries.titles.reserve(static_cast<qsizetype>(listing.topics.size()));
    entries.files.reserve(listing.topics.size());
    for (const bse::Topic& t : listing.topics)
        appendTopic(entries, t.fileName, t.title);
    entries.failure = std::move(listing.failure);
    return entries;
}

struct TopicFeed::Shared {
    mutable std::mutex m;
    std::condition_variable changed; // a batch read, the reading done, or stop
    TopicEntries pending;            // delivered, not yet taken
    bool posted = false;             // a more() is on its way or waits for a take
    bool readingDone = false;        // nothing more is delivered
    bool failed = false;
    bool takenLast = false; // the take after the reading was done
    std::atomic<bool> stop{false};
};

TopicFeed::TopicFeed(std::filesystem::path folder)
    : folder_(std::move(folder)), shared_(std::make_shared<Shared>()) {
    try {
        reader_ = std::thread([this] { read(); });
    } catch (const std::system_error&) {
        // No thread to spare: the listing is read here, in one go.
        TopicEntries all = listTopicEntries(folder_);
        deliver(std::move(all), true);
    }
}

TopicFeed::~TopicFeed() {
    shared_->stop = true;
    shared_->changed.notify_all();
    if (reader_.joinable())
        reader_.join();
}

void TopicFeed::deliver(TopicEntries entries, bool last) {
    Shared& s = *shared_;
    bool post = false;
    {
        const std::lock_guard lock(s.m);
        s.pending.titles.append(entries.titles);
        s.pending.files.insert(s.pending.files.end(),
                               std::make_move_iterator(entries.files.begin()),
                               std::make_move_iterator(entries.files.end()));
        if (entries.failure) {
            s.pending.failure = std::move(entries.failure);
            s.failed = true;
        }
        s.readingDone = last;
        post = !s.posted;
        s.posted = true;
    }
    s.changed.notify_all();
    // Queued to this object's thread; dropped with the object if it goes first.
    if (post)
        QMetaObject::invokeMethod(this, &TopicFeed::more, Qt::QueuedConnection);
}

// Runs on the reader thread: lists the names, has the headers read in
// batches by up to kMaxReaders threads, and delivers the batches in name
// order as each is complete. A failure stops the listing at its file.
void TopicFeed::read() {
    Shared& s = *shared_;
    const bse::Result<std::vector<std::string>> names = bse::baseFileNames(folder_);
    if (!names) {
        deliver({{}, {}, names.error()}, true);
        return;
    }
    std::vector<std::size_t> starts; // of each batch, and the end
    for (std::size_t i = 0; i < names->size(); i += i == 0 ? kFirstBatch : kBatch)
        starts.push_back(i);
    const std::size_t batches = starts.size();
    starts.push_back(names->size());

    struct Batch {
        std::vector<bse::Result<bse::Header>> heads; // up to the first failure
        bool done = false;
    };
    std::vector<Batch> read(batches);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{batches};
    const auto work = [&] {
        for (std::size_t b; (b = next.fetch_add(1)) < batches;) {
            if (b > firstFailed.load() || s.stop)
                break;
            Batch& batch = read[b];
            batch.heads.reserve(starts[b + 1] - starts[b]);
            for (std::size_t i = starts[b]; i < starts[b + 1] && !s.stop; ++i) {
                batch.heads.push_back(bse::readHeaderFile(folder_ / (*names)[i]));
                if (!batch.heads.back()) {
                    std::size_t seen = firstFailed.load();
                    while (b < seen && !firstFailed.compare_exchange_weak(seen, b)) {
                    }
                    break;
                }
            }
            {
                const std::lock_guard lock(s.m);
                batch.done = true;
            }
            s.changed.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto readers = static_cast<unsigned>(
        std::min<std::size_t>({static_cast<std::size_t>(std::min(cores, kMaxReaders)), batches}));
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < readers; ++k) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads read the rest
        }
    }
    if (threads.empty())
        work();

    bool failedHere = false;
    for (std::size_t b = 0; b < batches && !failedHere; ++b) {
        {
            std::unique_lock lock(s.m);
            s.changed.wait(lock, [&] { return read[b].done || s.stop; });
            if (!read[b].done)
                break; // stopped
        }
        TopicEntries entries;
        for (std::size_t j = 0; j < read[b].heads.size(); ++j) {
            bse::Result<bse::Header>& h = read[b].heads[j];
            if (!h) {
                entries.failure = h.error();
                failedHere = true;
                break;
            }
            if (h->topic)
                appendTopic(entries, (*names)[starts[b] + j], h->title);
        }
        if (s.stop)
            break;
        if (b + 1 < batches && !failedHere)
            deliver(std::move(entries), false);
        else {
            for (std::thread& t : threads)
                t.join();
            threads.clear();
            deliver(std::move(entries), true);
        }
    }
    for (std::thread& t : threads)
        t.join();
    if (batches == 0)
        deliver({}, true);
    {
        const std::lock_guard lock(s.m);
        s.readingDone = true;
    }
    s.changed.notify_all();
}

TopicEntries TopicFeed::take() {
    const std::lock_guard lock(shared_->m);
    TopicEntries out = std::exchange(shared_->pending, {});
    shared_->posted = false;
    if (shared_->readingDone)
        shared_->takenLast = true;
    return out;
}

bool TopicFeed::finished() const {
    const std::lock_guard lock(shared_->m);
    return shared_->takenLast;
}

void TopicFeed::wait() const {
    std::unique_lock lock(shared_->m);
    shared_->changed.wait(lock, [this] { return shared_->readingDone; });
}

bool TopicFeed::failed() const {
    const std::lock_guard lock(shared_->m);
    return shared_->readingDone && shared_->failed;
}

TopicsAhead::TopicsAhead(std::filesystem::path folder) {
    // A folder the program makes and fills as it starts (the start window's
    // own, an installed suite's first Tests/) is left to the start window: a
    // listing made while the samples are copied in would miss some.
    std::error_code e;
    if (std::filesystem::is_directory(folder, e))
        feed_ = std::make_unique<TopicFeed>(std::move(folder));
}

void TopicsAhead::wait() const {
    if (feed_)
        feed_->wait();
}

std::unique_ptr<TopicFeed> TopicsAhead::take(const std::filesystem::path& folder) {
    std::unique_ptr<TopicFeed> feed = std::move(feed_);
    if (!feed || feed->folder() != folder || feed->failed())
        return nullptr;
    return feed;
}

} // namespace runner
