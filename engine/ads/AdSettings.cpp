// The settings reader: words split on blanks, matched against the forms listed in the header.
#include "engine/ads/AdSettings.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace engine::ads {
namespace {

// Turns settings text into changes of an AdSettings value. split_words cuts one setting into views
// that point into the caller's text, and apply() chooses a branch by the first word, checks the
// rest and writes the fields. parse_ad_setting runs apply() on a copy and assigns it back on
// success; parse_ad_settings_text passes its lines through that same function on a copy of its
// own. A failure at either level therefore leaves the caller's settings as they were.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        // The carriage return counts as a blank, so a line ending in CR LF gives the same words as
        // one ending in LF alone.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
            ++i;
        // Trailing blanks bring i to the end of the text with start equal to it; without this test
        // "online 1 " would give an empty third word and fail the word counts in apply().
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string quoted(std::string_view w) {
    return "\"" + std::string(w) + "\"";
}

// Writes `out` only for a word it knows, so a refused word leaves the setting as it was.
bool read_switch(std::string_view w, bool& out) {
    if (w == "1" || w == "on" || w == "true") {
        out = true;
        return true;
    }
    if (w == "0" || w == "off" || w == "false") {
        out = false;
        return true;
    }
    return false;
}

bool read_number(std::string_view w, float& out) {
    const char* end = w.data() + w.size();
    auto [p, ec] = std::from_chars(w.data(), end, out);
    // The whole word has to be used up: "0.5x" parses as 0.5 but stops at the x and is refused.
    // from_chars also reads "inf" and "nan", and a NaN would slip through range checks such as v <
    // 0 || v > 1, since both comparisons are false.
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Reads the optional network word at `words[i]`: both networks when it is not one.
struct Networks {
    bool primary = true;
    bool secondary = true;
};
// Returns the index of the first word after the network. A word that is neither network is not an
// error here: the index stays put and the caller judges that word as its value.
size_t read_networks(const std::vector<std::string_view>& words, size_t i, Networks& out) {
    if (i < words.size() && words[i] == "primary") {
        out = {true, false};
        return i + 1;
    }
    if (i < words.size() && words[i] == "secondary") {
        out = {false, true};
        return i + 1;
    }
    return i;
}

template <class F>
void for_networks(AdSettings& s, Networks n, F&& f) {
    if (n.primary) f(s.primary);
    if (n.secondary) f(s.secondary);
}

// "NAME [SWITCH]": the switch alone means on.
bool flag_setting(const std::vector<std::string_view>& w, std::string_view name, bool& out,
                  std::string& error) {
    // Callers have already matched both words of the name, so two words mean the switch was left
    // out and a third is the switch itself.
    if (w.size() == 2) {
        out = true;
        return true;
    }
    if (w.size() == 3 && read_switch(w[2], out)) return true;
    error = std::string(name) + ": expected " + std::string(name) + " [0|1]";
    return false;
}

// Needs at least one word, which parse_ad_setting makes sure of before calling.
bool apply(const std::vector<std::string_view>& w, AdSettings& s, std::string& error) {
    const std::string_view key = w[0];
    if (key == "online") {
        if (w.size() != 2 || !read_switch(w[1], s.online)) {
            error = "online: expected online 0|1";
            return false;
        }
        return true;
    }
    if (key == "fill" || key == "latency") {
        Networks n;
        const size_t i = read_networks(w, 1, n);
        float v = 0;
        // The word count is tested first, which keeps w[i] in range. "fill primary 0.5" gives i =
        // 2 and 2 + 1 matches its 3 words; "fill primary" also gives i = 2 but has only 2 words,
        // so it fails before w[2] is read.
        if (i + 1 != w.size() || !read_number(w[i], v)) {
            error = std::string(key) + ": expected " + std::string(key) + " [primary|secondary] " +
                    (key == "fill" ? "RATE" : "SECONDS");
            return false;
        }
        if (key == "fill" && (v < 0 || v > 1)) {
            error = "fill: a fill rate is 0 to 1, got " + std::string(w[i]);
            return false;
        }
        if (key == "latency" && v < 0) {
            error = "latency: a latency is 0 seconds or more, got " + std::string(w[i]);
            return false;
        }
        for_networks(s, n, [&](NetworkBehaviour& b) { (key == "fill" ? b.fill : b.latency) = v; });
        return true;
    }
    if (key == "fail") {
        Networks n;
        const size_t i = read_networks(w, 1, n);
        // A missing or surplus word leaves `what` empty, which matches none of the four outcomes,
        // so a wrong count and a wrong word share one error.
        const std::string_view what = i + 1 == w.size() ? w[i] : std::string_view{};
        if (what != "init" && what != "load" && what != "show" && what != "none") {
            error = "fail: expected fail [primary|secondary] init|load|show|none";
            return false;
        }
        // Failures add up: "fail init" followed by "fail load" leaves both set for the chosen
        // networks until "fail none" clears all three flags there.
        for_networks(s, n, [&](NetworkBehaviour& b) {
            if (what == "none") b.fail_init = b.fail_load = b.fail_show = false;
            if (what == "init") b.fail_init = true;
            if (what == "load") b.fail_load = true;
            if (what == "show") b.fail_show = true;
        });
        return true;
    }
    if (key == "rewarded") {
        const std::string_view what = w.size() == 2 ? w[1] : std::string_view{};
        if (what == "complete") {
            s.rewarded = RewardedViewer::complete;
        } else if (what == "skip") {
            s.rewarded = RewardedViewer::skip;
        } else if (what == "nofill") {
            s.rewarded = RewardedViewer::no_fill;
        } else {
            error = "rewarded: expected rewarded complete|skip|nofill";
            return false;
        }
        return true;
    }
    if (key == "consent") {
        // "consent fail" without a third word does not enter here; it goes on to the rule words
        // below, where "fail" matches nothing and the error lists both forms.
        if (w.size() == 3 && w[1] == "fail") {
            if (w[2] == "update") {
                s.fail_consent_update = true;
            } else if (w[2] == "load") {
                s.fail_consent_load = true;
            } else if (w[2] == "show") {
                s.fail_consent_show = true;
            } else if (w[2] == "none") {
                s.fail_consent_update = s.fail_consent_load = s.fail_consent_show = false;
            } else {
                error = "consent: expected consent fail update|load|show|none";
                return false;
            }
            return true;
        }
        const std::string_view what = w.size() == 2 ? w[1] : std::string_view{};
        if (what == "auto") {
            s.consent = ConsentRule::by_region;
        } else if (what == "required") {
            s.consent = ConsentRule::required;
        } else if (what == "notrequired") {
            s.consent = ConsentRule::not_required;
        } else {
            error =
                "consent: expected consent auto|required|notrequired or consent fail update|load|show|none";
            return false;
        }
        return true;
    }
    // With a different second word, or none, this and the next two tests fall through to the
    // unknown-setting error, which quotes only the first word.
    if (key == "double" && w.size() >= 2 && w[1] == "reward")
        return flag_setting(w, "double reward", s.double_reward, error);
    if (key == "late" && w.size() >= 2 && w[1] == "callback")
        return flag_setting(w, "late callback", s.late_callbacks, error);
    if (key == "thread" && w.size() >= 2 && w[1] == "callbacks")
        return flag_setting(w, "thread callbacks", s.thread_callbacks, error);
    if (key == "autoclose") {
        if (w.size() != 2 || !read_switch(w[1], s.auto_close)) {
            error = "autoclose: expected autoclose 0|1";
            return false;
        }
        return true;
    }
    if (key == "video") {
        float v = 0;
        if (w.size() != 2 || !read_number(w[1], v) || v <= 0) {
            error = "video: expected video SECONDS (more than 0)";
            return false;
        }
        s.video_seconds = v;
        return true;
    }
    if (key == "reset" && w.size() == 1) {
        // Goes back to the defaults in the header, not to the values the caller started with. In a
        // settings file it also undoes the lines above it: "video 10" and then "reset" ends at 5
        // seconds.
        s = AdSettings{};
        return true;
    }
    error = "unknown ad setting " + quoted(key) +
            " (expected online, fill, latency, fail, rewarded, consent, double reward, late callback, "
            "thread callbacks, autoclose, video or reset)";
    return false;
}

}  // namespace

bool parse_ad_setting(std::string_view text, AdSettings& settings, std::string& error) {
    const std::vector<std::string_view> words = split_words(text);
    if (words.empty()) {
        error = "empty ad setting";
        return false;
    }
    AdSettings changed = settings;
    if (!apply(words, changed, error)) return false;
    settings = changed;
    return true;
}

bool parse_ad_settings_text(std::string_view text, AdSettings& settings, std::string& error) {
    AdSettings changed = settings;
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then becomes size + 1 and
        // the loop ends.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++line_no;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // Skipped here because parse_ad_setting treats a text without words as an error.
        if (split_words(line).empty()) continue;
        std::string why;
        if (!parse_ad_setting(line, changed, why)) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        }
    }
    settings = changed;
    return true;
}

}  // namespace engine::ads
