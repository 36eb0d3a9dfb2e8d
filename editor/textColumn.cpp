// SPDX-License-Identifier: GPL-3.0-or-later
#include "textColumn.h"

#include <functional>

namespace editor {

std::string_view TextColumn::operator[](std::size_t i) const {
    const Entry e = entries_[i];
    if (e.at & kOwned)
        return owned_[e.at & ~kOwned];
    return backing_.substr(e.at, e.size);
}

void TextColumn::reset(std::shared_ptr<const void> owner, std::string_view backing) {
    entries_.clear();
    owned_.clear();
    freeOwned_.clear();
    owner_ = std::move(owner);
    backing_ = backing;
}

TextColumn::Entry TextColumn::make(std::string_view text) {
    if (text.empty())
        return {};
    // Pointers into one array compare by the address order; into two, only
    // std::less is defined to.
    const std::less<const char*> before;
    const char* const from = backing_.data();
    if (!before(text.data(), from) && !before(from + backing_.size(), text.data() + text.size()))
        return {static_cast<std::uint32_t>(text.data() - from),
                static_cast<std::uint32_t>(text.size())};
    // Copied first: text may be a short text held inside owned_ itself,
    // which a growing owned_ moves.
    std::string copy(text);
    std::uint32_t slot = 0;
    if (!freeOwned_.empty()) {
        slot = freeOwned_.back();
        freeOwned_.pop_back();
        owned_[slot] = std::move(copy);
    } else {
        slot = static_cast<std::uint32_t>(owned_.size());
        owned_.push_back(std::move(copy));
    }
    return {kOwned | slot, 0};
}

void TextColumn::release(Entry e) {
    if (!(e.at & kOwned))
        return;
    const std::uint32_t slot = e.at & ~kOwned;
    owned_[slot] = std::string(); // its storage goes now, not when the slot is taken again
    freeOwned_.push_back(slot);
}

void TextColumn::push_back(std::string_view text) {
    entries_.push_back(make(text));
}

void TextColumn::set(std::size_t i, std::string_view text) {
    if ((*this)[i] == text)
        return;
    // Made before the old text is released: text may be a view of it.
    const Entry e = make(text);
    release(entries_[i]);
    entries_[i] = e;
}

void TextColumn::assign(std::size_t n, std::string_view text) {
    const std::string copy(text); // text may be a view into what goes now
    reset(nullptr, {});
    entries_.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        push_back(copy);
}

void TextColumn::insert(std::size_t i, std::string_view text) {
    const Entry e = make(text);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), e);
}

void TextColumn::erase(std::size_t i) {
    release(entries_[i]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool operator==(const TextColumn& a, const std::vector<std::string>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace editor
