// Checkpoints: the values a script's "expect" requires of the game where it stands, and the
// surface hash that recordings and --frame-hashes carry.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "data/config.h"
#include "data/state.h"
#include "machine/machine.h"
#include "replay/script.h"

namespace rowfall::replay {

// FNV-1a, 64 bits, of the surface's 64000 bytes.
uint64_t SurfaceHash(std::span<const uint8_t, kScreenPixels> surface);

// The hash as 16 lowercase hexadecimal digits: appended to `out`, or as a string of its own.
void AppendHashText(std::string& out, uint64_t hash);
std::string HashText(uint64_t hash);

// Empty when every value holds; otherwise each wrong value and the value found, as
// "score is 1230, expected 1240; hash is 0123456789abcdef, expected fedcba9876543210".
std::string CheckExpectations(std::span<const Expectation> expectations, const GameState& state,
                              const GameConfig& config,
                              std::span<const uint8_t, kScreenPixels> surface);

// The one-line report of a checkpoint that failed: which one, and what was wrong.
// `where` names the place, as a script does: "game 1 wave 2 frame 300", "refresh 500".
std::string CheckpointFailure(const std::string& where, const std::string& wrong);

}  // namespace rowfall::replay
