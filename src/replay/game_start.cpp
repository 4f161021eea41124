/*
 * Carries the state a game starts from between a running Game and one line of text. ReadGameStart
 * collects the values and GameStartLine writes them; ParseGameStart reads the words that follow
 * "start", and ApplyGameStart puts the values into a game. Game 1 carries only ticks, because the
 * start-up sets the rest; later games add the random state, score, display flags and FM bytes. The
 * reader refuses bad syntax and values the game cannot reach alike, by throwing
 * std::invalid_argument through Refuse, while the writer checks nothing.
 */
#include "replay/game_start.h"

#include <charconv>
#include <set>
#include <stdexcept>

#include "machine/refresh.h"
#include "replay/messages.h"

namespace rowfall::replay {
namespace {

// The game's own sizes: the ship crosses from the play area's left column to its right, less
// its width.
GameConfig Config() {
  GameConfig config;
  SetGameConfig(config);
  return config;
}
// The two ship limits below are computed from this at program start. Initialisation follows the
// order of declaration within a file, so it must stay above them.
const GameConfig kConfig = Config();
const int kUfoLeft = kConfig.playLeft;
const int kUfoRight = kConfig.playLeft + kConfig.playWidth - kConfig.ufoW;
// The ship's (game/ufo.cpp): its points display runs 120 frames, the siren climbs from 432
// by 4 and falls back there, and it falls from 514 by 15 while the ship flies.
constexpr int kUfoExplosionFrames = 120;
constexpr int kSirenBottom = 432;
constexpr int kSirenTop = 514;
// A session longer than this many ticks (some 8 years) is none a machine has played.
constexpr uint64_t kMostTicks = uint64_t{1} << 40;

[[noreturn]] void Refuse(const std::string& message) {
  throw std::invalid_argument(message);
}

// Reads a whole decimal or 0x number with an optional minus sign in front: "-0x10" loses its sign,
// then its prefix, and gives -16. Nothing is returned for empty text, trailing characters or a
// magnitude above kMostTicks.
std::optional<int64_t> Number(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  // A bare "0x" is too short to count as a prefix; it is read as decimal and fails at the x.
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The limit on the magnitude also keeps the cast and the negation below within int64_t.
  if (error != std::errc() || end != text.data() + text.size() || value > kMostTicks) {
    return std::nullopt;
  }
  const auto signedValue = static_cast<int64_t>(value);
  return negative ? -signedValue : signedValue;
}

// The low bytes of the F-numbers each voice can have been keyed on with last: the march's
// four notes; the shot's and the cannon's random pitches 256 to 511, any byte; the invader
// explosion's falling sweep 640 + 40 t; the ship's siren falling by 15 from 514 as it flies
// and rising by 4 from 432 while its points show. Or nothing yet: 0, as the reset leaves it.
std::set<int> VoicePitches(int voice) {
  // Only the low eight bits count, since registers 0xa0 to 0xa4 hold no more: march note 686 is
  // 0x2ae and leaves 0xae, and the siren's 514 leaves 0x02.
  std::set<int> bytes{0};
  switch (voice) {
    case 1:
      for (const int note : {686, 647, 611, 577}) bytes.insert(note & 0xFF);
      break;
    case 3:
      for (int t = 0; t < 15; ++t) bytes.insert((640 + 40 * t) & 0xFF);
      break;
    case 4:
      for (int p = kSirenTop; p >= kSirenBottom; p -= 15) bytes.insert(p & 0xFF);
      for (int p = kSirenBottom; p <= kSirenTop; p += 4) bytes.insert(p & 0xFF);
      break;
    default:
      // Voices 2 and 5, whose random pitches run from 256 to 511 and so can leave any byte.
      for (int b = 0; b < 256; ++b) bytes.insert(b);
      break;
  }
  return bytes;
}

std::array<uint8_t, 5> ParseRegisters(std::string_view text) {
  std::array<uint8_t, 5> bytes{};
  // Built before the loop eats into text, so that the message quotes the whole value.
  const std::string shape =
      "bad value " + QuotedWord(text) +
      " for \"fm\" (five bytes in hexadecimal parted by commas: registers 0xa0 to 0xa4)";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const std::string_view digits = text.substr(0, 2);
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Both characters must be digits: in "a,87" the number stops at the comma, one character in,
    // and is refused.
    if (digits.size() != 2 || error != std::errc() || end != digits.data() + 2) Refuse(shape);
    text.remove_prefix(2);
    if (i + 1 < bytes.size()) {
      if (!text.starts_with(',')) Refuse(shape);
      text.remove_prefix(1);
    }
    bytes[i] = static_cast<uint8_t>(value);
    // Registers follow the voices in order, so index 0 is register 0xa0 and voice 1. For that
    // voice "ae" passes, while "af" is none of its four notes and is refused.
    const int voice = static_cast<int>(i) + 1;
    if (VoicePitches(voice).count(bytes[i]) == 0) {
      Refuse("register 0x" + std::string(1, "0123456789abcdef"[(0xA0 + i) >> 4]) +
             std::string(1, "0123456789abcdef"[(0xA0 + i) & 15]) + " holds 0x" +
             std::string(digits) + ", a pitch voice " + std::to_string(voice) +
             " is never keyed on with");
    }
  }
  if (!text.empty()) Refuse(shape);
  return bytes;
}

// Reads one start line and is then done with: seen_ and start_ fill up as Take handles each word,
// and Check judges them together at the end. It refers to the caller's words without copying them,
// so they must outlive it.
class StartReader {
 public:
  explicit StartReader(const std::vector<std::string_view>& words) : words_(words) {}

