// particles: emission, motion and drawing of particle systems.
#include "particles/ParticleSystem.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "particles/PropertyList.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

#include <algorithm>
#include <cmath>

namespace ke {

namespace {

constexpr int kMaxParticlesCap = 10000; // more than any description should ask for

// A function-local static is built on first use, so it is ready even when called during another
// file's static initialisation.
std::function<uint32_t()>& seedSource() {
    static std::function<uint32_t()> source;
    return source;
}

// An installed source takes precedence, which makes runs repeatable; otherwise each system gets a
// seed from the platform's random device.
uint32_t nextSeed() {
    if (seedSource()) {
        return seedSource()();
    }
    static std::random_device device;
    return device();
}

float clamp01(float v) {
    return std::max(0.f, std::min(1.f, v));
}

// Multiplies a 0..1 channel by a byte scale in one rounding: 0.5 with a tint of 200 gives 100.
// Values outside 0..1 are clamped first, so the result never exceeds the scale.
uint8_t toByte(float v, uint8_t scale) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * static_cast<float>(scale)));
}

// Keeps the trailing slash, so a file name can be appended directly: "fx/fire.plist" gives "fx/".
// A path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Each channel falls back by itself, so a description may give only some of the four.
Color4F readColor(const PropertyList& p, const std::string& prefix, const Color4F& fallback) {
    return {p.getFloat(prefix + "Red", fallback.r), p.getFloat(prefix + "Green", fallback.g),
            p.getFloat(prefix + "Blue", fallback.b), p.getFloat(prefix + "Alpha", fallback.a)};
}

} // namespace

