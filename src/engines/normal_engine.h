#pragma once
// Every pixel traced; rows handed out one at a time to all cores.
#include "engines/render_engine.h"

class NormalEngine : public RenderEngine {
public:
    void render(Scene& s) override;
};
