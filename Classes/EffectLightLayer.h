// The lucky wheel's stage lights: a half-dark cover over the whole window with two spotlight beams cut
// out of it, swinging from the top corners while the wheel turns.
//
// The cover is a black rectangle at half alpha inside an inverted clipping node; the stencil holds the
// two beam sprites ("image/line/effect_lightline.png", hanging from their top middle), so the cover shows
// everywhere except where a beam is, and every beam pixel with any alpha at all counts. The stencil node
// is also a child of the layer, so the beams themselves are drawn too: beam A black (it only cuts its
// hole), beam B orange. Hidden, the beams are folded to nothing (scale y 0) and still.
#pragma once

#include "scene/Scene.h"

namespace ke {
class ClippingNode;
class Sprite;
} // namespace ke

class EffectLightLayer : public ke::Layer {
public:
    static constexpr const char* BEAM_IMAGE = "image/line/effect_lightline.png";
    static constexpr float COVER_ALPHA = 0.5f;
    static constexpr float STENCIL_ALPHA_THRESHOLD = 0.0001f;
    static constexpr float BEAM_OPEN_TIME = 0.2f; // the beams unfold
    static constexpr float BEAM_SCALE_X = 1.7f;   // unfolded size
    static constexpr float BEAM_SCALE_Y = 2.66f;
    static constexpr float BEAM_SWING = 60.f;      // degrees each way...
    static constexpr float BEAM_SWING_TIME = 1.0f; // ...in this time

    static EffectLightLayer* create();
    ~EffectLightLayer() override;
    bool init() override;
    const char* getTypeName() const override { return "EffectLightLayer"; }

    // Shows the layer, unfolds the beams and swings them for ever: A out by +60 and back, B the mirror.
    void showEffect();
    // Hides the layer and puts the beams back: still, upright, folded.
    void hideEffect();

    ke::Sprite* beamA = nullptr; // hangs from the top right, off the window
    ke::Sprite* beamB = nullptr; // hangs from the top left, off the window, orange
    ke::ClippingNode* clipper = nullptr;
};
