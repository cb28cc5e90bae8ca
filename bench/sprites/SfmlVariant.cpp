// bench-sprites: SFML 2.5 drawing one sf::VertexArray of quads (one draw call per frame).
#include "SpriteBench.h"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>

namespace bench {

bool runSfml(const BenchConfig& config, FrameStats& out) {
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

    BouncingSprites sprites(config.sprites);
    sf::VertexArray quads(sf::Quads, static_cast<size_t>(sprites.size()) * 4);
    const float s = static_cast<float>(kSpriteSize);
    for (size_t i = 0; i < static_cast<size_t>(sprites.size()); ++i) {
        quads[i * 4 + 0].texCoords = {0.f, 0.f};
        quads[i * 4 + 1].texCoords = {s, 0.f};
        quads[i * 4 + 2].texCoords = {s, s};
        quads[i * 4 + 3].texCoords = {0.f, s};
    }
    sf::RenderStates states(&texture);

    out = measureFrames(config, [&] {
        sf::Event event;
        while (window.pollEvent(event)) {
        }
        sprites.update();
        for (size_t i = 0; i < static_cast<size_t>(sprites.size()); ++i) {
            float x = sprites.x[i];
            float y = sprites.y[i];
            quads[i * 4 + 0].position = {x, y};
            quads[i * 4 + 1].position = {x + s, y};
            quads[i * 4 + 2].position = {x + s, y + s};
            quads[i * 4 + 3].position = {x, y + s};
        }
        window.clear(sf::Color(16, 24, 48));
        window.draw(quads, states);
        window.display();
    });
    window.setActive(true);
    const GLubyte* name = glGetString(GL_RENDERER);
    out.renderer = std::string("SFML 2.5 / ") + (name ? reinterpret_cast<const char*>(name) : "?");
    window.close();
    return true;
}

} // namespace bench
