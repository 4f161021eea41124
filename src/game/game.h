// src/game/ (in rowfall_core): the rules. Includes display/, sound/, data/ and machine/, and
// nothing of a platform.
//
// The game: its constants, its state, its images and every procedure of its rules, on one
// machine. Procedures are plain operations on the state, all on one shared state; the per-frame
// steps run under the frame loop's guards in a fixed order.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/config.h"
#include "data/data_list.h"
#include "data/state.h"
#include "display/image.h"
#include "display/screen.h"
#include "machine/machine.h"
#include "machine/random.h"
#include "sound/fm.h"

namespace rowfall {

// Where the program is, for runners that look in: the game (from 1), its wave (from 1) and the
// pass of that wave's frame loop (from 1; 0 during the wave's opening pause). All three are 0
// outside a game.
struct RunProgress {
  int game = 0;
  int wave = 0;
  int frame = 0;
  int gamesStarted = 0;
};

class Game {
 public:
  explicit Game(Machine& machine);
  virtual ~Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The program: start-up, the attract loop and games until Escape, then the exit.
  void RunProgram();

  // Program flow.
  void StartUp();
  void RunAttractLoop();
  void StartNewGame();
  void StartWave();
  void EndWave();
  void TypeGameOver();
  void ShutDown();
  void FlushKeys();
  void Pause(float seconds);

  // The frame loop and its own steps.
  void RunFrameLoop();
  void StepWaveClearing();
  void PollFrameKeys();

  // The game steps of a frame, in the loop's order. Virtual so that a test can stand in for
  // them and watch the order and the guards.
  virtual void StepFormation();
  virtual void StepMarchSound();
  virtual void DropBomb();
  virtual void MoveBombs();
  virtual void LaunchUfo();
  virtual void MoveUfo();
  virtual void StepUfoExplosion();
  virtual void MoveCannon();
  virtual void MoveShot();
  virtual void StepCannonExplosion();
  virtual void StepInvaderExplosion();

  // Formation.
  void LayOutFormation();
  // An invader, hit by the shot; the colour the shot met names its slot.
  void HitInvader(int16_t colour);
  // Mystery ship, hit by the shot.
  void HitUfo();
  // Shields.
  void BuildErosionTables();
  void DrawShields(bool show);
  void ErodeShield(int16_t x, int16_t y);
  int16_t ShieldColumn(int i) const;
  // Score and status.
  void AddScore(int16_t points);
  void DrawScore();
  void DrawLifeIcon(int16_t n, bool show);
  void DrawGroundLine();
  // Text.
  void DrawText(int16_t x, int16_t y, std::string_view text);

  // Machine services.
  uint8_t ReadShiftState() { return machine_.keyboard.ReadShiftState(); }
  Key PollKey() { return machine_.keyboard.PollKey(); }
  float TimeOfDay();
  float NextRandom() { return random.NextRandom(); }

  const RunProgress& Progress() const { return progress_; }

  GameConfig config;
  GameState state;
  ImageSets images;
  Random random;
  DataReader data;
  Screen screen;
  Fm fm;

 private:
  // Fills the w x h rectangle at (x, y) with the background: how every object is erased.
  void EraseBox(int16_t x, int16_t y, int16_t w, int16_t h);
  void EraseCannon() { EraseBox(state.cannonX, state.cannonY, config.cannonW, config.cannonH); }
  void Notify(void (RunObserver::*event)());

  Machine& machine_;
  RunProgress progress_;
};

}  // namespace rowfall
