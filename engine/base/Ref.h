// base: reference counting and ownership.
//
// Every engine object is a Ref. A Ref starts with one reference owned by whoever made it. The usual
// `create()` functions hand that reference to the autorelease pool, which gives it back at the end of
// the frame: an object nobody retained by then (a node never added to a parent, say) is deleted.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace ke {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object is deleted when the last one goes.
    void release();
    // Hands one reference to the autorelease pool, released when the current frame ends.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;

private:
    unsigned int referenceCount_ = 1;
};

// The pool of references to give back at the end of the frame. The director drains it once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();
    void addObject(Ref* object);
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }
    // Releases every pooled reference. Objects autoreleased while draining are pooled for the next drain.
    void clear();

private:
    std::vector<Ref*> objects_;
    bool clearing_ = false;
};

// A strong pointer to a Ref, for owners that are not nodes (queues of pooled objects and the like).
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { // NOLINT(google-explicit-constructor): adopting a raw pointer is the point
        if (p_) {
            p_->retain();
        }
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefPtr() {
        if (p_) {
            p_->release();
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator!=(const RefPtr& o) const { return p_ != o.p_; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// The standard two-step creation of engine objects: construct, run init(), autorelease.
// There is no object when init() fails.
template <class T, class... Args> T* createRef(Args&&... args) {
    T* object = new T();
    if (object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace ke

// Declares `static T* create()` running `bool init()`.
#define KE_CREATE_FUNC(T)                                                                                    \
    static T* create() {                                                                                     \
        return ::ke::createRef<T>();                                                                         \
    }
