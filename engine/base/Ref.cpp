/*
 * Counts references and deletes an object when its count reaches zero; autorelease() leaves the
 * count as it is and only queues a release for the next clear().
 */
#include "base/Ref.h"

#include "base/Log.h"

#include <algorithm>
#include <cassert>

namespace ke {

Ref::~Ref() = default;

void Ref::retain() {
    assert(referenceCount_ > 0 && "retain of a released object");
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0 && "release of a released object");
    if (--referenceCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    objects_.push_back(object);
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void AutoreleasePool::clear() {
    if (clearing_) {
        return;
    }
    clearing_ = true;
    std::vector<Ref*> draining;
    // Releasing can run destructors that autorelease other objects. Swapping first sends those to
    // objects_ instead of the vector being walked, and clearing_ makes a nested clear() return at
    // once.
    draining.swap(objects_);
    for (Ref* object : draining) {
        object->release();
    }
    clearing_ = false;
}

} // namespace ke
