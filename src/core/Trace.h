// The batches' trace sink: it discards every message unless a test listens.
#pragma once

#include <string>

void TraceLog(const std::string& message);
// Whether anyone listens: messages made for each file are built only then.
bool Tracing();
using TraceListener = void (*)(const std::string& message, void* context);
void SetTraceListener(TraceListener listener, void* context);
