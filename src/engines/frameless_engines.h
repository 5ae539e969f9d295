#pragma once
// Progressive engines: each frame refines a small random part of the picture and leaves
// the rest as earlier frames left it.
#include "engines/render_engine.h"

// 2000 random pixels per frame.
class FramelessEngine : public RenderEngine {
public:
    void render(Scene& s) override;
};

// 20 random cells of the sub-sampling grid per frame.
class FramelessSubEngine : public RenderEngine {
public:
    void render(Scene& s) override;
};

// 20 tiles of size sub_dis at random pixel positions per frame.
class RandomSubEngine : public RenderEngine {
public:
    void render(Scene& s) override;
};
