#include "content/StageErrors.h"

// Nothing is set in a normal game: the failures stay as silent as the stage rules have them.
namespace {
StageErrorHandler errorHandler = nullptr;
}

void SetStageErrorHandler(StageErrorHandler handler)
{
    errorHandler = handler;
}

bool HasStageErrorHandler()
{
    return errorHandler != nullptr;
}

void ReportStageError(const char* message)
{
    if (errorHandler)
        errorHandler(message);
}
