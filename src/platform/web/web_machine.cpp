#include "platform/web/web_machine.h"

namespace rowfall {

WebMachine::WebMachine(Browser& browser, ClockReading start, std::string_view version)
    : core_(start),
      frontend_(browser, WebFrontend::Pace::kRealTime),
      recorder_(recording_, version) {
  std::string error;
  recorder_.Begin(&error);  // memory takes every line
  recorder_.Wrap(*this, *this, *this);
  core_.onRefreshBegin = [this](uint64_t refresh) { AtRefresh(refresh); };
  core_.onFmWrite = [this](const HeadlessMachine::FmRecord& r) {
    frontend_.FmWrite(r.tick, r.reg, r.value);
  };
}

bool WebMachine::KeyDown(std::string_view code, std::string_view key, uint8_t webLocks) {
  const WebKeyPress press = TranslateWebKeyDown(code, key);
  if (!press.forGame) return false;
  held_.SetLocks(webLocks);
  held_.Press(code);
  if (!press.key.IsNone()) typed_.push_back(press.key);
  return true;
}

void WebMachine::KeyUp(std::string_view code, uint8_t webLocks) {
  held_.SetLocks(webLocks);
  held_.Release(code);
}

void WebMachine::PressPadButton(PadButton button) {
  const Key key = PadButtonKey(button);
  if (!key.IsNone()) typed_.push_back(key);
}

void WebMachine::AtRefresh(uint64_t refresh) {
  // The wait comes first, so that the picture shows when its refresh is due; what the browser
  // delivered meanwhile counts from this refresh on.
  frontend_.AtRefresh(core_, refresh);
  const uint8_t shiftState = held_.ShiftState() | padBits_;
  core_.Hold(shiftState);
  for (const Key key : typed_) core_.Type(key);
  typed_.clear();
}

}  // namespace rowfall
