// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the gift reader and its writer.
#include "interchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return interchange_fuzz::run(interchange::Format::Gift, data, size);
}