  GameStart Read() {
    if (words_.size() < 2 || words_[0] != "game") Refuse("expected \"game G\" after \"start\"");
    const std::optional<int64_t> game = Number(words_[1]);
    if (!game || *game < 1 || *game > 2147483647 || words_[1].starts_with('-')) {
      Refuse("bad number " + QuotedWord(words_[1]) + " for game (1 to 2147483647)");
    }
    start_.game = static_cast<int>(*game);
    for (size_t i = 2; i < words_.size(); ++i) Take(words_[i]);
    Check();
    return start_;
  }

 private:
  void Take(std::string_view word) {
    const size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      Refuse("expected NAME=VALUE, found " + QuotedWord(word));
    }
    const std::string name(word.substr(0, equals));
    const std::string_view text = word.substr(equals + 1);
    // Recorded before the value is read. Check later uses the same set to tell which values were
    // given, as a default in start_ looks no different from a given value.
    if (!seen_.insert(name).second) Refuse(QuotedWord(name) + " is given twice");
    if (name == "fm") {
      start_.fNumberLow = ParseRegisters(text);
      return;
    }
    // Parses the text and holds it to low and high, both inclusive. The range text is only for the
    // message, so it must be kept in step with the numbers.
    const auto value = [&](int64_t low, int64_t high, const std::string& range) {
      const std::optional<int64_t> n = Number(text);
      if (!n || *n < low || *n > high) {
        Refuse("bad value " + QuotedWord(text) + " for " + QuotedWord(name) + " (" + range + ")");
      }
      return *n;
    };
    if (name == "ticks") {
      start_.ticks = static_cast<uint64_t>(value(0, kMostTicks, "0 to 2^40, a multiple of 64"));
      // With 64 ticks to a refresh, 6400 is the start of refresh 100 and passes; 6401 is refused.
      if (*start_.ticks % kTicksPerRefresh != 0) {
        Refuse("ticks=" + std::string(text) +
               " is within a refresh: a game starts as a refresh begins, at a multiple of 64");
      }
    } else if (name == "random") {
      start_.random = static_cast<uint32_t>(value(0, 0xFFFFFF, "0 to 0xffffff"));
    } else if (name == "score") {
      start_.score = static_cast<int16_t>(value(-32768, 32767, "-32768 to 32767"));
      // The remainder of a negative odd number is -1, so the test is against 0 rather than 1.
      // Wrapping keeps a score even: 32760 + 10 becomes -32766.
      if (start_.score % 2 != 0) {
        Refuse("score=" + std::string(text) +
               " is odd: every score is made of tens and fifties, wrapping at 16 bits");
      }
    } else if (name == "rasterMeter") {
      start_.rasterMeter = value(0, 1, "0 or 1") == 1;
    } else if (name == "ufoExploding") {
      start_.ufoExploding = value(0, 1, "0 or 1") == 1;
    } else if (name == "ufoExplosionTimer") {
      start_.ufoExplosionTimer =
          static_cast<int16_t>(value(1, kUfoExplosionFrames, "1 to 120, the frames left"));
    } else if (name == "ufoX") {
      start_.ufoX = static_cast<int16_t>(value(
          kUfoLeft, kUfoRight, std::to_string(kUfoLeft) + " to " + std::to_string(kUfoRight)));
    } else if (name == "ufoSirenPitch") {
      start_.ufoSirenPitch = static_cast<int16_t>(value(kSirenBottom, kSirenTop, "432 to 512"));
      // The range above reaches 514, where the falling siren starts, but the rising one moves in
      // fours from 432 and ends at 512. So 436 passes, and 434 and 514 are refused.
      if ((start_.ufoSirenPitch - kSirenBottom) % 4 != 0 || start_.ufoSirenPitch > 512) {
        Refuse("ufoSirenPitch=" + std::string(text) +
               " is not a pitch of the points display (432 to 512 in steps of 4)");
      }
    } else {
      Refuse("unknown value " + QuotedWord(name) +
             " (ticks, random, score, rasterMeter, ufoExploding, ufoExplosionTimer, ufoX, "
             "ufoSirenPitch or fm)");
    }
  }

