/*
 * Builds the table that lets scripts and dumps read game state and configuration by name. Each
 * entry pairs a name with its group, its index bounds and a small function that fetches the value
 * from a GameState or GameConfig as an int. Callers either walk the whole table or look up one
 * entry, then call its function with the state and configuration they want read, so the table
 * itself holds no game values.
 */
#include "replay/variables.h"

#include <array>
#include <cstddef>
#include <tuple>

namespace rowfall::replay {
namespace {

// Each variable is named once; the macros turn the name into both the text and the member.
#define ROWFALL_SCALAR(group, object, name)                                         \
  Variable {                                                                        \
#name, VariableGroup::group, false, 0, 0, 0,                                      \
        [](const GameState& state, const GameConfig& config, int) {                   \
          static_cast<void>(state);                                                   \
          static_cast<void>(config);                                                  \
          return static_cast<int>(object.name);                                       \
        } \
  }
// The last index comes from the member's array size, so resizing the array needs no change here.
// The reader does not check its index: the caller must keep it between 0 and that last index.
#define ROWFALL_ARRAY(group, Type, object, name, lowest, first)                     \
  Variable {                                                                        \
#name, VariableGroup::group, true, lowest, first,                                 \
        static_cast<int>(std::tuple_size_v<decltype(Type::name)>) - 1,               \
        [](const GameState& state, const GameConfig& config, int index) {             \
          static_cast<void>(state);                                                   \
          static_cast<void>(config);                                                  \
          return static_cast<int>(object.name[static_cast<std::size_t>(index)]);      \
        } \
  }
// The second argument, `state` here and `config` below, is the name of a parameter of the reader
// function inside the macro, so it must match that parameter's spelling.
#define STATE(name) ROWFALL_SCALAR(State, state, name)
#define CONFIG(name) ROWFALL_SCALAR(Config, config, name)
// Formation and bomb slots count from 1; index 0 exists but is never used.
#define STATE_SLOTS(name) ROWFALL_ARRAY(State, GameState, state, name, 0, 1)
// These tables use slot 0 as well: one of 8 slots gets bounds 0, 0 and 7, where STATE_SLOTS would
// give 0, 1 and 7.
#define CONFIG_TABLE(name) ROWFALL_ARRAY(Config, GameConfig, config, name, 0, 0)

// The entry count is deduced, so a new variable needs just one line. Renaming a member also
// renames it for FindVariable, and with it the name a lookup must use. A bool member reads as 0 or
// 1.
const auto kVariables = std::to_array<Variable>({
    STATE(quitRequested),
    STATE(rasterMeter),
    STATE(score),
    STATE(lives),
    STATE(level),
    STATE(gameOver),
    STATE(bombLimit),
    STATE(bombThreshold),
    STATE(erosionCursor),
    STATE(cannonX),
    STATE(cannonY),
    STATE(fireReady),
    STATE(ufoActive),
    STATE_SLOTS(invaderX),
    STATE_SLOTS(invaderY),
    STATE_SLOTS(invaderAlive),
    STATE(invadersLeft),
    STATE(marchCursor),
    STATE(animFrame),
    STATE(marchDX),
    STATE(marchState),
    STATE(marchNoteIndex),
    STATE(marchTempo),
    STATE(marchCountdown),
    STATE(marchNoteSounding),
    STATE(bombsActive),
    STATE_SLOTS(bombX),
    STATE_SLOTS(bombY),
    STATE_SLOTS(bombActive),
    STATE_SLOTS(bombKind),
    STATE(waveClearing),
    STATE(ufoTimer),
    STATE(shotsFired),
    STATE(ufoCount),
    STATE(waveCleared),
    STATE(waveClearFrames),
    STATE(keyFlags),
    STATE(shotActive),
    STATE(shotX),
    STATE(shotY),
    STATE(shotSoundOn),
    STATE(shotSoundFrames),
    STATE(invaderExplosionTimer),
    STATE(explodingInvaderX),
    STATE(explodingInvaderY),
    STATE(cannonExploding),
    STATE(cannonExplosionFrame),
    STATE(ufoExploding),
    STATE(ufoX),
    STATE(ufoDX),
    STATE(ufoSirenPitch),
    STATE(ufoMoveCountdown),
    STATE(ufoExplosionTimer),
    STATE(ufoPoints),

    CONFIG(playWidth),
    CONFIG(playLeft),
    CONFIG(cannonW),
    CONFIG(cannonH),
    CONFIG(cannonMinX),
    CONFIG(cannonMaxX),
    CONFIG(shotLength),
    CONFIG(shotSpeed),
    CONFIG(invaderW),
    CONFIG(invaderH),
    CONFIG(bombH),
    CONFIG(descentStep),
    CONFIG(invaderExplosionFrames),
    CONFIG(ufoW),
    CONFIG(ufoH),
    CONFIG(ufoY),
    CONFIG(shieldTop),
    CONFIG(shieldW),
    CONFIG(shieldH),
    CONFIG(colCannon),
    CONFIG(colShot),
    CONFIG(colBomb),
    CONFIG(colCannonExplosion),
    CONFIG(colShield),
    CONFIG(colText),
    CONFIG(colInvaderExplosion),
    CONFIG(colInvaderExplosionLow),
    CONFIG(colGround),
    CONFIG(colUfo),
    CONFIG(colBackground),
    CONFIG(voiceMarch),
    CONFIG(voiceShot),
    CONFIG(voiceInvaderHit),
    CONFIG(voiceUfo),
    CONFIG(voiceCannonHit),
    CONFIG_TABLE(marchNotes),
    CONFIG_TABLE(erosionDX),
    CONFIG_TABLE(erosionDY),
    // The bomb's width is fixed by its patterns rather than set at start-up.
    Variable{"bombW", VariableGroup::Config, false, 0, 0, 0,
             [](const GameState&, const GameConfig&, int) { return static_cast<int>(bombW); }},
});

#undef CONFIG_TABLE
#undef STATE_SLOTS
#undef CONFIG
#undef STATE
#undef ROWFALL_ARRAY
#undef ROWFALL_SCALAR

}  // namespace

// The span views the static table without copying it, in the order listed above: state first, then
// configuration.
std::span<const Variable> AllVariables() {
  return kVariables;
}

// Matches the whole name, case included, so an index must be split off before the call. An unknown
// or empty name gives nullptr. The pointer found stays valid for the whole run, because the table
// is static.
const Variable* FindVariable(std::string_view name) {
  for (const Variable& v : kVariables) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

}  // namespace rowfall::replay
