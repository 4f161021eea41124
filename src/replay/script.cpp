/*
 * Turns the text of a script into two lists of actions, one placed by refresh number and one by
 * place in the program, together with an optional clock and start line. ParseScript cuts the text
 * into lines, ScriptParser picks the directive, and a LineReader hands out the words from left to
 * right and throws ScriptError with the line number at the first thing wrong. Patterns of held
 * keys are spelled out into single holds, so Finish sorts both lists before they are handed over.
 * The same words are also written here: ClockLine, KeyName and DescribePosition produce text in
 * the script's own form.
 */
#include "replay/script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "replay/messages.h"

namespace rowfall::replay {
namespace {

std::string Quoted(std::string_view text) {
  return QuotedWord(text);
}

// The most timed actions a script may hold once its repeats are spelled out.
constexpr size_t kMostActions = size_t{1} << 20;
const std::string kTooManyActions =
    "the script holds more than " + std::to_string(kMostActions) + " timed actions";

// The words are views into `line`, so the script's text must outlive them. There is no quoting: a
// word, a file name included, cannot hold a blank or a "#".
std::vector<std::string_view> Words(std::string_view line) {
  // A comment runs from "#" to the end of the line, wherever the "#" stands.
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
    line = line.substr(0, hash);
  }
  std::vector<std::string_view> words;
  // The carriage return counts as a blank, so a script with CRLF line ends reads the same.
  constexpr std::string_view kBlanks = " \t\r\f\v";
  size_t pos = 0;
  while ((pos = line.find_first_not_of(kBlanks, pos)) != std::string_view::npos) {
    // The last word has no blank after it and the search gives npos; the minimum turns that into
    // the line's end. In "key a" the words end at 3 and at 5.
    const size_t end = std::min(line.find_first_of(kBlanks, pos), line.size());
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Plain decimal digits, nothing else: no sign, no blanks, no exponent.
template <typename Number>
std::optional<Number> Decimal(std::string_view text, int base = 10) {
  if (text.empty()) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // A number too large for the type comes back as an error, and "12x" stops short of the end; both
  // are refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars accepts a minus sign for signed types, so "-5" gets this far and is refused here.
  // Callers can therefore count on a value that is not negative.
  if (text.front() == '-' || text.front() == '+') return std::nullopt;
  return value;
}

// Decimal, or hexadecimal after "0x".
std::optional<unsigned> DecimalOrHex(std::string_view text) {
  // "0x" with nothing after it falls through to the decimal reading, which refuses it at the "x".
  // "0x1f" gives 31.
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    return Decimal<unsigned>(text.substr(2), 16);
  }
  return Decimal<unsigned>(text);
}

// Reads the words of one line from left to right, with errors that name the line.
class LineReader {
 public:
  LineReader(int line, std::vector<std::string_view> words)
      : line_(line), words_(std::move(words)) {}

  bool AtEnd() const { return next_ >= words_.size(); }
  // At the end this is an empty view, which equals no keyword, so callers may compare it without
  // asking AtEnd first.
  std::string_view Peek() const { return AtEnd() ? std::string_view{} : words_[next_]; }
  // `what` is used only in the error for a line that ends too soon.
  std::string_view Take(std::string_view what) {
    if (AtEnd()) Fail("missing " + std::string(what));
    return words_[next_++];
  }
  // The words not yet taken, all of them.
  std::vector<std::string_view> Rest() {
    std::vector<std::string_view> rest(words_.begin() + static_cast<std::ptrdiff_t>(next_),
                                       words_.end());
    // Marks the words as taken, so that a later ExpectEnd would find nothing left over.
    next_ = words_.size();
    return rest;
  }
  void Expect(std::string_view keyword) {
    const std::string_view word = Take(Quoted(keyword));
    if (word != keyword) Fail("expected " + Quoted(keyword) + ", found " + Quoted(word));
  }
  // A count from 1.
  int Count(std::string_view what) {
    // Two errors are kept apart: a word that is no number or does not fit an int is a bad number,
    // while "0" is told that counting starts at 1.
    const std::string_view word = Take(std::string(what) + " number");
    const auto value = Decimal<int>(word);
    if (!value) {
      Fail("bad number " + Quoted(word) + " for " + std::string(what) + " (1 to " +
           std::to_string(std::numeric_limits<int>::max()) + ")");
    }
    if (*value < 1) Fail(std::string(what) + " counts from 1, not " + Quoted(word));
    return *value;
  }
  // `below` is the first value refused. No test against zero is needed, since Decimal takes no
  // sign.
  int Coordinate(std::string_view what, int below) {
    const std::string_view word = Take(what);
    const auto value = Decimal<int>(word);
    if (!value) {
      Fail("bad number " + Quoted(word) + " for " + std::string(what) + " (0 to " +
           std::to_string(below - 1) + ")");
    }
    if (*value >= below) Fail(std::string(what) + " " + Quoted(word) + " is off the surface");
    return *value;
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail("unexpected " + Quoted(Peek()));
  }
  // Being noreturn, it lets callers use an optional's value right after the check that fails on an
  // empty one.
  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(line_, message); }