// Builds a usable configuration from whatever the description holds: absent keys take defaults,
// and doubtful values are logged and replaced. Several defaults are sentinels or copies of the
// start value, which addParticle() and update() rely on.
ParticleConfig ParticleConfig::fromPropertyList(const PropertyList& p, const std::string& plistPath) {
    ParticleConfig c;
    const std::string& src = p.getSourceName();
    const int type = p.getInt("emitterType", 0);
    if (type != 0 && type != 1) {
        KE_LOG_WARN("particles %s: emitterType %d unknown; using gravity", src.c_str(), type);
    }
    c.emitterType = type == 1 ? EmitterType::Radius : EmitterType::Gravity;
    c.maxParticles = p.getInt("maxParticles", 0);
    if (c.maxParticles < 0 || c.maxParticles > kMaxParticlesCap) {
        KE_LOG_WARN("particles %s: maxParticles %d out of range; clamped to 0..%d", src.c_str(),
                    c.maxParticles, kMaxParticlesCap);
        c.maxParticles = std::max(0, std::min(c.maxParticles, kMaxParticlesCap));
    }
    c.duration = p.getFloat("duration", -1.f);
    // Any negative duration becomes -1, meaning endless; update() stops emission only for
    // durations of 0 or more.
    if (c.duration < 0.f) {
        c.duration = -1.f;
    }
    c.sourcePosition = {p.getFloat("sourcePositionx"), p.getFloat("sourcePositiony")};
    c.sourcePositionVariance = {p.getFloat("sourcePositionVariancex"), p.getFloat("sourcePositionVariancey")};
    c.angle = p.getFloat("angle");
    c.angleVariance = p.getFloat("angleVariance");
    c.life = p.getFloat("particleLifespan");
    c.lifeVariance = p.getFloat("particleLifespanVariance");
    c.startSize = p.getFloat("startParticleSize");
    c.startSizeVariance = p.getFloat("startParticleSizeVariance");
    // A missing finish size stays negative, which tells addParticle() to keep the start size for
    // the whole life.
    c.endSize = p.getFloat("finishParticleSize", -1.f);
    c.endSizeVariance = p.getFloat("finishParticleSizeVariance");
    c.startSpin = p.getFloat("rotationStart");
    c.startSpinVariance = p.getFloat("rotationStartVariance");
    // Falling back to the start spin means that, without variances, a particle keeps its first
    // rotation.
    c.endSpin = p.getFloat("rotationEnd", c.startSpin);
    c.endSpinVariance = p.getFloat("rotationEndVariance");
    c.startColor = readColor(p, "startColor", Color4F(1, 1, 1, 1));
    c.startColorVariance = readColor(p, "startColorVariance", Color4F(0, 0, 0, 0));
    c.endColor = readColor(p, "finishColor", c.startColor);
    c.endColorVariance = readColor(p, "finishColorVariance", Color4F(0, 0, 0, 0));
    c.gravity = {p.getFloat("gravityx"), p.getFloat("gravityy")};
    c.speed = p.getFloat("speed");
    c.speedVariance = p.getFloat("speedVariance");
    c.radialAccel = p.getFloat("radialAcceleration");
    c.radialAccelVariance = p.getFloat("radialAccelVariance");
    c.tangentialAccel = p.getFloat("tangentialAcceleration");
    c.tangentialAccelVariance = p.getFloat("tangentialAccelVariance");
    // In radius mode a particle travels from the maximum radius to the minimum one. A missing
    // minimum stays negative and keeps the radius constant.
    c.startRadius = p.getFloat("maxRadius");
    c.startRadiusVariance = p.getFloat("maxRadiusVariance");
    c.endRadius = p.getFloat("minRadius", -1.f);
    c.endRadiusVariance = p.getFloat("minRadiusVariance");
    c.rotatePerSecond = p.getFloat("rotatePerSecond");
    c.rotatePerSecondVariance = p.getFloat("rotatePerSecondVariance");
    // The rate fills the pool in one average lifetime: 200 particles living 4 s give 50 per
    // second. A lifespan of zero would divide by zero, so the rate is then 0, which update() takes
    // as no emission.
    if (c.life > 0.f) {
        c.emissionRate = static_cast<float>(c.maxParticles) / c.life;
    } else {
        KE_LOG_WARN("particles %s: particleLifespan %g is not positive; nothing will be emitted", src.c_str(),
                    static_cast<double>(c.life));
        c.emissionRate = 0.f;
    }
    const int blendDst = p.getInt("blendFuncDestination", 771);
    // Only a destination value of 1 selects additive blending; every other value, the default
    // included, gives normal blending.
    c.blend = blendDst == 1 ? BlendMode::Additive : BlendMode::Normal;
    if (p.has("textureImageData") && !p.getString("textureImageData").empty()) {
        KE_LOG_INFO("particles %s: inline textureImageData is not decoded; using textureFileName",
                    src.c_str());
    }
    const std::string file = p.getString("textureFileName");
    if (!file.empty()) {
        FileUtils* files = FileUtils::getInstance();
        const std::string beside = folderOf(plistPath) + file;
        // The texture is looked for next to the description first, then under the name as written.
        // If neither exists, texturePath stays empty and the system still runs.
        if (files->isFileExist(beside)) {
            c.texturePath = beside;
        } else if (files->isFileExist(file)) {
            c.texturePath = file;
        } else {
            KE_LOG_ERROR("particles %s: texture %s not found (looked beside it as %s); drawing plain squares",
                         src.c_str(), file.c_str(), beside.c_str());
        }
    }
    return c;
}

// Seeding draws from the installed source, so setSeedSource() affects only systems constructed
// after it.
ParticleSystem::ParticleSystem() : rng_(nextSeed()) {}

ParticleSystem::~ParticleSystem() {
    // Balances the retain in draw(); a system that was never drawn has no texture to let go.
    if (texture_) {
        texture_->release();
    }
}

