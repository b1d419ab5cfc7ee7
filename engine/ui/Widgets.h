// The user-interface canvas and the widgets drawn on it: layout rects, images and texts.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// The root of a user interface: its children are laid out against a reference resolution scaled to the
// window. Higher `sort_order` draws on top, and takes pointer presses first. A canvas inside another is a
// root of its own: it covers the screen and stacks by its own sort order, whatever its parent's.
//
// Sort orders across the game, lowest first:
//     0  the play HUD (stick, buttons, bars)
//    10  the screen fade's overlay
//    20  the screens the level flow shows, often while the fade is black (objective, level clear,
//        caught with its countdown, level failed, loading)
// 30000  the engine's ad screens (AdPresenter)
// 40000  the engine's pause overlay
class Canvas : public Component {
  public:
    Vec2 reference_resolution{1280, 720};
    int sort_order = 0;
    // How reference pixels grow with the window (UiLayout::canvas_scale): "fit" keeps the whole reference
    // on the screen; "shorter_side" scales by the window's shorter side against the reference's, so a
    // control keeps its share of the shorter side (its size under a finger) in landscape and portrait.
    std::string scale_mode = "fit";
    bool scales_by_shorter_side() const { return scale_mode == "shorter_side"; }

    void awake() override;
    static void reflect(TypeBuilder<Canvas>& t);
};

// Where a widget sits: a rectangle anchored inside its parent's rectangle (or the canvas), in reference
// pixels. anchor_min/anchor_max are fractions of the parent; offset_min/offset_max are pixel offsets from
// those anchor points. Full screen: anchors (0,0)-(1,1), offsets 0.
class UiRect : public Component {
  public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 offset_min{-50, -50};
    Vec2 offset_max{50, 50};
    static void reflect(TypeBuilder<UiRect>& t);
};

// Something drawn on the canvas with a colour.
class Graphic : public Component {
  public:
    // Whether it takes pointer presses (and so blocks what lies beneath it); turn off for overlays that
    // only show, such as a screen fade.
    bool raycast_target = true;
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    static void reflect(TypeBuilder<Graphic>& t);

  private:
    Color color_;
};

enum class FillMethod { none, horizontal, vertical, radial };

class Image : public Graphic {
  public:
    float fill_amount() const { return fill_amount_; }
    // Clamped to 0..1.
    void set_fill_amount(float v) { fill_amount_ = clamp01(v); }
    // How the fill amount cuts the image: "none", "horizontal", "vertical" or "radial".
    std::string fill = "none";
    std::string sprite;  // name of a drawn shape or icon; empty draws a plain rectangle
    static void reflect(TypeBuilder<Image>& t);

  private:
    float fill_amount_ = 1;
};

class Text : public Graphic {
  public:
    std::string text;
    float font_size = 24;
    std::string alignment = "center";  // "left", "center" or "right"
    static void reflect(TypeBuilder<Text>& t);
};

}  // namespace engine
