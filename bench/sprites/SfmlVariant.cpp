// bench-sprites: SFML 2.5 drawing one sf::VertexArray a frame: quads (its usual sprite batch) or, for
// comparison, the same sprites as a list of triangles (6 vertices a sprite, as GL ES has no quads).
#include "SpriteBench.h"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>

namespace bench {

bool runSfml(const BenchConfig& config, FrameStats& out, bool triangles) {
    sf::RenderWindow window(sf::VideoMode(kWindowWidth, kWindowHeight), "bench-sprites: SFML",
                            sf::Style::Titlebar | sf::Style::Close);
    if (!window.isOpen()) {
        std::fprintf(stderr, "sfml: cannot open a window\n");
        return false;
    }
    window.setVerticalSyncEnabled(false);
    window.setFramerateLimit(0);

    std::vector<uint8_t> pixels = makeSpriteTexture();
    sf::Image image;
    image.create(kSpriteSize, kSpriteSize, pixels.data());
    sf::Texture texture;
    if (!texture.loadFromImage(image)) {
        std::fprintf(stderr, "sfml: cannot upload the texture\n");
        return false;
    }
    texture.setSmooth(config.smooth);

    BouncingSprites sprites(config.sprites);
    const size_t n = static_cast<size_t>(sprites.size());
    const size_t perSprite = triangles ? 6 : 4;
    sf::VertexArray vertices(triangles ? sf::Triangles : sf::Quads, n * perSprite);
    const float s = static_cast<float>(kSpriteSize);
    // Corners: top-left, top-right, bottom-right, bottom-left (SFML's y runs down).
    const sf::Vector2f corner[4] = {{0.f, 0.f}, {s, 0.f}, {s, s}, {0.f, s}};
    const int quadOrder[4] = {0, 1, 2, 3};
    const int triangleOrder[6] = {0, 1, 2, 0, 2, 3};
    const int* order = triangles ? triangleOrder : quadOrder;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < perSprite; ++k) {
            vertices[i * perSprite + k].texCoords = corner[order[k]];
        }
    }
    sf::RenderStates states(&texture);

    out = measureFrames(config, [&] {
        sf::Event event;
        while (window.pollEvent(event)) {
        }
        sprites.update();
        for (size_t i = 0; i < n; ++i) {
            const sf::Vector2f at(sprites.x[i], sprites.y[i]);
            for (size_t k = 0; k < perSprite; ++k) {
                vertices[i * perSprite + k].position = at + corner[order[k]];
            }
        }
        window.clear(sf::Color(16, 24, 48));
        window.draw(vertices, states);
        window.display();
    });
    window.setActive(true);
    const GLubyte* name = glGetString(GL_RENDERER);
    const sf::ContextSettings settings = window.getSettings();
    out.renderer = std::string(triangles ? "SFML 2.5, triangles" : "SFML 2.5, quads") + ", depth " +
                   std::to_string(settings.depthBits) + " + stencil " + std::to_string(settings.stencilBits) +
                   " / " + (name ? reinterpret_cast<const char*>(name) : "?");
    window.close();
    return true;
}

} // namespace bench
