// PNG output through stb_image_write (the implementation lives in libstb).
#include "engine/render/PngWriter.h"

#include <stb_image_write.h>

namespace engine::render {

// Checks the buffer against the stated size, then hands it to stb_image_write, with failures
// reported through `error`. The products are taken in size_t so that large dimensions do not
// overflow int.
bool write_png(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
               std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "the image is not " + std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels";
        return false;
    }
    // The flip flag is global to stb, so it is cleared before each write to keep the top row
    // first.
    stbi_flip_vertically_on_write(0);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

}  // namespace engine::render