 private:
  int line_;
  std::vector<std::string_view> words_;
  size_t next_ = 0;
};

// Reads "name" or "name[i]". Without brackets the index is -1, which stands for the variable as a
// whole; a written index can never be -1, because Decimal refuses the sign.
StateItem ParseStateItem(LineReader& in, std::string_view word) {
  std::string_view name = word;
  std::optional<int> index;
  if (const size_t open = word.find('['); open != std::string_view::npos) {
    if (!word.ends_with(']')) in.Fail("bad variable " + Quoted(word));
    name = word.substr(0, open);
    // The closing bracket was checked above, so the length cannot fall below zero: "a[12]" has 5
    // characters with "[" at 1, which leaves 5 - 1 - 2 = 2 digits, and "a[]" leaves none and is
    // refused as a bad index.
    const std::string_view digits = word.substr(open + 1, word.size() - open - 2);
    index = Decimal<int>(digits);
    if (!index) in.Fail("bad index " + Quoted(digits) + " in " + Quoted(word));
  }
  const Variable* variable = FindVariable(name);
  if (variable == nullptr) in.Fail("unknown variable " + Quoted(name));
  if (!index) return StateItem{variable, -1};
  if (!variable->isArray) in.Fail(Quoted(name) + " is not an array");
  // Both bounds belong to the range, and the lowest index need not be 0.
  if (*index < variable->lowestIndex || *index > variable->lastSlot) {
    in.Fail("index " + std::to_string(*index) + " out of range for " + Quoted(name) + " (" +
            std::to_string(variable->lowestIndex) + " to " + std::to_string(variable->lastSlot) +
            ")");
  }
  return StateItem{variable, *index};
}

uint8_t ParseMask(LineReader& in) {
  const std::string_view word = in.Take("mask");
  const auto mask = DecimalOrHex(word);
  // The range is checked while the value is still an unsigned int; cast first, 300 would quietly
  // become 44.
  if (!mask || *mask > 255) in.Fail("bad mask " + Quoted(word) + " (0 to 255, or 0x0 to 0xff)");
  return static_cast<uint8_t>(*mask);
}

// "hold M1 M2 ... every N times K": the masks in turn, one every N refreshes or frames, the
// whole list K times. Empty for a plain action.
struct Repeat {
  std::vector<uint8_t> masks;
  int every = 0;
  int times = 0;
  // Counted in size_t, because the product of the list's length and `times` may not fit an int.
  // Three masks 4 times make 12 holds.
  size_t Holds() const { return masks.size() * static_cast<size_t>(times); }
};

// "expect NAME=VALUE ...": each NAME a variable (an array's one slot) with a decimal value,
// or "hash" with the surface's hash in 16 hexadecimal digits.
std::vector<Expectation> ParseExpectations(LineReader& in) {
  std::vector<Expectation> expectations;
  if (in.AtEnd()) in.Fail("missing NAME=VALUE after \"expect\"");
  while (!in.AtEnd()) {
    const std::string_view word = in.Take("NAME=VALUE");
    const size_t eq = word.find('=');
    // The word is split at its first "=", and neither side may be empty.
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == word.size()) {
      in.Fail("expected NAME=VALUE, found " + Quoted(word));
    }
    const std::string_view name = word.substr(0, eq);
    const std::string_view text = word.substr(eq + 1);
    Expectation expectation;
    // This name is taken before the variables are looked up, so "hash" here means the surface's
    // hash whatever variables exist.
    if (name == "hash") {
      const auto hash = Decimal<uint64_t>(text, 16);
      // Shorter hexadecimal text would parse as well, so the length is checked too: a hash that
      // lost digits in copying is refused instead of compared as another number.
      if (text.size() != 16 || !hash) {
        in.Fail("bad hash " + Quoted(text) + " (16 hexadecimal digits)");
      }
      expectation.hash = *hash;
    } else {
      expectation.item = ParseStateItem(in, name);
      // A bare array name parses with index -1, which is fine for a dump, but one value cannot be
      // compared with a whole array.
      if (expectation.item.variable->isArray && expectation.item.index < 0) {
        in.Fail("\"expect\" takes one slot of " + Quoted(name) + ", as " + std::string(name) +
                "[i]");
      }
      // Every value the variable can hold, the most negative one too, whose magnitude an
      // int cannot hold.
      const bool negative = text.starts_with('-');
      // The sign is taken off by hand because Decimal refuses it, and for the same reason "--5"
      // fails. For -2147483648 the magnitude 2147483648 fits the 64-bit type and is negated before
      // the range check.
      const auto magnitude = Decimal<int64_t>(negative ? text.substr(1) : text);
      const int64_t value = magnitude ? (negative ? -*magnitude : *magnitude) : 0;
      if (!magnitude || value < std::numeric_limits<int>::min() ||
          value > std::numeric_limits<int>::max()) {
        in.Fail("bad value " + Quoted(text) + " for " + Quoted(name) + " (a whole number from " +
                std::to_string(std::numeric_limits<int>::min()) + " to " +
                std::to_string(std::numeric_limits<int>::max()) + ")");
      }
      expectation.value = static_cast<int>(value);
    }
    expectations.push_back(expectation);
  }
  return expectations;
}

