// The UI font: every glyph the HUD needs (printable ASCII, Latin-1 and a few punctuation marks) baked once
// from a TrueType file into one signed-distance-field atlas, so text stays sharp at any size. Sizes and
// positions here are pixels at the bake size (k_bake_em pixels to the em), y down from the baseline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

struct Glyph {
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the quad about the pen position on the baseline
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // its place in the atlas, 0..1
};

class FontAtlas {
  public:
    static constexpr float k_bake_em = 40;
    // Atlas pixels from a glyph's outline to where its field reaches 0 (outside) or 1 (inside).
    static constexpr int k_sdf_padding = 6;

    // Bakes the atlas; false with `error` set when the file cannot be read or is not a font.
    bool load(const std::string& path, std::string& error);
    // The same, but takes the atlas from `cache_folder` when one baked from this very file (same size and
    // modification time) with these settings is there, and leaves a freshly baked one there for next
    // time: baking takes a noticeable part of start-up. An empty folder bakes every time.
    bool load(const std::string& path, const std::string& cache_folder, std::string& error);
    bool loaded() const { return !pixels_.empty(); }

    // The glyph of a code point; '?' stands in for a missing one.
    const Glyph& glyph(uint32_t codepoint) const;
    float kerning(uint32_t left, uint32_t right) const;
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative: below the baseline
    float line_height() const { return ascent_ - descent_ + line_gap_; }
    // Width of a run of UTF-8 text (no line breaks) with kerning.
    float measure(std::string_view text) const;

    int width() const { return width_; }
    int height() const { return height_; }
    // One byte per texel, the distance field: 128 on the outline, more inside.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Decodes the code point at `i` and moves `i` past it; a bad byte decodes as '?'.
    static uint32_t next_codepoint(std::string_view s, size_t& i);

  private:
    static int slot_of(uint32_t codepoint);
    bool read_cache(const std::string& file, uint64_t font_size, int64_t font_time);
    void write_cache(const std::string& file, uint64_t font_size, int64_t font_time) const;

    std::vector<Glyph> glyphs_;
    std::vector<float> ascii_kerning_;  // 95 x 95 pairs of printable ASCII
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;
};

}  // namespace engine::render
