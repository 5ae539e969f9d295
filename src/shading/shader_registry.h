#pragma once
// Surface shaders chosen by name.
#include "core/shade_record.h"

// The shader of that exact word; `general` for any word it does not know ("?" logs a list).
ShaderFn shader_lookup(const char* word);
// The shader of that exact word, or nullptr when the table has none (nothing is logged).
ShaderFn find_shader(const char* word);
// The word the table gives the shader, or nullptr for a function it does not hold.
const char* shader_name(ShaderFn shader);