// Reads one action up to the end of its line. `repeat` is filled only by a hold with more words
// after its first mask; callers tell a pattern from a plain action by whether its masks are empty.
Action ParseAction(LineReader& in, Repeat* repeat) {
  Action action;
  const std::string_view verb = in.Take("action");
  if (verb == "hold") {
    action.kind = ActionKind::Hold;
    action.mask = ParseMask(in);
    if (!in.AtEnd()) {
      // The first mask belongs to the pattern too: "hold 1 0 every 5 times 3" gives the masks 1
      // and 0 and, in all, 6 holds.
      repeat->masks.push_back(action.mask);
      while (!in.AtEnd() && in.Peek() != "every") repeat->masks.push_back(ParseMask(in));
      in.Expect("every");
      repeat->every = in.Count("every");
      in.Expect("times");
      repeat->times = in.Count("times");
    }
  } else if (verb == "key") {
    action.kind = ActionKind::Key;
    const std::string_view name = in.Take("key name");
    try {
      // ParseKeyName knows no line number, so its exception is caught and thrown again as an error
      // of this line.
      action.key = ParseKeyName(name);
    } catch (const std::invalid_argument&) {
      in.Fail("unknown key " + Quoted(name));
    }
  } else if (verb == "stop") {
    action.kind = ActionKind::Stop;
  } else if (verb == "expect") {
    action.kind = ActionKind::Expect;
    action.expect = ParseExpectations(in);
  } else if (verb == "dump") {
    const std::string_view what = in.Take("what to dump");
    if (what == "state") {
      action.kind = ActionKind::DumpState;
      while (!in.AtEnd()) action.items.push_back(ParseStateItem(in, in.Take("variable")));
    } else if (what == "pixels") {
      action.kind = ActionKind::DumpPixels;
      action.x = in.Coordinate("X", kScreenWidth);
      action.y = in.Coordinate("Y", kScreenHeight);
      // A width may equal the whole screen width, hence the bound one higher than for X; the same
      // goes for the height.
      action.w = in.Coordinate("W", kScreenWidth + 1);
      action.h = in.Coordinate("H", kScreenHeight + 1);
      if (action.w == 0 || action.h == 0) in.Fail("the rectangle is empty");
      // A rectangle may touch the edge: X 300 with W 20 ends at 320 and passes, W 21 does not.
      if (action.x + action.w > kScreenWidth || action.y + action.h > kScreenHeight) {
        in.Fail("the rectangle reaches past the surface (320 x 200)");
      }
    } else if (what == "palette") {
      action.kind = ActionKind::DumpPalette;
    } else if (what == "screen") {
      action.kind = ActionKind::DumpScreen;
      // Copied into a string, because the word is only a view into the script's text, which the
      // parsed script may outlive.
      action.file = std::string(in.Take("file name"));
      if (const size_t at = FindControlByte(action.file); at != std::string::npos) {
        in.Fail("control byte " + Printable(action.file.substr(at, 1)) + " in the file name " +
                Quoted(action.file));
      }
    } else {
      in.Fail("unknown dump " + Quoted(what) + " (state, pixels, palette or screen)");
    }
  } else {
    in.Fail("unknown action " + Quoted(verb));
  }
  // One check for every kind of action, so that a stray word after a complete action is an error
  // and is not silently passed over.
  in.ExpectEnd();
  return action;
}

