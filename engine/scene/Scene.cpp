/*
 * Sets up scenes and layers the same way: the window size is read from the director once, in init,
 * and the code here does not follow later changes.
 */
#include "scene/Scene.h"

#include "scene/Director.h"

namespace ke {

Scene* Scene::create() {
    return createRef<Scene>();
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() {
    return createRef<Layer>();
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace ke
