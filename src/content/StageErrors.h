#pragma once

// Failures of a stage's files that the game passes over (a script that does not compile or run, a
// failing Enemy/Boss call, a spent instruction budget or heap, a stage text's mistakes) are handed
// as one line ("file:line: message", a call's prefixed with the function's name) to the handler,
// when one is set; the game goes on exactly as without it.
using StageErrorHandler = void (*)(const char* message);
void SetStageErrorHandler(StageErrorHandler handler);
bool HasStageErrorHandler();
void ReportStageError(const char* message);
