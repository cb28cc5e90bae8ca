/*
 * Hangs, breaks and renews the cover of one scratch-card cell, tests touches against its head and
 * plays the winner's effect. The cell keeps plain pointers to nodes that the layout and the scene
 * graph own, so it may be used only while they live. Uncovering marks the cell and leaves the
 * broken cover in place; a reset replaces it and turns the cell plain, so a card's gift types must
 * be set after the reset.
 */
#include "CatCoverNode.h"

#include "CatRules.h"
#include "SoundManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"

#include <cstdio>

namespace {

// The spark's round about a head of about 154 x 152, in the head's own space: where it starts and ends,
// then each corner it runs to with the time it takes.
const ke::Vec2 kSparkStart(1.96f, 118.57f);
struct SparkLeg {
    ke::Vec2 to;
    float seconds;
};
// Four legs of 0.1 s and four of 0.2 s make a lap of 1.2 s. The last leg ends at kSparkStart, so
// the next lap begins without a jump.
const SparkLeg kSparkLegs[8] = {
    {{26.46f, 148.95f}, 0.1f}, {{124.45f, 151.89f}, 0.2f}, {{152.87f, 119.55f}, 0.1f},
    {{152.87f, 31.36f}, 0.2f}, {{124.46f, 1.f}, 0.1f},     {{32.35f, 1.f}, 0.2f},
    {{4.92f, 22.55f}, 0.1f},   {{1.96f, 118.57f}, 0.2f},
};

} // namespace

CatCoverNode::CatCoverNode(int cellIndex, bool erased, ke::Sprite* head, ke::Node* parent)
    : index(cellIndex), giftType(CAT_GIFT_PLAIN), headSprite(head), isErased(erased) {
    if (!headSprite || !parent) {
        return; // nothing to cover, or nowhere to hang a cover: the cell stays bare
    }
    coverNode = ke::CSBLoader::createNodeFromFile(COVER_FILE);
    if (coverNode) {
        // Cover and head share a parent here, so the head's position fits as it is. After a reset
        // the cover is a child of the head and takes the head's centre instead.
        coverNode->setPosition(headSprite->getPosition());
        parent->addChild(coverNode);
    }
}

void CatCoverNode::eraseCover() {
    // Set even when there is no cover, so a bare cell still counts as uncovered.
    isErased = true;
    if (coverNode) {
        if (ke::Timeline* cover = ke::CSBLoader::createTimeLineFromFile(COVER_FILE, false)) {
            coverNode->runAction(cover);
        }
        ke::Timeline* parts = ke::CSBLoader::createTimeLineFromFile(PARTS_FILE, false);
        for (int i = 0; i < PART_COUNT && parts; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "parts%d", i);
            ke::Node* part = coverNode->getChildByName(name);
            if (!part) {
                ke::log("%s: no node \"%s\"; that piece stays put", COVER_FILE, name);
                continue;
            }
            // A running action belongs to one node, so the first piece takes the loaded timeline
            // and the others take clones.
            part->runAction(i == 0 ? parts : parts->clone());
        }
    }
    SoundManager::playEffect(EFFECT_3CATS_SCRATCH);
}

void CatCoverNode::resetCover() {
    ke::log("reset cover");
    if (coverNode) {
        coverNode->removeFromParent();
        coverNode = nullptr;
    }
    if (headSprite) {
        coverNode = ke::CSBLoader::createNodeFromFile(COVER_FILE);
    }
    if (coverNode) {
        const ke::Size& size = headSprite->getContentSize();
        coverNode->setPosition(size.width / 2.f, size.height / 2.f);
        headSprite->addChild(coverNode);
    }
    isErased = false;
    giftType = CAT_GIFT_PLAIN;
}

bool CatCoverNode::isTouchCover(ke::Touch* touch) const {
    if (!touch || !headSprite || !headSprite->getParent()) {
        return false;
    }
    // The bounding box is given in the space of the head's parent, so the touch is converted to
    // that space and not to the head's own.
    const ke::Vec2 point = headSprite->getParent()->convertToNodeSpace(touch->getLocation());
    return headSprite->getBoundingBox().containsPoint(point);
}

void CatCoverNode::showCatParticleEffect() {
    if (!headSprite) {
        return;
    }
    if (ke::ParticleSystem* spark = ke::ParticleSystem::create(PARTICLE_FILE)) {
        spark->setPosition(kSparkStart);
        std::vector<ke::FiniteTimeAction*> legs;
        for (const SparkLeg& leg : kSparkLegs) {
            legs.push_back(ke::MoveTo::create(leg.seconds, leg.to));
        }
        spark->runAction(ke::Sequence::create(ke::Repeat::create(ke::Sequence::create(legs), SPARK_LAPS),
                                              ke::CallFunc::create([spark] { removeNode(spark); })));
        headSprite->addChild(spark);
    }
    // One pulse lasts 0.2 + 0.08 + 0.08 + 0 + 0.3 = 0.66 s, so three take 1.98 s and end before
    // the spark's two laps of 2.4 s. Each pulse ends at full scale.
    headSprite->runAction(ke::Repeat::create(
        ke::Sequence::create(ke::ScaleTo::create(0.2f, 0.8f), ke::ScaleTo::create(0.08f, 1.0f),
                             ke::ScaleTo::create(0.08f, 0.9f), ke::ScaleTo::create(0.f, 1.0f),
                             ke::DelayTime::create(0.3f)),
        PULSES));
}

void CatCoverNode::removeNode(ke::Node* node) {
    if (node) {
        node->removeFromParent();
    }
}
