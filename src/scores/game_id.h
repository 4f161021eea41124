// One identity for a game everywhere: the SHA-256 of its normalised recording, in lowercase
// hexadecimal. Normalised: line ends as "\n" (a "\r\n" or a lone "\r" is one), blanks at the
// end of a line dropped, and the text ending in a line end; nothing else changes, so the same
// game written on another system, or copied through an editor that trims lines, keeps its id.
// Needs nothing but the C++ library, as the table does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rowfall::scores {

using Sha256Digest = std::array<uint8_t, 32>;

// FIPS 180-4's SHA-256 of the bytes.
Sha256Digest Sha256(std::string_view bytes);

std::string HexText(const Sha256Digest& digest);

std::string NormaliseRecording(std::string_view text);

// HexText(Sha256(NormaliseRecording(text))).
std::string GameId(std::string_view recording);

}  // namespace rowfall::scores