// On failure the object is deleted directly, as it is not yet in the autorelease pool. On success
// the caller gets an autoreleased object and must retain it or add it to a parent to keep it.
ParticleSystem* ParticleSystem::create(const std::string& plistPath) {
    auto* system = new ParticleSystem();
    if (!system->initWithFile(plistPath)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto* system = new ParticleSystem();
    if (!system->initWithConfig(config)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystem::initWithFile(const std::string& plistPath) {
    PropertyList plist;
    if (!plist.load(plistPath)) {
        KE_LOG_ERROR("particles %s: description unreadable; no particle system", plistPath.c_str());
        return false;
    }
    return initWithConfig(ParticleConfig::fromPropertyList(plist, plistPath));
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config) {
    if (!Node::init()) {
        return false;
    }
    config_ = config;
    // Applied again here because a configuration passed in directly has not been through the
    // clamping in fromPropertyList().
    setTotalParticles(config.maxParticles);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    resetSystem();
    scheduleUpdate();
    return true;
}

void ParticleSystem::setSeedSource(std::function<uint32_t()> source) {
    seedSource() = std::move(source);
}

void ParticleSystem::setRandomSeed(uint32_t seed) {
    // Creation emits nothing, so a seed set before the first update() decides every particle.
    rng_.seed(seed);
}

void ParticleSystem::setTotalParticles(int count) {
    config_.maxParticles = std::max(0, std::min(count, kMaxParticlesCap));
    // Reserving the full count up front keeps addParticle() from reallocating during play.
    // Lowering the count cuts particles off the end of the list, which is not in order of age,
    // since update() moves the last one into gaps.
    particles_.reserve(static_cast<std::size_t>(config_.maxParticles));
    if (particles_.size() > static_cast<std::size_t>(config_.maxParticles)) {
        particles_.resize(static_cast<std::size_t>(config_.maxParticles));
    }
}

// Shifting a 32-bit draw right by 8 leaves 24 bits, which a float holds exactly, and 16777216 is 2
// to the 24th. The result runs from 0 to just below 1; converting all 32 bits could round up to 1.
float ParticleSystem::random01() {
    return static_cast<float>(rng_() >> 8) * (1.f / 16777216.f);
}

// Ends emission only; living particles go on moving and fading in update() until their time runs
// out.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0.f;
}

// Drops all particles and emits from the start again. The random generator is not reseeded, so a
// second run continues its sequence.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0.f;
    emitCounter_ = 0.f;
    particles_.clear();
}

// Particle positions are stored in world space for FREE, in the parent's space for RELATIVE and in
// the node's own space for GROUPED. This function, emitterPosition() and draw() must agree on
// that, or particles are drawn away from where they were emitted.
AffineTransform ParticleSystem::spaceToWorld() const {
    switch (positionType_) {
    case PositionType::FREE:
        return AffineTransform::IDENTITY;
    case PositionType::RELATIVE:
        return parent_ ? parent_->getNodeToWorldTransform() : AffineTransform::IDENTITY;
    case PositionType::GROUPED:
        break;
    }
    return getNodeToWorldTransform();
}

// The node's origin in the space particles are stored in. FREE and RELATIVE particles keep the
// place they were emitted at when the node moves; GROUPED ones move with it.
Vec2 ParticleSystem::emitterPosition() const {
    switch (positionType_) {
    case PositionType::FREE:
        return getNodeToWorldTransform().apply(Vec2::ZERO);
    case PositionType::RELATIVE:
        return getNodeToParentTransform().apply(Vec2::ZERO);
    case PositionType::GROUPED:
        break;
    }
    return Vec2::ZERO;
}

Vec2 ParticleSystem::getParticleWorldPosition(const Particle& p) const {
    return spaceToWorld().apply(p.pos);
}

// Draws all of a particle's random values once, at birth; update() then only applies the rates
// stored here. For a fixed seed, adding or moving a draw changes every value drawn after it.
void ParticleSystem::addParticle() {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.f, c.life + c.lifeVariance * randomMinus1To1());
    // Only the divisor is kept above zero. A particle whose timeToLive came out as 0 keeps that
    // value and is removed by the same update() that emitted it.
    const float life = std::max(p.timeToLive, 1e-4f);
    // The emitter's position without the source offset; update() uses it as the centre for radial
    // forces and for circling.
    p.startPos = emitterPosition();
    p.pos =
        p.startPos + c.sourcePosition +
        Vec2(c.sourcePositionVariance.x * randomMinus1To1(), c.sourcePositionVariance.y * randomMinus1To1());

    const auto vary = [this](const Color4F& base, const Color4F& var) {
        return Color4F(
            clamp01(base.r + var.r * randomMinus1To1()), clamp01(base.g + var.g * randomMinus1To1()),
            clamp01(base.b + var.b * randomMinus1To1()), clamp01(base.a + var.a * randomMinus1To1()));
    };
    const Color4F start = vary(c.startColor, c.startColorVariance);
    const Color4F end = vary(c.endColor, c.endColorVariance);
    p.color = start;
    // Change per second, so that the end value is reached when the life runs out: alpha going from
    // 1 to 0 in 2 s gives -0.5.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    p.size = std::max(0.f, c.startSize + c.startSizeVariance * randomMinus1To1());
    const float endSize =
        c.endSize < 0.f ? p.size : std::max(0.f, c.endSize + c.endSizeVariance * randomMinus1To1());
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = c.startSpin + c.startSpinVariance * randomMinus1To1();
    const float endSpin = c.endSpin + c.endSpinVariance * randomMinus1To1();
    p.deltaRotation = (endSpin - p.rotation) / life;

    const float angle = degreesToRadians(c.angle + c.angleVariance * randomMinus1To1());
    if (c.emitterType == ParticleConfig::EmitterType::Gravity) {
        const float speed = c.speed + c.speedVariance * randomMinus1To1();
        // Despite its name, dir is a full velocity: direction times speed, in units per second.
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVariance * randomMinus1To1();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * randomMinus1To1();
    } else {
        p.radius = c.startRadius + c.startRadiusVariance * randomMinus1To1();
        const float endRadius =
            c.endRadius < 0.f ? p.radius : c.endRadius + c.endRadiusVariance * randomMinus1To1();
        p.deltaRadius = (endRadius - p.radius) / life;
        p.angle = angle;
        // Holds radians per second whatever the name says, because update() adds it straight to an
        // angle in radians: 180 in the description is stored as about 3.14.
        p.degreesPerSecond =
            degreesToRadians(c.rotatePerSecond + c.rotatePerSecondVariance * randomMinus1To1());
        // Replaces the position set above, so the source offset and its variance have no effect in
        // radius mode.
        p.pos = p.startPos + Vec2(std::cos(angle), std::sin(angle)) * p.radius;
    }
    particles_.push_back(p);
}

