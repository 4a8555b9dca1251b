#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// UTF-16 text that takes many replacements in logarithmic time each: a piece
// table kept as a randomised balanced tree (treap) over the original text and
// an append-only buffer of inserted units. Replacing in place with
// std::u16string costs the text's length per edit. Replaced pieces are let go
// by writing the text out afresh once the buffers or the pieces outgrow it, so
// memory follows the text, not the number of edits.
class EditText {
 public:
  explicit EditText(std::u16string original);
  ~EditText();
  EditText(const EditText&) = delete;
  EditText& operator=(const EditText&) = delete;

  std::uint64_t size() const;
  // Replaces `deleted` units at `position` (both within the text) by `inserted`.
  void replace(std::uint64_t position, std::uint64_t deleted, std::u16string_view inserted);
  std::u16string text() const;

 private:
  struct Node;
  using Index = std::uint32_t;
  static constexpr Index none = 0;

  // Node 0 is the empty tree.
  std::vector<Node> nodes_;
  std::u16string original_;
  std::u16string added_;
  Index root_ = none;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;

  void compact();
  Index make(bool added, std::uint64_t start, std::uint64_t length);
  void update(Index n);
  Index merge(Index left, Index right);
  // Splits off the first `count` units: {the first count units, the rest}.
  std::pair<Index, Index> split(Index tree, std::uint64_t count);
};

}  // namespace quorvane
