#pragma once
// Held, just-pressed and just-released state of a set of buttons. The input
// layer presses and releases; clear() at the end of each frame forgets the
// "just" sets so they hold for one frame.
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace eng {

template <class T>
class ButtonInput {
 public:
  void press(T b) {
    if (!contains(pressed_, b)) {
      pressed_.push_back(b);
      just_pressed_.push_back(b);
    }
  }
  void release(T b) {
    if (erase(pressed_, b)) just_released_.push_back(b);
  }
  void release_all() {
    for (const T& b : pressed_) just_released_.push_back(b);
    pressed_.clear();
  }
  // Forgets a button entirely, as if it had never been pressed (for example
  // when a menu consumed the press).
  void reset(T b) {
    erase(pressed_, b);
    erase(just_pressed_, b);
    erase(just_released_, b);
  }
  void reset_all() {
    pressed_.clear();
    just_pressed_.clear();
    just_released_.clear();
  }
  void clear() {
    just_pressed_.clear();
    just_released_.clear();
  }
  // Lets a system take a press once: true (and forgotten) when it was just pressed.
  bool clear_just_pressed(T b) { return erase(just_pressed_, b); }

  bool pressed(T b) const { return contains(pressed_, b); }
  bool just_pressed(T b) const { return contains(just_pressed_, b); }
  bool just_released(T b) const { return contains(just_released_, b); }
  bool any_pressed(std::initializer_list<T> bs) const {
    return std::any_of(bs.begin(), bs.end(), [&](const T& b) { return pressed(b); });
  }
  bool any_just_pressed(std::initializer_list<T> bs) const {
    return std::any_of(bs.begin(), bs.end(), [&](const T& b) { return just_pressed(b); });
  }
  const std::vector<T>& get_pressed() const { return pressed_; }
  const std::vector<T>& get_just_pressed() const { return just_pressed_; }
  const std::vector<T>& get_just_released() const { return just_released_; }

 private:
  static bool contains(const std::vector<T>& v, const T& b) { return std::find(v.begin(), v.end(), b) != v.end(); }
  static bool erase(std::vector<T>& v, const T& b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  }
  std::vector<T> pressed_;
  std::vector<T> just_pressed_;
  std::vector<T> just_released_;
};

}  // namespace eng