// Emits first, then checks the duration, then ages and moves. A new particle is therefore moved by
// the whole dt in the step it is born in, and the step that passes the duration still emits.
void ParticleSystem::update(float dt) {
    if (dt <= 0.f) {
        return;
    }
    const std::size_t cap = static_cast<std::size_t>(config_.maxParticles);
    if (active_ && config_.emissionRate > 0.f) {
        const float interval = 1.f / config_.emissionRate;
        // Time is gathered only while there is room, so a full pool does not build up a backlog
        // that would burst out as soon as particles die.
        if (particles_.size() < cap) {
            emitCounter_ += dt;
        }
        // At 50 per second the interval is 0.02 s: a step of 0.05 s emits two particles and
        // carries 0.01 s over to the next.
        while (particles_.size() < cap && emitCounter_ > interval) {
            addParticle();
            emitCounter_ -= interval;
        }
    }
    if (active_) {
        elapsed_ += dt;
        if (config_.duration >= 0.f && elapsed_ > config_.duration) {
            stopSystem();
        }
    }

    const bool gravity = config_.emitterType == ParticleConfig::EmitterType::Gravity;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) {
            // The last particle fills the gap, which avoids shifting the rest. The index is not
            // advanced, because the particle moved here has not been updated yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (gravity) {
            Vec2 radial;
            const Vec2 away = p.pos - p.startPos;
            const float len = away.length();
            // At the centre there is no outward direction; radial stays zero, so only gravity
            // acts, and no division by zero takes place.
            if (len > 1e-4f) {
                radial = away / len;
            }
            // The outward direction turned by a quarter: (1, 0) becomes (0, 1). A positive radial
            // acceleration pushes away from the centre, a negative one pulls towards it.
            const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
            const Vec2 accel = radial * p.radialAccel + tangential + config_.gravity;
            // Velocity is updated before position, so the step already moves with the new
            // velocity.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            // Stopped at 0, since a negative radius would put the particle on the opposite side of
            // the centre.
            p.radius = std::max(0.f, p.radius + p.deltaRadius * dt);
            p.pos = p.startPos + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        // Channels may drift slightly outside 0..1 by rounding; toByte() clamps them when drawing.
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Done after the particle loop, so nothing in this update works on the particles once the node
    // has been detached.
    if (autoRemoveOnFinish_ && isFinished() && parent_) {
        // Removed from inside our own update: keep this object alive until the frame ends.
        retain();
        removeFromParentAndCleanup(true);
        autorelease();
    }
}

