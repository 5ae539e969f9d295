#pragma once
// Surface shaders chosen by name.
#include "core/shade_record.h"

#include <cstddef>

// The shader of that word (any letter case); `general` for any word it does not know ("?"
// logs the list of names).
ShaderFn shader_lookup(const char* word);
// The shader of that word (any letter case), or nullptr when the table has none (nothing
// is logged).
ShaderFn find_shader(const char* word);
// Every shader's name, ", " between them, into out; kShaderNamesSize holds them all.
void list_shader_names(char* out, size_t size);
inline constexpr size_t kShaderNamesSize = 400;
// The word the table gives the shader, or nullptr for a function it does not hold.
const char* shader_name(ShaderFn shader);
