// Baking the font atlas with stb_truetype's signed distance fields, packed in shelves; and keeping a baked
// atlas in a cache file.
#include "engine/render/FontAtlas.h"

#include <stb_truetype.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace engine::render {
namespace {

// Bakes a TrueType font's glyphs as distance fields into one single-channel picture, with their
// metrics and kerning, and answers lookups on the result. Given a cache folder, load() tries
// read_cache() first, and otherwise bakes and hands the result to write_cache(). slot_of() fixes
// the glyph order that the bake, the lookups and the cache file share. Text is decoded by
// next_codepoint(), and each character then goes to kerning() and glyph(), as in measure().
constexpr uint32_t k_extra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC};
constexpr int k_ascii = 95;  // 32..126
constexpr int k_latin = 96;  // 160..255
// 95 + 96 + 9 = 200 slots. The cache header checks this count, not the characters, so swapping one
// extra character for another needs a new k_cache_version.
constexpr int k_slots = k_ascii + k_latin + static_cast<int>(std::size(k_extra));
constexpr int k_atlas_width = 1024;
constexpr int k_question = '?' - 32;
// Bumped whenever the bake or the file layout changes, so an old cache file is never taken for a new one.
constexpr uint32_t k_cache_version = 1;
constexpr char k_cache_magic[8] = {'M', 'R', 'V', 'F', 'O', 'N', 'T', '\0'};

// What a cache file must match: the font file it was baked from and the settings it was baked with.
struct CacheHeader {
    // Written and read as raw bytes, so the order and size of these fields are part of the file
    // layout.
    char magic[8];
    uint32_t version, slots, atlas_width, padding;
    float bake_em;
    uint32_t width, height;
    uint64_t font_size;
    int64_t font_time;
    float ascent, descent, line_gap;
    uint32_t kerning_count;
};

// Goes member by member because padding bytes inside the struct have no dependable value. Width,
// height and the font metrics are left out: they are results of the bake, which read_cache() takes
// from the file.
bool same_header(const CacheHeader& a, const CacheHeader& b) {
    return std::memcmp(a.magic, b.magic, sizeof a.magic) == 0 && a.version == b.version &&
           a.slots == b.slots && a.atlas_width == b.atlas_width && a.padding == b.padding &&
           a.bake_em == b.bake_em && a.font_size == b.font_size && a.font_time == b.font_time &&
           a.kerning_count == b.kerning_count;
}

CacheHeader expected_header(uint64_t font_size, int64_t font_time) {
    CacheHeader h{};
    std::memcpy(h.magic, k_cache_magic, sizeof h.magic);
    h.version = k_cache_version;
    h.slots = k_slots;
    h.atlas_width = k_atlas_width;
    h.padding = FontAtlas::k_sdf_padding;
    h.bake_em = FontAtlas::k_bake_em;
    h.font_size = font_size;
    h.font_time = font_time;
    h.kerning_count = k_ascii * k_ascii;
    return h;
}

// The cache file for a font: one per font path, so two fonts never take each other's atlas.
std::string cache_file_for(const std::string& folder, const std::string& font_path) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    // The cast keeps a path byte above 127 from being sign-extended over the upper bits of the
    // hash where char is signed.
    for (const char c : font_path)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "atlas-%016llx.bin", static_cast<unsigned long long>(hash));
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

// The slot of a character, or -1 if it is not in the baked set: 'A' (65) is 33, 0xE9 is 95 + 73 =
// 168, and 0x20AC, the last extra, is 199.
int FontAtlas::slot_of(uint32_t cp) {
    if (cp >= 32 && cp <= 126) return static_cast<int>(cp - 32);
    if (cp >= 160 && cp <= 255) return k_ascii + static_cast<int>(cp - 160);
    for (size_t i = 0; i < std::size(k_extra); ++i)
        if (k_extra[i] == cp) return k_ascii + k_latin + static_cast<int>(i);
    return -1;
}

