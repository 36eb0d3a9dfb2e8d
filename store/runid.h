// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run ids: the primary key of a run on the results server.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// The SHA-1 digest of bytes.
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

// The 36-character text form of a UUID's bytes.
std::string uuidText(const std::array<std::uint8_t, 16>& bytes);

// A name-based UUID (RFC 4122 version 5, SHA-1) in this suite's namespace, in
// its 36-character text form. The same name gives the same id on every
// computer, so a run sent by its runner and later imported from a journal is
// stored once.
std::string nameUuid(std::string_view name);

} // namespace store
