// bench-sprites: Allegro 5.2 with held bitmap drawing (al_hold_bitmap_drawing, its sprite batch): one
// al_draw_bitmap (al_draw_scaled_rotated_bitmap when turned) per sprite, straight-alpha blending like the
// other peers. The frame workload's labels are al_draw_text in DejaVu Sans (the TTF addon), the clipped
// region al_set_clipping_rectangle, the particles tinted additive draws.
#include "SpriteBench.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_opengl.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <cstring>

namespace bench {

namespace {

// Copies tightly packed pixels, four bytes each in R, G, B, A memory order, into a new bitmap made
// with the current new-bitmap flags, so those flags must be set first. Returns null when creation
// fails; otherwise the caller owns the bitmap and has to destroy it.
ALLEGRO_BITMAP* makeBitmap(const std::vector<uint8_t>& pixels, int w, int h) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    if (!bitmap) {
        return nullptr;
    }
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < h; ++y) {
        // Rows are copied one at a time because Allegro chooses the locked region's pitch, which
        // can be wider than w * 4 or even negative. The source has no padding: with w = 64, row 2
        // starts at byte 512.
        std::memcpy(static_cast<uint8_t*>(region->data) + y * region->pitch,
                    &pixels[static_cast<size_t>(y * w * 4)], static_cast<size_t>(w) * 4);
    }
    al_unlock_bitmap(bitmap);
    return bitmap;
}

} // namespace