// Decodes one UTF-8 character at i, which must be below s.size(), and moves i past it. At least
// one byte is consumed even on bad input, so loops over a text end. E2 82 AC starts with 2,
// becomes 0x82 and then 0x20AC.
uint32_t FontAtlas::next_codepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
    // A byte that cannot start a character, or a sequence cut off by the end of the text, costs
    // one byte and gives one '?'.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return '?';
    }
    uint32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1Fu) : extra == 2 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b >> 6) != 2) {
            // Stops at the offending byte without consuming it, since it may start a character
            // itself: C3 41 gives '?' and then 'A'.
            i += static_cast<size_t>(k);
            return '?';
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The font's size and modification time decide whether a cached atlas still fits. Failing to write
// the cache just logs a warning; the baked atlas is in place and the result is still true.
bool FontAtlas::load(const std::string& path, const std::string& cache_folder, std::string& error) {
    if (cache_folder.empty()) return load(path, error);
    std::error_code ec;
    const uint64_t font_size = std::filesystem::file_size(path, ec);
    const auto font_time = std::filesystem::last_write_time(path, ec);
    if (ec) return load(path, error);  // unreadable: the bake says why
    const int64_t stamp = static_cast<int64_t>(font_time.time_since_epoch().count());
    const std::string file = cache_file_for(cache_folder, path);
    if (read_cache(file, font_size, stamp)) return true;
    if (!load(path, error)) return false;
    write_cache(file, font_size, stamp);
    return true;
}

bool FontAtlas::read_cache(const std::string& file, uint64_t font_size, int64_t font_time) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) ||
        !same_header(h, expected_header(font_size, font_time)))
        return false;
    if (h.width != k_atlas_width || h.height == 0 || h.height > 4096) return false;
    // Sizes are bounded by now: the header check has fixed the kerning count at 95 × 95 = 9025,
    // and the picture is at most 1024 × 4096 bytes. Everything is read into locals, so a file
    // rejected below leaves the members as they were.
    std::vector<Glyph> glyphs(k_slots);
    std::vector<float> kerning(h.kerning_count);
    std::vector<uint8_t> pixels(static_cast<size_t>(h.width) * h.height);
    // Glyphs are stored as raw memory, so a change to the members of Glyph needs a new
    // k_cache_version.
    in.read(reinterpret_cast<char*>(glyphs.data()),
            static_cast<std::streamsize>(glyphs.size() * sizeof(Glyph)));
    in.read(reinterpret_cast<char*>(kerning.data()),
            static_cast<std::streamsize>(kerning.size() * sizeof(float)));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A short file (a write cut off) or one with bytes to spare is not ours to trust.
    if (!in || in.peek() != std::ifstream::traits_type::eof()) return false;
    glyphs_ = std::move(glyphs);
    ascii_kerning_ = std::move(kerning);
    pixels_ = std::move(pixels);
    width_ = static_cast<int>(h.width);
    height_ = static_cast<int>(h.height);
    ascent_ = h.ascent;
    descent_ = h.descent;
    line_gap_ = h.line_gap;
    return true;
}

// Written beside the cache file and renamed over it, so a reader never sees half a file.
void FontAtlas::write_cache(const std::string& file, uint64_t font_size, int64_t font_time) const {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    // The process id keeps two processes that bake the same font at once from writing into one
    // staging file.
    const std::string staging = file + ".new-" + std::to_string(::getpid());
    CacheHeader h = expected_header(font_size, font_time);
    h.width = static_cast<uint32_t>(width_);
    h.height = static_cast<uint32_t>(height_);
    h.ascent = ascent_;
    h.descent = descent_;
    h.line_gap = line_gap_;
    bool written = false;
    {
        std::ofstream out(staging, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(glyphs_.data()),
                  static_cast<std::streamsize>(glyphs_.size() * sizeof(Glyph)));
        out.write(reinterpret_cast<const char*>(ascii_kerning_.data()),
                  static_cast<std::streamsize>(ascii_kerning_.size() * sizeof(float)));
        out.write(reinterpret_cast<const char*>(pixels_.data()),
                  static_cast<std::streamsize>(pixels_.size()));
        // Flushing brings out errors still hidden in the buffer, such as a full disk; a failed
        // open or earlier write shows here too. The scope then closes the file before it is
        // renamed.
        written = static_cast<bool>(out.flush());
    }
    // rename() sets ec afresh, so an error from create_directories() has no say once the file was
    // written.
    if (written) std::filesystem::rename(staging, file, ec);
    if (!written || ec) {
        std::filesystem::remove(staging, ec);
        log::warning("render: the font atlas could not be kept in \"%s\"; it is baked again next time",
                     file.c_str());
    }
}

