/*
 * Checks reference counting by tallying live objects: createRef leaves a new object to the
 * autorelease pool, clearing the pool drops that reference, and a retain or a RefPtr is what keeps
 * the object alive afterwards.
 */
#include "base/Ref.h"

#include <gtest/gtest.h>

namespace {

struct Counted : ke::Ref {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    bool init() { return true; }
};
int Counted::alive = 0;

TEST(Ref, AutoreleasedObjectNobodyKeepsIsDeletedWhenThePoolDrains) {
    auto* kept = ke::createRef<Counted>();
    ke::createRef<Counted>();
    kept->retain();
    EXPECT_EQ(Counted::alive, 2);
    ke::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(Counted::alive, 1);
    // The pool's reference and the retain made two; the pool has dropped its own.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Ref, RefPtrHoldsAndDropsAReference) {
    {
        ke::RefPtr<Counted> p(ke::createRef<Counted>());
        ke::AutoreleasePool::getInstance().clear();
        EXPECT_EQ(Counted::alive, 1);
        ke::RefPtr<Counted> q = p;
        // One for p and one for q, since the pool was cleared before q was made.
        EXPECT_EQ(p->getReferenceCount(), 2u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
