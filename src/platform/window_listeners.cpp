/*
 * Keeps listeners by id and window handlers by label behind one mutex. Delivery copies the
 * matching callbacks under the lock and runs them after it is released, so a callback may itself
 * add, remove or forget entries without a deadlock.
 */
#include "platform/window_listeners.hpp"

namespace quorvane::platform {

ListenerId WindowListeners::listen(std::string_view label, std::string event, HostListener listener) {
  std::lock_guard lock(mutex_);
  // Ids count up and are not reused after a removal, so map order is registration order and a
  // stale id can't remove a newer listener.
  ListenerId id = next_id_++;
  listeners_.emplace(id, Entry{std::string(label), std::move(event), std::move(listener)});
  return id;
}

void WindowListeners::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

std::vector<std::pair<ListenerId, HostListener>> WindowListeners::matching(std::string_view label,
                                                                           std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<ListenerId, HostListener>> found;
  for (const auto& [id, entry] : listeners_)
    if (entry.event == event && (label.empty() || entry.label == label)) found.emplace_back(id, entry.listener);
  return found;
}

void WindowListeners::deliver(std::string_view label, std::string_view event, const std::string& payload_json) const {
  // Works on a snapshot: a listener removed by an earlier one in this loop still runs this time,
  // and one added waits for the next event.
  for (auto& [id, listener] : matching(label, event)) listener(HostEvent{id, std::string(event), payload_json});
}

void WindowListeners::add_handler(std::string_view label, WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(label);
  // The map's std::less<> lets find() take a string_view; a std::string key is built only for a
  // label's first handler.
  if (it == handlers_.end()) it = handlers_.emplace(std::string(label), std::vector<WindowEventHandler>{}).first;
  it->second.push_back(std::move(handler));
}

std::vector<WindowEventHandler> WindowListeners::handlers(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(label);
  return it == handlers_.end() ? std::vector<WindowEventHandler>{} : it->second;
}

void WindowListeners::notify(const WindowEvent& event) const {
  for (auto& handler : handlers(event.label)) handler(event);
}

void WindowListeners::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  // An exact match: an empty label is no wildcard here, unlike in matching().
  std::erase_if(listeners_, [&](const auto& item) { return item.second.label == label; });
  if (auto it = handlers_.find(label); it != handlers_.end()) handlers_.erase(it);
}

}  // namespace quorvane::platform