ClockReading ParseClock(LineReader& in) {
  const std::string_view word = in.Take("time HH:MM:SS.cc");
  const auto field = [&](size_t at, int limit) {
    // The length is tested before substr is called, which would throw for a start past the end of
    // a short word. The width is fixed: "9:05:00.00" is refused and must be written "09:05:00.00".
    const auto value = word.size() == 11 ? Decimal<int>(word.substr(at, 2)) : std::nullopt;
    if (!value || *value >= limit) in.Fail("bad time " + Quoted(word) + ", expected HH:MM:SS.cc");
    return *value;
  };
  const bool separators = word.size() == 11 && word[2] == ':' && word[5] == ':' && word[8] == '.';
  if (!separators) in.Fail("bad time " + Quoted(word) + ", expected HH:MM:SS.cc");
  ClockReading clock{field(0, 24), field(3, 60), field(6, 60), field(9, 100)};
  in.ExpectEnd();
  return clock;
}

std::string Describe(const FramePosition& p) {
  return DescribePosition(p);
}

// "pause P [ended]", after a frame or a wave's end.
void ParsePause(LineReader& in, FramePosition& at) {
  in.Expect("pause");
  at.pause = in.Count("pause");
  if (in.Peek() == "ended") {
    in.Take("ended");
    at.pauseEnded = true;
  }
}

// After "at": "[game G] wave W frame F [pause P [ended]]", "[game G] wave W end pause P
// [ended]", "game G end" or "attract G [poll K]". Frame 0 names only the wave's opening pause.
FramePosition ParsePosition(LineReader& in) {
  FramePosition at;
  if (in.Peek() == "attract") {
    in.Take("attract");
    // Poll 0 means that no poll was named; a written poll counts from 1, so the two cannot be
    // mixed up.
    at = FramePosition::Attract(in.Count("attract"), 0);
    if (in.Peek() == "poll") {
      in.Take("poll");
      at.poll = in.Count("poll");
    }
    return at;
  }
  if (in.Peek() == "game") {
    in.Take("game");
    at.game = in.Count("game");
    if (in.Peek() == "end") {
      in.Take("end");
      // "game G end" is complete here. After any other word the game number is kept and the wave
      // has to follow.
      return FramePosition::GameEnd(at.game);
    }
  }
  in.Expect("wave");
  at.wave = in.Count("wave");
  if (in.Peek() == "end") {
    in.Take("end");
    // The pause number 0 only fills the place until ParsePause, which insists on the word "pause",
    // sets the real one. A bare "wave W end" is therefore an error.
    at = FramePosition::WaveEndPause(at.game, at.wave, 0, false);
    ParsePause(in, at);
    return at;
  }
  in.Expect("frame");
  // Handled apart because Count refuses 0. Frame 0 is accepted only with a pause after it.
  if (in.Peek() == "0") {
    in.Take("frame number");
    at.frame = 0;
    if (in.Peek() != "pause") {
      in.Fail("frame counts from 1, not \"0\"; \"frame 0 pause 1\" is the wave's opening pause");
    }
  } else {
    at.frame = in.Count("frame");
  }
  if (in.Peek() == "pause") ParsePause(in, at);
  return at;
}

}  // namespace

