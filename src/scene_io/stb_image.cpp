// The image decoders of Debian's libstb-dev (stb_image), compiled here once for orvex.
//
// Why stb_image: one well-kept header decodes all four formats MTL files name (PNG, JPEG,
// TGA, BMP) from memory, with no library to link, and tells an image's size from its
// header alone, so that oversized images are refused before anything is decoded. Only
// those four decoders are compiled (the GIF, PSD, HDR, PIC and PNM ones, which no texture
// here needs, stay out, and with them their share of the attack surface), and no stdio:
// files are opened and read by texture_file.cpp, which never opens a FIFO or device.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR

#include <stb/stb_image.h>
