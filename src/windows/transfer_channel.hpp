#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "core/records.hpp"

namespace quorvane {

inline constexpr const char* kNoTransferAnswerText = "The other window did not respond. Its tabs have not been moved.";

// What the destination answers: its session, or why it cannot give one.
using TransferAnswer = std::expected<Session, std::string>;

struct TransferChannelState;

// The sending end of a transfer's one-answer channel; it lives in the hub's
// slot. Sending never blocks. Dropping it tells a waiting receiver that no
// answer will come.
class TransferAnswerSender {
 public:
  explicit TransferAnswerSender(std::shared_ptr<TransferChannelState> state) : state_(std::move(state)) {}
  TransferAnswerSender(const TransferAnswerSender&) = delete;
  TransferAnswerSender& operator=(const TransferAnswerSender&) = delete;
  ~TransferAnswerSender();

  // False when the receiver's wait has already ended (the answer is dropped).
  bool send(TransferAnswer answer);

 private:
  std::shared_ptr<TransferChannelState> state_;
};

// The receiving end, owned by the waiting transfer.
class TransferAnswerReceiver {
 public:
  explicit TransferAnswerReceiver(std::shared_ptr<TransferChannelState> state) : state_(std::move(state)) {}
  TransferAnswerReceiver(TransferAnswerReceiver&&) = default;
  TransferAnswerReceiver(const TransferAnswerReceiver&) = delete;
  TransferAnswerReceiver& operator=(const TransferAnswerReceiver&) = delete;
  ~TransferAnswerReceiver();

  // Waits at most `timeout` for the one message. A time-out and a sender that
  // went away unused both give kNoTransferAnswerText. Once it returns, later
  // sends fail. Blocks: blocking pool only.
  TransferAnswer wait(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<TransferChannelState> state_;
};

std::pair<std::shared_ptr<TransferAnswerSender>, TransferAnswerReceiver> make_transfer_channel();

}  // namespace quorvane
