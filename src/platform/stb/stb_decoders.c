/* The single-file picture, picture-writer and font libraries, compiled here from the system's
   headers rather than taken from the shared library, so that the sanitizer and fuzzer builds
   instrument the code that parses data files. Only PNG is decoded: it is the one picture format
   the data uses, and every other decoder would be attack surface the game never needs. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
