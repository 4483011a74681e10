// An AppHandle without a shell: blocking jobs run at once, events are recorded.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/app_handle.h"
#include "lib/dispatch.h"

namespace varnel::testing {

class FakeApp : public AppHandle {
 public:
  AppState& state() override { return state_; }
  bool emit(const std::string& event, const Json& payload) override {
    events.emplace_back(event, payload);
    return true;
  }
  void run_blocking(std::function<void()> job) override { job(); }
  void request_exit(int code) override { exit_code = code; }
  void reveal_main_window() override { ++reveals; }
  void hide_main_window() override { ++hides; }
  void start_tick() override { ++ticks_started; }
  Result<bool> build_tray_icon(const TrayIconSpec& spec) override {
    if (!tray_failure.empty()) return Result<bool>::failure(tray_failure);
    tray = spec;
    return true;
  }

  std::vector<std::pair<std::string, Json>> events;
  int exit_code = -1;
  int reveals = 0;
  int hides = 0;
  int ticks_started = 0;
  std::optional<TrayIconSpec> tray;  // as built by the setup step
  std::string tray_failure;          // set to make building the tray fail

 private:
  AppState state_;
};

// Dispatches a call and returns its answer (the fake runs background work inline).
inline Answer call(AppHandle& app, const std::string& name, Payload payload, Headers headers = {}) {
  Answer result;
  bool answered = false;
  Invoke invoke{name, std::move(payload), std::move(headers), Resolver([&](Answer a) {
                  result = std::move(a);
                  answered = true;
                })};
  bool handled = invoke_dispatch(app, invoke);
  if (!handled) return Answer::reject("<not handled>");
  if (!answered) return Answer::reject("<no answer>");
  return result;
}

}  // namespace varnel::testing
