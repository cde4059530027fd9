#pragma once

// A module (IHJKModule) that writes each frame hook it is called for, with its kind, into the test's
// call list ("Initialize0", "BeginFrame2"...), fails Initialize when told to, and runs onIdle (when
// set) from the frame wait's idle hook.

#include "app/IHJKModule.h"

#include <functional>
#include <string>
#include <vector>

class RecordingModule : public IHJKModule {
public:
    RecordingModule(std::vector<std::string>& calls, int kind, bool initializeResult)
        : calls(calls), kind(kind), initializeResult(initializeResult)
    {
    }

    bool Initialize(IHJKApp*) override { return Record("Initialize", initializeResult); }
    bool Finalize() override { return Record("Finalize", true); }
    bool SecondInitialize() override { return Record("SecondInitialize", true); }
    bool BeginFrame() override { return Record("BeginFrame", true); }
    bool EndFrame() override { return Record("EndFrame", true); }
    bool OnIdle() override
    {
        if (onIdle)
            onIdle();
        return true;
    }

    std::function<void()> onIdle;

private:
    bool Record(const char* hook, bool result)
    {
        calls.push_back(std::string(hook) + std::to_string(kind));
        return result;
    }
    std::vector<std::string>& calls;
    int kind;
    bool initializeResult;
};
