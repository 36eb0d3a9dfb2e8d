// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One text of every question, in question order: all the questions' own texts,
// or all their first answers, and so on.
//
// A text the author has not changed is a view into the bytes it was read from
// (the base's file, held once for all the columns of a base); only a text that
// was set differently is held on its own. A base of 100,000 questions so costs
// its file's bytes and eight bytes per text, not a string per text.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

class TextColumn {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t i) const;
    std::string_view back() const { return (*this)[size() - 1]; }

    // Drops every text, then takes its views from backing, which owner keeps
    // alive (no owner: backing lives as long as the program).
    void reset(std::shared_ptr<const void> owner, std::string_view backing);
    void reserve(std::size_t n) { entries_.reserve(n); }
    // A text inside the backing is kept as a view, any other as a copy.
    void push_back(std::string_view text);

    // Text i becomes text; the same text as it holds changes nothing, so a
    // text that is only looked at stays a view.
    void set(std::size_t i, std::string_view text);
    // n texts, each a copy of text (the backing is dropped).
    void assign(std::size_t n, std::string_view text);
    void clear() { assign(0, {}); }
    // Text becomes text i; the later texts move up by one.
    void insert(std::size_t i, std::string_view text);
    // Text i goes; the later texts move down by one.
    void erase(std::size_t i);

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        std::string_view operator*() const { return (*of_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        friend class TextColumn;
        const_iterator(const TextColumn* of, std::size_t i) : of_(of), i_(i) {}
        const TextColumn* of_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const TextColumn& a, const std::vector<std::string>& b);

private:
    // A view (at, size) into the backing, or with kOwned set in at the index
    // of a text in owned_. Bases are at most 1 GiB, so 31 bits reach.
    struct Entry {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    static constexpr std::uint32_t kOwned = std::uint32_t{1} << 31;

    Entry make(std::string_view text);
    void release(Entry e);

    std::shared_ptr<const void> owner_;
    std::string_view backing_;
    std::vector<Entry> entries_;
    std::vector<std::string> owned_;
    std::vector<std::uint32_t> freeOwned_; // slots of owned_ no entry uses
};

} // namespace editor
