#pragma once
// A render engine decides which pixels are traced and completes the frame.
#include <memory>

struct Scene;

class RenderEngine {
public:
    virtual ~RenderEngine() = default;
    // The base engine renders nothing: the last picture stays.
    virtual void render(Scene& s);
    // Blackens frame_image and marks every pixel record UNTRACED.
    virtual void clear();
};

// The engine the frame step runs; start-up makes a NormalEngine.
extern std::unique_ptr<RenderEngine> current_engine;