// The inverse of KeyName. A single character stands for itself, so "5" is the digit's key and not
// code 5, which is written "char:5". Code 0 is refused after both prefixes, and a number out of
// range, as in "scan:300", falls through to the throw at the end.
rowfall::Key ParseKeyName(std::string_view name) {
  if (name == "esc") return Key::Char(kEscapeCode);
  if (name == "enter") return Key::Char(13);
  if (name == "space") return Key::Char(32);
  if (name == "tab") return Key::Char(9);
  if (name == "backspace") return Key::Char(8);
  if (name.starts_with("scan:")) {
    const auto code = DecimalOrHex(name.substr(5));
    if (code && *code >= 1 && *code <= 255) return Key::Extended(static_cast<uint8_t>(*code));
  } else if (name.starts_with("char:")) {
    const auto code = DecimalOrHex(name.substr(5));
    if (code && *code >= 1 && *code <= 255) return Key::Char(static_cast<uint8_t>(*code));
  } else if (name.size() == 1 && name[0] >= 33 && name[0] <= 126) {
    return Key::Char(static_cast<uint8_t>(name[0]));
  }
  throw std::invalid_argument("unknown key");
}

std::string ClockLine(const ClockReading& r) {
  char text[32];
  // The remainders keep these fields to two digits, the fixed width that ParseClock demands: 9
  // hours, 5 minutes, 3 seconds and 7 hundredths give "clock 09:05:03.07".
  std::snprintf(text, sizeof text, "clock %02d:%02d:%02d.%02d\n", r.hours % 100, r.minutes % 100,
                r.seconds % 100, r.hundredths % 100);
  return text;
}

// Gives a word that ParseKeyName reads back, or an empty string for a key that a script cannot
// name. Two codes of which the first is 0 are written as "scan:" with the second.
std::string KeyName(const rowfall::Key& key) {
  if (key.length == 2 && key.codes[0] == 0 && key.codes[1] != 0) {
    return "scan:" + std::to_string(key.codes[1]);
  }
  if (key.length != 1 || key.codes[0] == 0) return {};
  const uint8_t code = key.codes[0];
  switch (code) {
    case kEscapeCode:
      return "esc";
    case 13:
      return "enter";
    case 32:
      return "space";
    case 9:
      return "tab";
    case 8:
      return "backspace";
    default:
      break;
  }
  // "#" would start a comment.
  if (code >= 33 && code <= 126 && code != '#') return std::string(1, static_cast<char>(code));
  // What is left is written by its number: "#" becomes "char:35" and code 200 becomes "char:200".
  return "char:" + std::to_string(code);
}

// Uses the grammar that ParsePosition reads, with the game always spelled out, as in "game 1 wave
// 2 frame 30 pause 1 ended". Poll 0 and pause 0 mean none and are left out. For an attract place
// the number comes from p.game.
std::string DescribePosition(const FramePosition& p) {
  using Phase = FramePosition::Phase;
  const auto n = [](int value) { return std::to_string(value); };
  if (p.phase == Phase::Attract) {
    return "attract " + n(p.game) + (p.poll == 0 ? "" : " poll " + n(p.poll));
  }
  if (p.phase == Phase::End) return "game " + n(p.game) + " end";
  std::string text = "game " + n(p.game) + " wave " + n(p.wave);
  text += p.waveEnd ? " end" : " frame " + n(p.frame);
  if (p.pause != 0) text += " pause " + n(p.pause) + (p.pauseEnded ? " ended" : "");
  return text;
}

