#pragma once

#include "app/HJKDebugOut.h"

#include <cstdint>

class IHJKApp;

// Lifecycle every engine module offers to the application; hooks run on all modules in kind order 0..3.
class IHJKModule : public CHJKBase {
public:
    ~IHJKModule() override = default;

    virtual bool Initialize(IHJKApp* app) = 0;
    virtual bool Finalize() = 0;
    virtual bool Reserved(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    virtual bool SecondInitialize() { return true; }
    virtual bool BeginFrame() { return false; }
    virtual bool EndFrame() { return false; }
    virtual bool OnIdle() { return false; }
};

enum HJKModuleKind {
    HJK_MODULE_DRAW = 0,
    HJK_MODULE_INPUT = 1,
    HJK_MODULE_MOVIE = 2,
    HJK_MODULE_SOUND = 3,
    HJK_MODULE_COUNT = 4,
};