// Sets up the display and the workload's resources, hands the frame lambda to the measuring
// helper, then adds the renderer description to the result. Returns false after a message when
// Allegro, the display or the label font is not available.
bool runAllegro(const BenchConfig& config, FrameStats& out) {
    if (!al_init()) {
        std::fprintf(stderr, "allegro: al_init failed\n");
        return false;
    }
    // These flags and options are read by al_create_display, so they have to come first. The
    // OpenGL flag is also what makes the GL queries at the end possible.
    al_set_new_display_flags(ALLEGRO_WINDOWED | ALLEGRO_OPENGL);
    al_set_new_display_option(ALLEGRO_VSYNC, 2, ALLEGRO_SUGGEST); // 2: off
    ALLEGRO_DISPLAY* display = al_create_display(kWindowWidth, kWindowHeight);
    if (!display) {
        std::fprintf(stderr, "allegro: cannot open a display\n");
        return false;
    }
    // Read by each later al_create_bitmap, hence set before any texture is made. Without the two
    // linear flags Allegro samples the nearest texel.
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP |
                            (config.smooth ? ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR : 0));
    std::vector<ALLEGRO_BITMAP*> textures;
    for (int k = 0; k < kTextureCount; ++k) {
        textures.push_back(makeBitmap(makeSpriteTexture(k), kSpriteSize, kSpriteSize));
    }
    const bool frameWorkload = config.workload == Workload::Frame;
    ALLEGRO_BITMAP* background = nullptr;
    ALLEGRO_FONT* font = nullptr;
    if (frameWorkload) {
        background = makeBitmap(makeBackground(), kWindowWidth, kWindowHeight);
        // The TTF addon registers its loader with the font addon, so the font addon has to be
        // started first.
        al_init_font_addon();
        al_init_ttf_addon();
        font = al_load_ttf_font(labelFontPath(), FrameLayout::kFontSize, 0);
        if (!font) {
            std::fprintf(stderr, "allegro: no font %s\n", labelFontPath());
            return false;
        }
    }
    std::vector<std::string> texts;
    for (int i = 0; i < FrameLayout::kLabels; ++i) {
        texts.push_back(FrameLayout::labelText(i));
    }

    BouncingSprites sprites(frameWorkload ? FrameLayout::kSprites
                                          : (config.workload == Workload::Idle ? 0 : config.sprites));
    Particles particles;
    const bool turn = config.workload == Workload::Rotate;
    const bool alternate = config.workload == Workload::Textures;
    const float size = static_cast<float>(kSpriteSize);
    const float half = size / 2.f;
    int frameNumber = 0;
    auto frame = [&] {
        // The blender is global state, and the particle pass of the frame workload leaves the
        // additive one set. Without this line the next frame's background and sprites would be
        // added to the picture instead of blended over it.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
        al_clear_to_color(al_map_rgb(16, 24, 48));
        if (config.workload != Workload::Idle) {
            ++frameNumber;
            sprites.update(turn);
            // While drawing is held, Allegro gathers successive draws that share a texture. State
            // such as the blender or the clipping rectangle is therefore changed only between
            // holds here.
            al_hold_bitmap_drawing(true);
            if (background) {
                al_draw_bitmap(background, 0.f, 0.f, 0);
            }
            for (int i = 0; i < sprites.size(); ++i) {
                auto k = static_cast<size_t>(i);
                ALLEGRO_BITMAP* bitmap = textures[alternate ? k % kTextureCount : 0];
                if (turn) {
                    // The bitmap's own centre (half, half) is the pivot and is placed on the
                    // sprite's centre, so turning and scaling leave that centre in place. Allegro
                    // wants radians: 90 degrees becomes about 1.571.
                    al_draw_scaled_rotated_bitmap(bitmap, half, half, sprites.x[k] + half,
                                                  sprites.y[k] + half, sprites.scale[k], sprites.scale[k],
                                                  sprites.angle[k] * ALLEGRO_PI / 180.f, 0);
                } else {
                    al_draw_bitmap(bitmap, sprites.x[k], sprites.y[k], 0);
                }
            }
            al_hold_bitmap_drawing(false);
        }
        if (frameWorkload) {
            al_hold_bitmap_drawing(true);
            for (int i = 0; i < FrameLayout::kLabels; ++i) {
                al_draw_text(font, al_map_rgb(255, 255, 255), FrameLayout::labelX(i), FrameLayout::labelY(i),
                             0, texts[static_cast<size_t>(i)].c_str());
            }
            // Ending the hold sends out the batched glyphs before the clipping rectangle changes;
            // otherwise labels still waiting could be cut by it.
            al_hold_bitmap_drawing(false);
            // Allegro clips on whole pixels, so any fraction in the layout's values is dropped.
            al_set_clipping_rectangle(
                static_cast<int>(FrameLayout::kClipX), static_cast<int>(FrameLayout::kClipY),
                static_cast<int>(FrameLayout::kClipW), static_cast<int>(FrameLayout::kClipH));
            al_hold_bitmap_drawing(true);
            for (int j = 0; j < FrameLayout::kClipped; ++j) {
                // frameNumber was already raised in this frame, so the first picture uses 1.
                al_draw_bitmap(textures[2], FrameLayout::clippedX(j, frameNumber), FrameLayout::clippedY(j),
                               0);
            }
            // The clipped sprites have to be flushed while the rectangle is still in force, before
            // the reset below.
            al_hold_bitmap_drawing(false);
            al_reset_clipping_rectangle();
            particles.update();
            // Source times its alpha plus the whole destination: overlapping particles brighten
            // and never darken what is behind them.
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_ONE);
            al_hold_bitmap_drawing(true);
            const float scale = Particles::kSize / size;
            for (int i = 0; i < Particles::kCount; ++i) {
                auto k = static_cast<size_t>(i);
                // The particle position is its centre, since the bitmap's middle is the pivot. The
                // tint keeps the colour and carries only the particle's fading alpha.
                al_draw_tinted_scaled_rotated_bitmap(
                    textures[3], al_map_rgba_f(1.f, 1.f, 1.f, particles.alpha(i)), half, half, particles.x[k],
                    particles.y[k], scale, scale, 0.f, 0);
            }
            al_hold_bitmap_drawing(false);
        }
        al_flip_display();
    };
    if (config.workload == Workload::Idle) {
        // The helper gives the pause in milliseconds and al_rest takes seconds, so 16 becomes
        // 0.016.
        out = measureIdle(config, frame, [](double ms) { al_rest(ms / 1000.0); });
    } else {
        out = measureFrames(config, frame);
    }
    const GLubyte* name = glGetString(GL_RENDERER);
    int depth = al_get_display_option(display, ALLEGRO_DEPTH_SIZE);
    int stencil = al_get_display_option(display, ALLEGRO_STENCIL_SIZE);
    // Written after measuring because the assignment to out above replaces the whole struct.
    // Allegro packs the GL major version into the top byte, so 0x02010000 shifted right by 24
    // gives 2.
    out.renderer = "Allegro " + std::to_string(ALLEGRO_VERSION) + "." + std::to_string(ALLEGRO_SUB_VERSION) +
                   ", held bitmap drawing, GL " + std::to_string(al_get_opengl_version() >> 24) + ", depth " +
                   std::to_string(depth) + " + stencil " + std::to_string(stencil) + " / " +
                   (name ? reinterpret_cast<const char*>(name) : "?");
    // The font and the bitmaps live in the display's GL context, so they are destroyed before the
    // display.
    if (font) {
        al_destroy_font(font);
    }
    if (background) {
        al_destroy_bitmap(background);
    }
    for (ALLEGRO_BITMAP* b : textures) {
        al_destroy_bitmap(b);
    }
    al_destroy_display(display);
    return true;
}

} // namespace bench