void ParticleSystem::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || particles_.empty()) {
        return;
    }
    if (!textureTried_) {
        // Set before loading, so a texture that fails to load is not tried again on every frame.
        // Loading at the first draw also means that creating or updating a system needs no
        // texture.
        textureTried_ = true;
        if (!config_.texturePath.empty()) {
            TextureRegion region = TextureCache::getInstance()->addImageRegion(config_.texturePath);
            texture_ = region.texture;
            if (texture_) {
                texture_->retain();
                const float w = static_cast<float>(texture_->getPixelsWide());
                const float h = static_cast<float>(texture_->getPixelsHigh());
                // The region may be a part of a larger texture, so its pixel rectangle is turned
                // into fractions: x = 64 in a texture 256 wide gives 0.25.
                uv_ = Rect(region.rect.origin.x / w, region.rect.origin.y / h, region.rect.size.width / w,
                           region.rect.size.height / h);
            }
        }
    }
    AffineTransform toWorld;
    float sizeScale = 1.f;
    switch (positionType_) {
    case PositionType::FREE:
        toWorld = AffineTransform::IDENTITY;
        // World-space positions need no transform, but the size should still follow the node's
        // scale. The length of the transformed x axis gives that scale whatever the rotation: a
        // node scaled by 2 gives 2.
        sizeScale = std::sqrt(transform.a * transform.a + transform.b * transform.b);
        break;
    case PositionType::RELATIVE:
        // The given transform includes the node's own step to its parent; undoing that first
        // leaves the parent's transform, which is the space RELATIVE particles are stored in.
        toWorld = getNodeToParentTransform().inverse().then(transform);
        break;
    case PositionType::GROUPED:
        toWorld = transform;
        break;
    }
    const Color3B& tint = getDisplayedColor();
    const float opacity = static_cast<float>(getDisplayedOpacity()) / 255.f;
    // Clearing keeps the vector's memory, so later frames can build their quads without allocating
    // again.
    quads_.clear();
    const float u0 = uv_.origin.x, u1 = uv_.origin.x + uv_.size.width;
    const float v0 = uv_.origin.y, v1 = uv_.origin.y + uv_.size.height;
    for (const Particle& p : particles_) {
        const float half = p.size * sizeScale / 2.f;
        if (half <= 0.f) {
            continue;
        }
        const float rad = -degreesToRadians(p.rotation); // clockwise
        // Half the size is folded into the sine and cosine, so corners can be given as -1 and 1:
        // with half = 8 and no rotation, the corner (-1, -1) lies 8 units left of and below the
        // centre.
        const float cr = std::cos(rad) * half, sr = std::sin(rad) * half;
        const uint8_t r = toByte(p.color.r, tint.r), g = toByte(p.color.g, tint.g),
                      b = toByte(p.color.b, tint.b);
        // The node's displayed opacity scales the particle's own alpha: 0.5 on a node at full
        // opacity gives 128.
        const uint8_t a = toByte(p.color.a * opacity, 255);
        const auto corner = [&](float dx, float dy, float u, float v) {
            const Vec2 local(p.pos.x + dx * cr - dy * sr, p.pos.y + dx * sr + dy * cr);
            const Vec2 w = toWorld.apply(local);
            return Vertex{w.x, w.y, r, g, b, a, u, v};
        };
        Quad q;
        // The bottom corners take v1 and the top ones v0, because v grows downwards in the texture
        // while y grows upwards.
        q.bl = corner(-1.f, -1.f, u0, v1);
        q.br = corner(1.f, -1.f, u1, v1);
        q.tl = corner(-1.f, 1.f, u0, v0);
        q.tr = corner(1.f, 1.f, u1, v0);
        quads_.push_back(q);
    }
    // All particles go out in a single call with one texture and blend mode. The list can be empty
    // even with living particles, when all of them have shrunk to size 0.
    if (!quads_.empty()) {
        renderer->drawQuads(texture_, quads_.data(), quads_.size(), config_.blend);
    }
}

} // namespace ke
