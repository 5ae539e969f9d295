#pragma once
// Every pixel traced; rows handed out one at a time to all cores.
#include "engines/render_engine.h"

class NormalEngine : public RenderEngine {
public:
    // The calling thread traces rows too; between its rows, at most every 30 ms, it calls
    // the progress_hook, and the frame ends early (untraced rows keep their pixels) when
    // the hook sets stop_frame. Each row is marked finished once traced, for the hook.
    // What is traced does not depend on the hook.
    void render(Scene& s) override;
};
