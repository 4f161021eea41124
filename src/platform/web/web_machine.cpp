#include "platform/web/web_machine.h"

namespace rowfall {

WebMachine::WebMachine(Browser& browser, ClockReading start)
    : core_(start), frontend_(browser, WebFrontend::Pace::kRealTime), recording_(start) {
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

void WebMachine::AtRefresh(uint64_t refresh) {
  // The wait comes first, so that the picture shows when its refresh is due; what the browser
  // delivered meanwhile counts from this refresh on.
  frontend_.AtRefresh(core_, refresh);
  const uint8_t shiftState = held_.ShiftState();
  core_.Hold(shiftState);
  recording_.Hold(refresh, shiftState);
  for (const Key key : typed_) {
    core_.Type(key);
    recording_.Type(refresh, key);
  }
  typed_.clear();
}

}  // namespace rowfall
