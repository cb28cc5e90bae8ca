// bench-sprites: SFML 2.5, its best path and its plain one:
// - "sfml": one sf::VertexArray of quads, rewritten each frame and drawn in runs of one texture (the
//   whole array in one call unless the textures workload makes every sprite its own run);
// - "sfml-sprite": one sf::Sprite per object, moved (turned, scaled) with its setters, one draw each.
// The frame workload's labels are sf::Text in DejaVu Sans, the clipped region a view whose viewport is
// the clip rectangle.
#include "SpriteBench.h"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

namespace bench {

namespace {

// Writes the 4 corners of sprite k (top-left at x, y; turned by degrees and scaled about its centre).
void writeQuad(sf::Vertex* v, float x, float y, float degrees, float scale, float size) {
    const float half = size / 2.f;
    const float cx = x + half, cy = y + half;
    const float rad = degrees * 3.14159265f / 180.f;
    // The scale is folded into the sine and cosine, so the single product below both turns and
    // scales a corner.
    const float c = std::cos(rad) * scale, s = std::sin(rad) * scale;
    // Top-left, top-right, bottom-right, bottom-left: the same order as the texture corners in
    // runSfml. If the two differed, the picture would come out mirrored or twisted.
    const float corner[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int k = 0; k < 4; ++k) {
        // Turns the corner about the centre, clockwise on screen as y runs down. For size 64 at
        // (0, 0), 90 degrees and scale 1, the first corner (-32, -32) lands at x = 32 + 32 = 64, y
        // = 32 - 32 = 0, the top right. Only the position is written; texture coordinates and
        // colour stay as they were.
        v[k].position = {cx + c * corner[k][0] - s * corner[k][1], cy + s * corner[k][0] + c * corner[k][1]};
    }
}

} // namespace

// Runs one workload in either drawing style, chosen by spritePerObject. The choice affects just
// the moving sprites: background, labels, clipped sprites and particles are drawn the same way in
// both. Returns false when the window or the label font cannot be had.
bool runSfml(const BenchConfig& config, FrameStats& out, bool spritePerObject) {
    sf::RenderWindow window(sf::VideoMode(kWindowWidth, kWindowHeight), "bench-sprites: SFML",
                            sf::Style::Titlebar | sf::Style::Close);
    if (!window.isOpen()) {
        std::fprintf(stderr, "sfml: cannot open a window\n");
        return false;
    }
    // Vertical sync and SFML's own frame limiter would each hold the loop back, so both are turned
    // off before measuring.
    window.setVerticalSyncEnabled(false);
    window.setFramerateLimit(0);

    // sf::Sprite and sf::RenderStates keep only a pointer to the texture. Holding each one by
    // unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<sf::Texture>> textures;
    for (int k = 0; k < kTextureCount; ++k) {
        std::vector<uint8_t> pixels = makeSpriteTexture(k);
        sf::Image image;
        image.create(kSpriteSize, kSpriteSize, pixels.data());
        auto texture = std::make_unique<sf::Texture>();
        texture->loadFromImage(image);
        texture->setSmooth(config.smooth);
        textures.push_back(std::move(texture));
    }
    const bool frameWorkload = config.workload == Workload::Frame;
    // Both must outlive what refers to them: sf::Text points to its font and backgroundSprite to
    // its texture, and neither copies it.
    sf::Texture background;
    sf::Font font;
    std::vector<sf::Text> labels;
    if (frameWorkload) {
        std::vector<uint8_t> pixels = makeBackground();
        sf::Image image;
        image.create(kWindowWidth, kWindowHeight, pixels.data());
        background.loadFromImage(image);
        background.setSmooth(config.smooth);
        if (!font.loadFromFile(labelFontPath())) {
            std::fprintf(stderr, "sfml: no font %s\n", labelFontPath());
            return false;
        }
        for (int i = 0; i < FrameLayout::kLabels; ++i) {
            sf::Text text(FrameLayout::labelText(i), font, FrameLayout::kFontSize);
            text.setPosition(FrameLayout::labelX(i), FrameLayout::labelY(i));
            labels.push_back(text);
        }
    }

    BouncingSprites sprites(frameWorkload ? FrameLayout::kSprites
                                          : (config.workload == Workload::Idle ? 0 : config.sprites));
    Particles particles;
    const auto n = static_cast<size_t>(sprites.size());
    const bool turn = config.workload == Workload::Rotate;
    const bool alternate = config.workload == Workload::Textures;
    const float size = static_cast<float>(kSpriteSize);
    // SFML's texture coordinates are in pixels by default, so the far corner is size and not 1.
    const sf::Vector2f corner[4] = {{0.f, 0.f}, {size, 0.f}, {size, size}, {0.f, size}};

    // Four vertices per sprite, with sprite i at i * 4. The idle workload has n = 0 and so an
    // empty array.
    sf::VertexArray vertices(sf::Quads, n * 4);
    std::vector<sf::Sprite> objects;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < 4; ++k) {
            // Set once, because writeQuad changes positions alone and the array is reused in each
            // frame.
            vertices[i * 4 + k].texCoords = corner[k];
        }
        if (spritePerObject) {
            sf::Sprite sprite(*textures[alternate ? i % kTextureCount : 0]);
            // With the origin in the middle, setPosition places the centre, and rotation and scale
            // work about it. That is why the frame adds half the size to the top-left position.
            sprite.setOrigin(size / 2.f, size / 2.f);
            objects.push_back(sprite);
        }
    }
    sf::VertexArray clippedVertices(sf::Quads, FrameLayout::kClipped * 4);
    sf::VertexArray particleVertices(sf::Quads, Particles::kCount * 4);
    for (size_t i = 0; i < FrameLayout::kClipped * 4u; ++i) {
        clippedVertices[i].texCoords = corner[i % 4];
    }
    for (size_t i = 0; i < Particles::kCount * 4u; ++i) {
        particleVertices[i].texCoords = corner[i % 4];
    }
    // The view shows exactly the clip rectangle's part of the world, and its viewport is the same
    // rectangle as fractions of the window. So nothing is moved or scaled, but what lies outside
    // is cut. A box at x 100, 200 wide, in a window of 800 gives left 0.125 and width 0.25.
    sf::View clipView(
        sf::FloatRect(FrameLayout::kClipX, FrameLayout::kClipY, FrameLayout::kClipW, FrameLayout::kClipH));
    clipView.setViewport(
        sf::FloatRect(FrameLayout::kClipX / kWindowWidth, FrameLayout::kClipY / kWindowHeight,
                      FrameLayout::kClipW / kWindowWidth, FrameLayout::kClipH / kWindowHeight));
    // The constructor takes its texture rectangle from the texture's size, so the background has
    // to be loaded by now. In the other workloads it is still empty, and this sprite is not drawn.
    sf::Sprite backgroundSprite(background);
    int frameNumber = 0;

    auto frame = [&] {
        sf::Event event;
        // Events are discarded, yet polling has to go on for the window to stay responsive.
        while (window.pollEvent(event)) {
        }
        window.clear(sf::Color(16, 24, 48));
        if (config.workload != Workload::Idle) {
            ++frameNumber;
            sprites.update(turn);
            if (frameWorkload) {
                window.draw(backgroundSprite);
            }
            if (spritePerObject) {
                for (size_t i = 0; i < n; ++i) {
                    sf::Sprite& sprite = objects[i];
                    sprite.setPosition(sprites.x[i] + size / 2.f, sprites.y[i] + size / 2.f);
                    if (turn) {
                        // SFML also takes degrees here, so the angle needs no conversion, unlike
                        // in writeQuad.
                        sprite.setRotation(sprites.angle[i]);
                        sprite.setScale(sprites.scale[i], sprites.scale[i]);
                    }
                    window.draw(sprite);
                }
            } else {
                for (size_t i = 0; i < n; ++i) {
                    // Angle 0 and scale 1 outside the rotate workload make writeQuad give the
                    // plain, upright square.
                    writeQuad(&vertices[i * 4], sprites.x[i], sprites.y[i], turn ? sprites.angle[i] : 0.f,
                              turn ? sprites.scale[i] : 1.f, size);
                }
                if (alternate) {
                    // Every sprite is a run of its own: the picture's order allows no fewer draws.
                    for (size_t i = 0; i < n; ++i) {
                        // Draws four vertices straight from the shared array, with the texture
                        // that the per-object path gives to the same index.
                        window.draw(&vertices[i * 4], 4, sf::Quads,
                                    sf::RenderStates(textures[i % kTextureCount].get()));
                    }
                } else {
                    // The textures are all the same here, so the whole array goes out in one call.
                    window.draw(vertices, sf::RenderStates(textures[0].get()));
                }
            }
        }
        if (frameWorkload) {
            for (const sf::Text& text : labels) {
                window.draw(text);
            }
            for (int j = 0; j < FrameLayout::kClipped; ++j) {
                // The quads are written in window coordinates, without regard to the clip box; the
                // view set below does the cutting.
                writeQuad(&clippedVertices[static_cast<size_t>(j) * 4], FrameLayout::clippedX(j, frameNumber),
                          FrameLayout::clippedY(j), 0.f, 1.f, size);
            }
            window.setView(clipView);
            window.draw(clippedVertices, sf::RenderStates(textures[2].get()));
            // The view stays with the window until it is replaced. Without this the particles and
            // the next frame would be confined to the clip box.
            window.setView(window.getDefaultView());
            particles.update();
            const float p = Particles::kSize;
            for (int i = 0; i < Particles::kCount; ++i) {
                auto k = static_cast<size_t>(i);
                // writeQuad expects a top-left corner and adds half the size again, so taking it
                // off here puts the centre on the particle. With size 64, p 16 and x 100 it gets
                // 68, finds the centre at 100 and, at scale 0.25, spans 92 to 108.
                writeQuad(&particleVertices[k * 4], particles.x[k] - size / 2, particles.y[k] - size / 2, 0.f,
                          p / size, size);
                // The vertex colour multiplies the texture, so white leaves the hues alone and
                // only the alpha fades. All four corners need it, or the fade would run across the
                // quad.
                sf::Color tint(255, 255, 255, static_cast<sf::Uint8>(255.f * particles.alpha(i)));
                for (size_t v = 0; v < 4; ++v) {
                    particleVertices[k * 4 + v].color = tint;
                }
            }
            sf::RenderStates additive(textures[3].get());
            // Adds the source, weighted by its alpha, to what is already there, so one call can
            // draw all particles without their order mattering much.
            additive.blendMode = sf::BlendAdd;
            window.draw(particleVertices, additive);
        }
        window.display();
    };
    if (config.workload == Workload::Idle) {
        // SFML's sleep gets whole milliseconds here; the fraction is dropped.
        out = measureIdle(config, frame,
                          [](double ms) { sf::sleep(sf::milliseconds(static_cast<sf::Int32>(ms))); });
    } else {
        out = measureFrames(config, frame);
    }
    // The settings of the context really created, which can differ from the ones asked for. They
    // and the GL string are read before the window is closed, as closing it destroys the context.
    const sf::ContextSettings settings = window.getSettings();
    const GLubyte* name = glGetString(GL_RENDERER);
    out.renderer =
        std::string(spritePerObject ? "SFML 2.5, sf::Sprite per object" : "SFML 2.5, vertex array of quads") +
        ", GL " + std::to_string(settings.majorVersion) + "." + std::to_string(settings.minorVersion) +
        ", depth " + std::to_string(settings.depthBits) + " + stencil " +
        std::to_string(settings.stencilBits) + " / " + (name ? reinterpret_cast<const char*>(name) : "?");
    window.close();
    return true;
}

} // namespace bench
