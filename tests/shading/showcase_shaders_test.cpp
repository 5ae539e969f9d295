// Every surface shader of the registry, given to every object of the shipped showcase.
#include <gtest/gtest.h>

#include <string>

#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/render_engine.h"
#include "frontend/commands.h"
#include "support/scene_fixture.h"

namespace {

void run(const std::string& line) {
    std::string buf = line;
    run_command(buf.data());
}

// Under the mountains sky, the pixels that show objects must not all be black: each
// shader lights its objects or shows the scene in or through them. Some shaders may
// leave every object black and are held to the whole frame: objnum's colours come from
// object addresses, which can give negative channels; objects that are all portals hand
// the ray from portal to portal until the depth runs out; shadow_cost counts sampled
// shadow rays, and the showcase's lights cast none; refraction and transparency leave
// opaque objects (trans 0) untouched, and everything the see-through ones meet is opaque.
TEST(ShowcaseShaders, EveryShaderOnEveryObjectGivesAFrameThatIsNotBlack) {
    const char* words[] = {"general",  "lensfilter", "portalfilter", "bwfilter",     "phong",       "distance",
                           "objnum",   "reflection", "sinfilter",    "refraction",   "transparency", "wave",
                           "normal",   "rnormal",    "wire",         "mountains",    "gradiant",    "back_black",
                           "purple_gradiant", "checker", "shadow_cost", "glossy"};
    reset_scene();
    ASSERT_TRUE(load_scene(ORVEX_SOURCE_DIR "/scenes/showcase.orx"));
    run("set_scene width 40");
    run("set_scene height 30");
    run("set_background mountains");
    for (const char* word : words) {
        SCOPED_TRACE(word);
        const std::string w = word;
        run("set_all_shaders " + w);
        current_engine->render(scene);
        const bool whole_frame = w == "objnum" || w == "portalfilter" || w == "shadow_cost" ||
                                 w == "refraction" || w == "transparency";
        bool lit = false;
        for (size_t i = 0; i < scene.pixel_records.size(); ++i) {
            if (!whole_frame && scene.pixel_records.rest[i].prim == scene.background) continue;
            const uint8_t* p = &scene.frame_image[i * 3];
            lit = lit || p[0] > 0 || p[1] > 0 || p[2] > 0;
        }
        EXPECT_EQ(lit, w != "back_black");
    }
    reset_scene();
}

}  // namespace
