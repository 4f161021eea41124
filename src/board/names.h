// src/board/ (library rowfall_board): the shared board of best scores, each proved by replaying
// its recording in a worker process on the headless machine: the names and their keys, the
// stores (SQLite, PostgreSQL), the pool of proving processes, the limits that keep one client
// from hurting the rest, the API's answers and the HTTP server. It includes scores/ and
// replay/ (and through them the core); nothing of SDL, and nothing of src/ includes it.
//
// Names and keys: a name is what a player is listed under, claimed by the key of the first
// game listed under it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scores/board_name.h"

namespace rowfall::board {

inline constexpr size_t kLongestName = scores::kLongestBoardName;
inline constexpr size_t kKeyDigits = 64;

// A name is 1 to 16 characters of printable ASCII (space to tilde), neither beginning nor
// ending with a space (scores::BoardNameProblem, which the page checks its name by too).
// Nothing when it is one, why not otherwise.
std::optional<std::string> NameProblem(std::string_view name);

// The name as it is claimed: ASCII letters in lower case, so "Ace" and "ACE" are one name.
std::string FoldName(std::string_view name);

// A key is 64 lowercase hexadecimal digits (the game's 32 random bytes).
bool IsKey(std::string_view key);

using Digest = std::array<uint8_t, 32>;

// What the board keeps of a key: its SHA-256.
Digest HashKey(std::string_view key);

// Equal digests, compared in a time that does not depend on where they differ.
bool SameDigest(const Digest& a, const Digest& b);

std::string DigestHex(const Digest& digest);
std::optional<Digest> DigestFromHex(std::string_view hex);

}  // namespace rowfall::board