namespace {

// Reads a script line by line into its lines of each kind.
class ScriptParser {
 public:
  void Parse(int lineNumber, std::string_view line) {
    LineReader in(lineNumber, Words(line));
    if (in.AtEnd()) return;
    const size_t actions = script_.atRefresh.size() + script_.atFrame.size();
    // Besides keeping the limit, this makes sure that kMostActions - actions, worked out later in
    // unsigned numbers, does not wrap around.
    if (actions >= kMostActions) in.Fail(kTooManyActions);
    const std::string_view directive = in.Take("directive");
    if (directive == "clock") {
      ClockLine(in);
    } else if (directive == "start") {
      StartLine(in);
    } else if (directive == "at") {
      if (in.Peek() == "refresh") {
        in.Take("refresh");
        AtRefresh(in, lineNumber, actions);
      } else if (in.Peek() == "game" || in.Peek() == "wave" || in.Peek() == "attract") {
        // The word is only looked at, not taken, because ParsePosition reads it again as the start
        // of the place.
        AtPlace(in, lineNumber, actions);
      } else {
        in.Fail(
            "expected \"refresh N\", \"[game G] wave W frame F\", \"[game G] wave W end pause P\", "
            "\"game G end\" or \"attract G\" after \"at\"");
      }
    } else {
      in.Fail("unknown directive " + Quoted(directive));
    }
  }

  // The lines in the order of time; lines at the same time stay in script order.
  Script Finish() && {
    // The sort is needed although lines may not go back in time: the later holds of a pattern are
    // appended at once and can lie beyond the lines that follow it. SimRun walks this list with a
    // single index and depends on the order.
    std::stable_sort(
        script_.atRefresh.begin(), script_.atRefresh.end(),
        [](const RefreshLine& a, const RefreshLine& b) { return a.refresh < b.refresh; });
    std::stable_sort(script_.atFrame.begin(), script_.atFrame.end(),
                     [](const FrameLine& a, const FrameLine& b) { return a.at < b.at; });
    return std::move(script_);
  }

 private:
  void ClockLine(LineReader& in) {
    if (clockSet_) in.Fail("\"clock\" is given twice");
    // Since this must come before the timed lines, no action has been read under a clock that
    // changes afterwards.
    if (!script_.atRefresh.empty() || !script_.atFrame.empty()) {
      in.Fail("\"clock\" must come before the first \"at\"");
    }
    script_.clock = ParseClock(in);
    clockSet_ = true;
  }

  // "start game G NAME=VALUE ...": at most once, before the first "at".
  void StartLine(LineReader& in) {
    if (script_.start) in.Fail("\"start\" is given twice");
    if (!script_.atRefresh.empty() || !script_.atFrame.empty()) {
      in.Fail("\"start\" must come before the first \"at\"");
    }
    try {
      // ParseGameStart reports trouble without a line number; the catch below adds it.
      script_.start = ParseGameStart(in.Rest());
    } catch (const std::invalid_argument& e) {
      in.Fail(e.what());
    }
  }

