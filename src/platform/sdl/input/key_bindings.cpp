/*
 * Settles which keys and which pad controls work each game control. The keyboard and the
 * controller go through the same rule, each with its own chosen lists and its own defaults. The
 * keyboard's defaults are drawn from the shared key table by the bits its keys hold, while the
 * controller's are written out here.
 */
#include "platform/sdl/input/key_bindings.h"

#include <algorithm>

#include "machine/keyboard_bits.h"
#include "platform/shared/pc_keys.h"

namespace rowfall {
namespace {

// A chosen list is returned as it stands, so an empty one leaves the control with no keys, and a
// name chosen for two controls works both. Only defaults are thinned out: with Left chosen for
// fire, moving left keeps its Ctrl keys but loses Left.
std::vector<std::string_view> Resolved(
    const std::array<std::optional<std::vector<std::string_view>>, 3>& chosen, GameControl control,
    const std::vector<std::string_view>& defaults) {
  const auto index = static_cast<size_t>(control);
  if (chosen[index]) return *chosen[index];
  std::vector<std::string_view> keys;
  for (const std::string_view name : defaults) {
    // The control's own list is nullopt by now, so a match can only come from another control.
    const bool takenElsewhere = std::any_of(chosen.begin(), chosen.end(), [&](const auto& list) {
      return list && std::find(list->begin(), list->end(), name) != list->end();
    });
    if (!takenElsewhere) keys.push_back(name);
  }
  return keys;
}

// The keys that hold the control's bit, the PC's own modifier keys first.
std::vector<std::string_view> DefaultKeys(GameControl control) {
  std::vector<std::string_view> keys;
  for (const PcKey& key : kPcKeys) {
    if ((key.heldBits & ControlBit(control)) != 0) keys.push_back(key.name);
  }
  // Being stable, the partition keeps the table's order within each of the two groups.
  std::stable_partition(keys.begin(), keys.end(), [](std::string_view name) {
    return name.ends_with("Ctrl") || name.ends_with("Alt") || name.ends_with("Shift");
  });
  return keys;
}

std::vector<std::string_view> DefaultPadControls(GameControl control) {
  switch (control) {
    case GameControl::kLeft:
      return {"dpleft", "stick-left"};
    case GameControl::kRight:
      return {"dpright", "stick-right"};
    case GameControl::kFire:
      break;
  }
  return {"a"};
}

}  // namespace

uint8_t ControlBit(GameControl control) {
  switch (control) {
    case GameControl::kLeft:
      return kCtrl;
    case GameControl::kRight:
      return kAlt;
    case GameControl::kFire:
      break;
  }
  return kShiftRight;
}

std::vector<std::string_view> BoundKeys(const KeyBindings& bindings, GameControl control) {
  return Resolved(bindings.keys, control, DefaultKeys(control));
}

std::vector<std::string_view> BoundPadControls(const KeyBindings& bindings, GameControl control) {
  return Resolved(bindings.pad, control, DefaultPadControls(control));
}

}  // namespace rowfall
