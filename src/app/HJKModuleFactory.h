#pragma once

#include "app/IHJKModule.h"

// Creates the one concrete module of each kind (0 draw, 1 input, 2 movie, 3 sound); null for any other kind.
class CHJKModuleFactory : public CHJKBase {
public:
    ~CHJKModuleFactory() override = default;
    virtual IHJKModule* Create(unsigned kind);
};
