// input: the events handed to listeners.
#pragma once

namespace ke {

// Carries one touch or key change to the listener callbacks. The base class holds what every
// callback may ask for: the kind of event, the node its listener is attached to and a stop flag;
// the subclasses add the touch phase or the key. The dispatcher sets the current target before
// each callback and reads the flag between callbacks, so one event object serves a whole dispatch.
class Node;

class Event {
public:
    enum class Type { Touch, Keyboard };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called.
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    // Not owned; null while a listener with a fixed priority is being called.
    Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };
    explicit EventTouch(EventCode code) : Event(Type::Touch), code_(code) {}
    EventCode getEventCode() const { return code_; }

private:
    EventCode code_;
};

class EventKeyboard : public Event {
public:
    // The back key of a phone and Escape on a desktop share one code.
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_PAUSE = 1,
        KEY_SCROLL_LOCK = 2,
        KEY_PRINT = 3,
        KEY_SYSREQ = 4,
        KEY_BREAK = 5,
        KEY_ESCAPE = 6,
        // Has the value of KEY_ESCAPE, so a switch cannot have a case for both.
        KEY_BACK = 6,
        KEY_BACKSPACE = 7,
        KEY_TAB = 8,
        KEY_RETURN = 9,
        KEY_ENTER = 10,
        KEY_SPACE = 11,
        KEY_LEFT_ARROW = 12,
        KEY_RIGHT_ARROW = 13,
        KEY_UP_ARROW = 14,
        KEY_DOWN_ARROW = 15,
        KEY_DELETE = 16,
        KEY_MENU = 17,
    };
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::Keyboard), key_(key), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode key_;
    bool pressed_;
};

} // namespace ke
