// Writes an RGBA image (tightly packed, top row first, as GlRenderer::read_pixels gives it) as a PNG file.
#pragma once

#include <string>
#include <vector>

namespace engine::render {

// False with `error` set when the size does not match the pixels or the file cannot be written.
bool write_png(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height,
               std::string& error);

}  // namespace engine::render
