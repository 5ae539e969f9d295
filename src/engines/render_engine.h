#pragma once
// A render engine decides which pixels are traced and completes the frame.
struct Scene;

class RenderEngine {
public:
    virtual ~RenderEngine() = default;
    // The base engine renders nothing: the last picture stays.
    virtual void render(Scene& s);
    // Blackens frame_image and marks every pixel record UNTRACED.
    virtual void clear();
};
