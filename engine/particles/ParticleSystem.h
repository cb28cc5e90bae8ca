// particles: particle systems described by property-list files (the particle designers' common keys:
// emitter type gravity or radius, angle, speed, life, sizes, colours with variances, gravity, radial and
// tangential acceleration, spin, maxParticles, duration, blend factors, textureFileName).
//
// The system emits maxParticles / particleLifespan particles a second, never more than maxParticles alive.
// With a duration (seconds; -1 is for ever) it stops emitting when the duration has passed and is finished
// once its last particle has died; set to remove itself when finished, it then leaves its parent. Particles
// of a free system live in world space, so a moving emitter leaves its particles behind; grouped ones move
// with the emitter, relative ones with its parent. Updates run in Node::update on the engine's clock.
// Random draws come from a seeded generator per system: setRandomSeed, or setSeedSource for every new
// system, make runs repeatable. textureFileName is a path relative to the description's folder (or a content
// path); inline textureImageData is not decoded (logged). Additive blending when the destination factor is
// GL_ONE, normal otherwise.
#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "render/Renderer.h"
#include "scene/Node.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ke {

class PropertyList;
class Texture2D;

struct ParticleConfig {
    enum class EmitterType { Gravity = 0, Radius = 1 };

    EmitterType emitterType = EmitterType::Gravity;
    int maxParticles = 0;
    float duration = -1.f;    // seconds; -1 for ever
    float emissionRate = 0.f; // particles a second; maxParticles / life unless set
    Vec2 sourcePosition, sourcePositionVariance;
    float angle = 0.f, angleVariance = 0.f; // degrees, counter-clockwise from +x
    float life = 0.f, lifeVariance = 0.f;
    float startSize = 0.f, startSizeVariance = 0.f;
    float endSize = -1.f, endSizeVariance = 0.f; // -1: keeps the start size
    float startSpin = 0.f, startSpinVariance = 0.f, endSpin = 0.f, endSpinVariance = 0.f;
    Color4F startColor, startColorVariance{0, 0, 0, 0}, endColor, endColorVariance{0, 0, 0, 0};
    // Gravity mode.
    Vec2 gravity;
    float speed = 0.f, speedVariance = 0.f;
    float radialAccel = 0.f, radialAccelVariance = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVariance = 0.f;
    // Radius mode.
    float startRadius = 0.f, startRadiusVariance = 0.f, endRadius = -1.f, endRadiusVariance = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVariance = 0.f;

    BlendMode blend = BlendMode::Normal;
    std::string texturePath; // content path, "" for solid squares

    // Reads the keys of a description; `plistPath` locates the texture.
    static ParticleConfig fromPropertyList(const PropertyList& plist, const std::string& plistPath);
};

class ParticleSystem : public Node {
public:
    enum class PositionType { FREE, RELATIVE, GROUPED };

    struct Particle {
        Vec2 pos;      // world (free), parent (relative) or the emitter's own space (grouped)
        Vec2 startPos; // the emitter's position at birth, in the same space
        Color4F color, deltaColor;
        float size = 0.f, deltaSize = 0.f;
        float rotation = 0.f, deltaRotation = 0.f;
        float timeToLive = 0.f;
        // Gravity mode.
        Vec2 dir;
        float radialAccel = 0.f, tangentialAccel = 0.f;
        // Radius mode.
        float angle = 0.f, degreesPerSecond = 0.f, radius = 0.f, deltaRadius = 0.f;
    };

    // nullptr when the description cannot be read (logged with its path).
    static ParticleSystem* create(const std::string& plistPath);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);
    bool initWithFile(const std::string& plistPath);
    bool initWithConfig(const ParticleConfig& config);

    // Seeds of new systems come from here (std::random_device by default); nullptr restores the default.
    static void setSeedSource(std::function<uint32_t()> source);
    void setRandomSeed(uint32_t seed);

    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType getPositionType() const { return positionType_; }

    // Stops emitting; living particles play out.
    void stopSystem();
    // Starts over: no particles, emitting from now.
    void resetSystem();
    bool isActive() const { return active_; }
    bool isFinished() const { return !active_ && particles_.empty(); }
    std::size_t getParticleCount() const { return particles_.size(); }
    const std::vector<Particle>& getParticles() const { return particles_; }
    // A particle's position in world space, whatever the position type.
    Vec2 getParticleWorldPosition(const Particle& p) const;

    const ParticleConfig& getConfig() const { return config_; }
    void setDuration(float seconds) { config_.duration = seconds; }
    float getDuration() const { return config_.duration; }
    void setEmissionRate(float perSecond) { config_.emissionRate = perSecond; }
    float getEmissionRate() const { return config_.emissionRate; }
    void setTotalParticles(int count);
    int getTotalParticles() const { return config_.maxParticles; }
    void setBlendMode(BlendMode mode) { config_.blend = mode; }
    BlendMode getBlendMode() const { return config_.blend; }
    float getElapsed() const { return elapsed_; }

    void update(float dt) override;
    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "ParticleSystem"; }

    ParticleSystem();
    ~ParticleSystem() override;

private:
    float random01();
    float randomMinus1To1() { return random01() * 2.f - 1.f; }
    void addParticle();
    AffineTransform spaceToWorld() const;
    Vec2 emitterPosition() const; // in the particles' space

    ParticleConfig config_;
    PositionType positionType_ = PositionType::FREE;
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    float emitCounter_ = 0.f;
    float elapsed_ = 0.f;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    Texture2D* texture_ = nullptr; // retained once loaded
    Rect uv_{0.f, 0.f, 1.f, 1.f};  // the picture's part of the texture (an atlas page holds others too)
    bool textureTried_ = false;
    std::vector<Quad> quads_;
};

} // namespace ke
