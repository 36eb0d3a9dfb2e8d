// SPDX-License-Identifier: GPL-3.0-or-later
#include "internal.h"

#include "failure.h"

#include "lines.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace bse::detail {

std::string_view mid(std::string_view s, std::size_t pos, std::size_t count) {
    return pos - 1 < s.size() ? s.substr(pos - 1, count) : std::string_view{};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithKey(a, b);
}

void preferHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (at + size) & ~(kHuge - 1);
    if (to > from)
        // advice only; the address is the buffer's own, rounded to a huge page
        ::madvise(reinterpret_cast<void*>(from), to - from, // NOLINT(performance-no-int-to-ptr)
                  MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

std::string errnoText(int e) {
    return failureText(e);
}

Error systemError(Failure f, const std::filesystem::path& path, int e) {
    return Error{f, 0, path, errnoText(e), e};
}

} // namespace bse::detail