// Bakes from the font file. Both failures return before any member changes, so an atlas loaded
// earlier stays usable.
bool FontAtlas::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font \"" + path + "\"";
        return false;
    }
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    // An empty file has no bytes for stb_truetype to look at, so it is turned away before the
    // call.
    const int offset = file.empty() ? -1 : stbtt_GetFontOffsetForIndex(file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font, file.data(), offset)) {
        error = "\"" + path + "\" is not a TrueType font";
        return false;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, k_bake_em);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale;
    descent_ = static_cast<float>(desc) * scale;
    line_gap_ = static_cast<float>(gap) * scale;

    struct Baked {
        unsigned char* bitmap = nullptr;
        int w = 0, h = 0, x = 0, y = 0, xoff = 0, yoff = 0;
    };
    std::vector<Baked> baked(k_slots);
    // The inverse of slot_of(), so that the bake can run over slots and ask the font for each
    // one's character.
    std::vector<uint32_t> codepoints(k_slots);
    for (uint32_t cp = 32; cp <= 126; ++cp)
        codepoints[static_cast<size_t>(slot_of(cp))] = cp;
    for (uint32_t cp = 160; cp <= 255; ++cp)
        codepoints[static_cast<size_t>(slot_of(cp))] = cp;
    for (uint32_t cp : k_extra)
        codepoints[static_cast<size_t>(slot_of(cp))] = cp;

    glyphs_.assign(k_slots, Glyph{});
    // The field is 128 on the outline and falls by this much per pixel, reaching 0 at the edge of
    // the padding; a padding of 8 would give 16 a pixel.
    const float dist_scale = 128.0f / k_sdf_padding;
    for (int s = 0; s < k_slots; ++s) {
        Baked& b = baked[static_cast<size_t>(s)];
        const int g = stbtt_FindGlyphIndex(&font, static_cast<int>(codepoints[static_cast<size_t>(s)]));
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&font, g, &adv, &lsb);
        glyphs_[static_cast<size_t>(s)].advance = static_cast<float>(adv) * scale;
        if (g == 0 && s != k_question) continue;
        b.bitmap =
            stbtt_GetGlyphSDF(&font, scale, g, k_sdf_padding, 128, dist_scale, &b.w, &b.h, &b.xoff, &b.yoff);
        if (g == 0) glyphs_[static_cast<size_t>(s)].advance = 0;
    }

    // Shelf packing, tallest first, one texel apart.
    std::vector<int> order(k_slots);
    for (int s = 0; s < k_slots; ++s)
        order[static_cast<size_t>(s)] = s;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return baked[size_t(a)].h > baked[size_t(b)].h; });
    // Starts at 1 to leave an empty texel along the picture's edge too. The gaps keep filtered
    // sampling from picking up a neighbouring glyph.
    int x = 1, y = 1, shelf = 0;
    for (int s : order) {
        Baked& b = baked[static_cast<size_t>(s)];
        // Blank characters such as the space have no bitmap and take no room; their rectangle
        // stays at its default.
        if (!b.bitmap) continue;
        // At x = 1000 a glyph 30 wide would need 1031 texels, so it opens a new shelf below the
        // tallest glyph of this one.
        if (x + b.w + 1 > k_atlas_width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    width_ = k_atlas_width;
    height_ = 1;
    // Doubles up to the next power of two that holds the last shelf and its margin: y = 300 with a
    // shelf of 40 needs 341 and gets 512.
    while (height_ < y + shelf + 1)
        height_ *= 2;
    pixels_.assign(static_cast<size_t>(width_ * height_), 0);
    for (int s = 0; s < k_slots; ++s) {
        Baked& b = baked[static_cast<size_t>(s)];
        if (!b.bitmap) continue;
        for (int row = 0; row < b.h; ++row)
            std::copy_n(b.bitmap + row * b.w, b.w, pixels_.begin() + (b.y + row) * width_ + b.x);
        Glyph& gl = glyphs_[static_cast<size_t>(s)];
        // The rectangle is relative to the pen on the baseline, in pixels at the bake size, and
        // includes the padding around the outline.
        gl.x0 = static_cast<float>(b.xoff);
        gl.y0 = static_cast<float>(b.yoff);
        gl.x1 = static_cast<float>(b.xoff + b.w);
        gl.y1 = static_cast<float>(b.yoff + b.h);
        gl.u0 = static_cast<float>(b.x) / static_cast<float>(width_);
        gl.v0 = static_cast<float>(b.y) / static_cast<float>(height_);
        gl.u1 = static_cast<float>(b.x + b.w) / static_cast<float>(width_);
        gl.v1 = static_cast<float>(b.y + b.h) / static_cast<float>(height_);
        // stb_truetype allocated the bitmap and nothing else frees it, so a return added between
        // the bake loop and here would leak.
        stbtt_FreeSDF(b.bitmap, nullptr);
        b.bitmap = nullptr;
    }

    // One row for each left character, one column for each right: "AV" is at 33 × 95 + 54 = 3189.
    ascii_kerning_.assign(k_ascii * k_ascii, 0);
    for (int a = 0; a < k_ascii; ++a)
        for (int b = 0; b < k_ascii; ++b)
            ascii_kerning_[static_cast<size_t>(a * k_ascii + b)] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(&font, a + 32, b + 32)) * scale;
    return true;
}

// Never fails: before a load it gives an empty glyph, and a character without a slot gives the one
// for '?'. The reference points into glyphs_, so it must not be kept across a load.
const Glyph& FontAtlas::glyph(uint32_t codepoint) const {
    static const Glyph none;
    if (glyphs_.empty()) return none;
    const int s = slot_of(codepoint);
    return glyphs_[static_cast<size_t>(s < 0 ? k_question : s)];
}

// Just pairs within ASCII are kerned; any other pair gives 0.
float FontAtlas::kerning(uint32_t left, uint32_t right) const {
    if (left < 32 || left > 126 || right < 32 || right > 126 || ascii_kerning_.empty()) return 0;
    return ascii_kerning_[(left - 32) * k_ascii + (right - 32)];
}

// The width as a single line, in pixels at the bake size. A '\n' has no slot and counts as a '?'.
float FontAtlas::measure(std::string_view text) const {
    float w = 0;
    // 0 lies outside the kerned range, so the first character gets no kerning.
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = next_codepoint(text, i);
        w += kerning(prev, cp) + glyph(cp).advance;
        prev = cp;
    }
    return w;
}

}  // namespace engine::render
