/*
 * Keeps one listener and its context for the whole process; each message goes straight to that
 * listener, or nowhere without one.
 */
#include "core/Trace.h"

namespace {

TraceListener gTraceListener = nullptr;
void* gTraceContext = nullptr;

}  // namespace

void TraceLog(const std::string& message) {
  if (gTraceListener) gTraceListener(message, gTraceContext);
}

bool Tracing() {
  return gTraceListener != nullptr;
}

void SetTraceListener(TraceListener listener, void* context) {
  gTraceListener = listener;
  gTraceContext = context;
}
