/*
 * Keeps a GObject alive while a handle to it lives: adopt and share bring a reference in, a move
 * passes it on, and the destructor gives it back.
 */
#pragma once

#include <glib-object.h>

#include <utility>

namespace quorvane::platform {

// Owns one GObject reference; sinks floating references on adoption.
template <class T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* object) {
    GRef r;
    r.object_ = object;
    if (object && g_object_is_floating(object)) g_object_ref_sink(object);
    return r;
  }
  // For an object the caller goes on owning: this adds a reference instead of taking theirs.
  static GRef share(T* object) {
    if (object) g_object_ref(object);
    GRef r;
    r.object_ = object;
    return r;
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() { reset(); }

  void reset() {
    // Emptied before the unref, so code run by the object's disposal finds no stale pointer here.
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace quorvane::platform
