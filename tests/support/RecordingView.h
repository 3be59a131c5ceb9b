// A TrimView that records everything a batch shows, for tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "jobs/TrimView.h"

class RecordingView : public TrimView {
 public:
  void SetHint(const std::string& text) override { hints.push_back(text); }
  // Maximum and progress calls share the one events list, so a test can check their order:
  // SetGaugeMax(5) and then SetGaugeProgress(2) leave "max 5", "progress 2".
  void SetGaugeMax(int max) override {
    gaugeMax = max;
    events.push_back("max " + std::to_string(max));
  }
  void SetGaugeProgress(int progress) override {
    gauge = progress;
    events.push_back("progress " + std::to_string(progress));
  }
  int GaugeProgress() const override { return gauge; }
  void ProcessMessages() override {
    // Counted before the callback runs, so a callback sees messagePumps at 1 on the first call. An
    // unset callback is skipped, because calling an empty std::function throws.
    ++messagePumps;
    if (onProcessMessages) onProcessMessages();
  }
  void FileDone(const FileReport& report) override { reports.push_back(report); }

  std::vector<std::string> hints;
  std::vector<std::string> events;
  std::vector<FileReport> reports;
  int gaugeMax = 100;
  int gauge = 0;
  int messagePumps = 0;
  std::function<void()> onProcessMessages;
};

// Resets the process-wide settings around each test and records the trace.
class SettingsGuard {
 public:
  SettingsGuard() {
    TrimSetup = TTrimSetup();
    StatusFormat = BuiltInStatusFormat();
    // The listener keeps a plain pointer to this guard, so the guard must stay at its address
    // until the destructor unhooks it.
    SetTraceListener([](const std::string& m,
                        void* self) { static_cast<SettingsGuard*>(self)->trace.push_back(m); },
                     this);
  }
  ~SettingsGuard() {
    // Unhooked before trace is destroyed, so that no later message is appended to a dead vector.
    SetTraceListener(nullptr, nullptr);
    TrimSetup = TTrimSetup();
  }
  std::vector<std::string> trace;
};
