// The value readers of commands and post-shader options. The first byte chooses the
// reader, the rest is its text; the text's copy ends at its first NUL, as a command
// line's would.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/value_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    char* line = text.data();
    switch (data[0] % 4) {
        case 0: {
            int32_t v = 7;
            if (!read_int(line, v)) assert(v == 7);
            break;
        }
        case 1: {
            float v = 0.5f;
            if (read_float(line, v)) assert(v == v);  // never NaN
            else assert(v == 0.5f);
            break;
        }
        case 2: {
            Vec3 v{1, 2, 3};
            read_vector3(line, v);
            break;
        }
        default: {
            Matrix m;
            char* rest = nullptr;
            if (read_matrix(line, m, &rest)) {
                assert(m.count == m.columns * m.rows);
                assert(m.values.size() == static_cast<size_t>(m.count));
                assert(rest >= line && rest <= line + text.size());
            }
            break;
        }
    }
    return 0;
}