  // Runs after the last word, because values may come in any order and ufoX may stand before the
  // ufoExploding that decides whether it belongs.
  void Check() const {
    const auto has = [&](const char* name) { return seen_.count(name) != 0; };
    if (start_.game == 1) {
      for (const std::string& name : seen_) {
        if (name != "ticks") {
          Refuse("game 1 follows the start-up, which sets " + QuotedWord(name) +
                 " itself; only ticks may be given");
        }
      }
      return;
    }
    for (const char* name : {"ticks", "random", "score", "rasterMeter", "ufoExploding", "fm"}) {
      if (!has(name))
        Refuse("missing " + std::string(name) + "=VALUE for game " + std::to_string(start_.game));
    }
    // These three go with ufoExploding: all are required when it is 1 and none is allowed when it
    // is 0. GameStartLine keeps the same rule.
    for (const char* name : {"ufoExplosionTimer", "ufoX", "ufoSirenPitch"}) {
      if (start_.ufoExploding && !has(name)) {
        Refuse("missing " + std::string(name) + "=VALUE: the points display runs");
      }
      if (!start_.ufoExploding && has(name)) {
        Refuse(std::string(name) + " is given, but no points display runs (ufoExploding=0)");
      }
    }
  }

  const std::vector<std::string_view>& words_;
  GameStart start_;
  std::set<std::string> seen_;
};

std::string Hex(unsigned value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  // Fills from the right and pads with zeros, so Hex(0x2f, 6) is "00002f"; bits beyond the given
  // digits are dropped.
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<size_t>(i)] = "0123456789abcdef"[value & 15];
  }
  return text;
}

}  // namespace

GameStart ParseGameStart(const std::vector<std::string_view>& words) {
  return StartReader(words).Read();
}

std::string GameStartLine(const GameStart& s) {
  std::string line = "start game ";
  line += std::to_string(s.game);
  const auto add = [&line](const char* name, const std::string& value) {
    line += ' ';
    line += name;
    line += '=';
    line += value;
  };
  if (s.ticks) add("ticks", std::to_string(*s.ticks));
  if (s.game > 1) {
    // Six digits cover the 24 bits the reader accepts.
    add("random", "0x" + Hex(s.random, 6));
    add("score", std::to_string(s.score));
    add("rasterMeter", s.rasterMeter ? "1" : "0");
    add("ufoExploding", s.ufoExploding ? "1" : "0");
    // Written only while the points display runs, since Check refuses them otherwise.
    if (s.ufoExploding) {
      add("ufoExplosionTimer", std::to_string(s.ufoExplosionTimer));
      add("ufoX", std::to_string(s.ufoX));
      add("ufoSirenPitch", std::to_string(s.ufoSirenPitch));
    }
    line += " fm=";
    for (size_t i = 0; i < s.fNumberLow.size(); ++i) {
      if (i != 0) line += ',';
      line += Hex(s.fNumberLow[i], 2);
    }
  }
  return line + "\n";
}

void ApplyGameStart(const GameStart& s, Game& game) {
  // The start-up has already set everything for game 1. The ticks are not applied here for any
  // game.
  if (s.game == 1) return;
  game.random.SetState(s.random);
  GameState& state = game.state;
  state.score = s.score;
  state.rasterMeter = s.rasterMeter;
  state.ufoExploding = s.ufoExploding;
  if (s.ufoExploding) {
    state.ufoExplosionTimer = s.ufoExplosionTimer;
    state.ufoX = s.ufoX;
    state.ufoSirenPitch = s.ufoSirenPitch;
  }
  // The start-up left them 0; only those a voice changed since are written.
  for (size_t i = 0; i < s.fNumberLow.size(); ++i) {
    if (s.fNumberLow[i] != 0) game.fm.FmWrite(static_cast<int16_t>(0xA0 + i), s.fNumberLow[i]);
  }
}

GameStart ReadGameStart(int game, const Game& running, uint64_t ticks,
                        const std::array<uint8_t, 5>& fNumberLow) {
  GameStart s;
  s.game = game;
  s.ticks = ticks;
  // The other fields keep their defaults, which GameStartLine does not write for game 1.
  if (game == 1) return s;
  const GameState& state = running.state;
  s.random = running.random.State();
  s.score = state.score;
  s.rasterMeter = state.rasterMeter;
  s.ufoExploding = state.ufoExploding;
  if (s.ufoExploding) {
    s.ufoExplosionTimer = state.ufoExplosionTimer;
    s.ufoX = state.ufoX;
    s.ufoSirenPitch = state.ufoSirenPitch;
  }
  // The caller supplies the last low F-number byte of each voice, in register order from 0xa0.
  s.fNumberLow = fNumberLow;
  return s;
}

}  // namespace rowfall::replay