  // "at refresh N ACTION", after "refresh".
  void AtRefresh(LineReader& in, int lineNumber, size_t actions) {
    RefreshLine entry{lineNumber, static_cast<uint64_t>(in.Count("refresh")), {}};
    // Line numbers start at 1, so 0 means that no refresh line came before. The same refresh again
    // is allowed, and such lines act in script order.
    if (lastRefreshLine_ != 0 && entry.refresh < lastRefresh_) {
      in.Fail("refresh " + std::to_string(entry.refresh) + " lies in the past: line " +
              std::to_string(lastRefreshLine_) + " is already at refresh " +
              std::to_string(lastRefresh_));
    }
    lastRefresh_ = entry.refresh;
    Repeat repeat;
    entry.action = ParseAction(in, &repeat);
    // The pattern's full size is checked before anything is added, so a huge "times" fails without
    // filling memory first.
    if (repeat.Holds() > kMostActions - actions) in.Fail(kTooManyActions);
    if (repeat.masks.empty()) {
      script_.atRefresh.push_back(std::move(entry));
    } else {
      for (size_t i = 0; i < repeat.Holds(); ++i) {
        // The masks go round: "at refresh 100 hold 1 0 every 5 times 2" holds 1 at 100, 0 at 105,
        // 1 at 110 and 0 at 115. These entries share one line number, which is why SimRun::Run
        // removes duplicates from its unreached lines.
        entry.action.mask = repeat.masks[i % repeat.masks.size()];
        script_.atRefresh.push_back(entry);
        entry.refresh += static_cast<uint64_t>(repeat.every);
      }
    }
    lastRefreshLine_ = lineNumber;
  }

  // "at PLACE ACTION", a place the program's events name.
  void AtPlace(LineReader& in, int lineNumber, size_t actions) {
    FrameLine entry{lineNumber, {}, {}};
    entry.at = ParsePosition(in);
    // A start line has to stand before the first "at", so it is already known here if the script
    // has one.
    if (script_.start && entry.at.game < script_.start->game) {
      in.Fail(Describe(entry.at) + " lies before the start line's game " +
              std::to_string(script_.start->game));
    }
    if (lastFrameLine_ != 0 && entry.at < lastFrame_) {
      in.Fail(Describe(entry.at) + " lies in the past: line " + std::to_string(lastFrameLine_) +
              " is already at " + Describe(lastFrame_));
    }
    lastFrame_ = entry.at;
    Repeat repeat;
    entry.action = ParseAction(in, &repeat);
    if (repeat.Holds() > kMostActions - actions) in.Fail(kTooManyActions);
    if (repeat.masks.empty()) {
      script_.atFrame.push_back(std::move(entry));
    } else {
      RepeatHolds(in, entry, repeat);
    }
    lastFrameLine_ = lineNumber;
  }

  // A pattern of held keys, one hold every `repeat.every` frames.
  void RepeatHolds(LineReader& in, FrameLine entry, const Repeat& repeat) {
    // Only a frame can be stepped by adding to its number; a pause, a wave's end or an attract
    // place gives no next place to count to.
    if (!entry.at.IsFramePass()) in.Fail("a pattern of held keys steps from frame to frame");
    // The frame of the last hold, worked out in 64 bits: 4 holds from frame 10, one every 5, end
    // at 10 + 3 * 5 = 25. There is at least one hold here, so subtracting 1 does not wrap.
    const auto last = static_cast<uint64_t>(entry.at.frame) +
                      (repeat.Holds() - 1) * static_cast<uint64_t>(repeat.every);
    if (last > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      in.Fail("the repeat reaches past frame " + std::to_string(std::numeric_limits<int>::max()));
    }
    for (size_t i = 0; i < repeat.Holds(); ++i) {
      entry.action.mask = repeat.masks[i % repeat.masks.size()];
      script_.atFrame.push_back(entry);
      entry.at.frame += repeat.every;
    }
  }

  Script script_;
  bool clockSet_ = false;
  // The time the last line of each kind named, and that line: a line may not name an earlier
  // time. A repeated hold names the time of its first hold; its later holds are sorted in
  // among the lines that follow it.
  int lastRefreshLine_ = 0;
  int lastFrameLine_ = 0;
  uint64_t lastRefresh_ = 0;
  FramePosition lastFrame_;
};

}  // namespace

Script ParseScript(std::string_view text) {
  ScriptParser parser;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    // Blank lines and comments are counted as well, so the numbers in errors match an editor's.
    // Without a newline, substr takes all that is left, so a last line that lacks one is still
    // read.
    parser.Parse(++lineNumber, text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  }
  return std::move(parser).Finish();
}

}  // namespace rowfall::replay
