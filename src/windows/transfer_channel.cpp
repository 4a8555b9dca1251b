/*
 * Passes a single answer between two threads through a state block that both ends own together.
 * The sender stores the answer, or marks itself gone when destroyed, under the mutex and with a
 * notify. The receiver sleeps until either has happened or time runs out, then closes the channel
 * under the same lock, so a later send is refused.
 */
#include "windows/transfer_channel.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace quorvane {

struct TransferChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<TransferAnswer> message;
  bool sender_gone = false;
  bool receiver_done = false;
};

TransferAnswerSender::~TransferAnswerSender() {
  std::lock_guard lock(state_->mutex);
  state_->sender_gone = true;
  state_->changed.notify_all();
}

bool TransferAnswerSender::send(TransferAnswer answer) {
  std::lock_guard lock(state_->mutex);
  // A second send is refused like a late one, so the first answer is not overwritten while it
  // waits to be read.
  if (state_->receiver_done || state_->message) return false;
  state_->message = std::move(answer);
  state_->changed.notify_all();
  return true;
}

TransferAnswerReceiver::~TransferAnswerReceiver() {
  // Moving a receiver, as into the returned pair, leaves the old object with a null state, and its
  // destructor must not mark the channel done.
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_done = true;
}

TransferAnswer TransferAnswerReceiver::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [&] { return state_->message.has_value() || state_->sender_gone; });
  state_->receiver_done = true;
  // The message is tested rather than sender_gone: an answer sent just before the sender was
  // dropped still counts.
  if (!state_->message) return std::unexpected(std::string(kNoTransferAnswerText));
  return std::move(*state_->message);
}

std::pair<std::shared_ptr<TransferAnswerSender>, TransferAnswerReceiver> make_transfer_channel() {
  auto state = std::make_shared<TransferChannelState>();
  return {std::make_shared<TransferAnswerSender>(state), TransferAnswerReceiver(state)};
}

}  // namespace quorvane
