#include "notepad_import/edit_text.hpp"

#include <algorithm>
#include <utility>

namespace quorvane {
namespace {

// Below these the buffers and pieces are small enough to keep whatever the text.
constexpr std::uint64_t kMinHeldUnits = 1 << 16;
constexpr std::uint64_t kMinPieces = 1 << 16;
// A piece per this many units of text at most, so the tree stays smaller than
// the text; writing the text out then costs a few dozen units per edit.
constexpr std::uint64_t kUnitsPerPiece = 32;

}  // namespace

struct EditText::Node {
  bool added = false;  // which buffer the piece lies in
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t total = 0;  // units in this subtree
  std::uint64_t priority = 0;
  Index left = none;
  Index right = none;
};

EditText::EditText(std::u16string original) : original_(std::move(original)) {
  nodes_.emplace_back();  // the empty tree
  if (!original_.empty()) root_ = make(false, 0, original_.size());
}

void EditText::compact() {
  original_ = text();
  added_.clear();
  added_.shrink_to_fit();
  nodes_.resize(1);
  root_ = original_.empty() ? none : make(false, 0, original_.size());
}

EditText::~EditText() = default;

std::uint64_t EditText::size() const { return nodes_[root_].total; }

EditText::Index EditText::make(bool added, std::uint64_t start, std::uint64_t length) {
  // xorshift64*: priorities only need to look random to keep the tree shallow.
  seed_ ^= seed_ >> 12;
  seed_ ^= seed_ << 25;
  seed_ ^= seed_ >> 27;
  Node node;
  node.added = added;
  node.start = start;
  node.length = length;
  node.total = length;
  node.priority = seed_ * 0x2545F4914F6CDD1Dull;
  nodes_.push_back(node);
  return static_cast<Index>(nodes_.size() - 1);
}

void EditText::update(Index n) {
  Node& node = nodes_[n];
  node.total = nodes_[node.left].total + node.length + nodes_[node.right].total;
}

EditText::Index EditText::merge(Index left, Index right) {
  if (left == none) return right;
  if (right == none) return left;
  if (nodes_[left].priority > nodes_[right].priority) {
    nodes_[left].right = merge(nodes_[left].right, right);
    update(left);
    return left;
  }
  nodes_[right].left = merge(left, nodes_[right].left);
  update(right);
  return right;
}

std::pair<EditText::Index, EditText::Index> EditText::split(Index tree, std::uint64_t count) {
  if (tree == none) return {none, none};
  const std::uint64_t before = nodes_[nodes_[tree].left].total;
  const std::uint64_t length = nodes_[tree].length;
  if (count <= before) {
    auto [first, rest] = split(nodes_[tree].left, count);
    nodes_[tree].left = rest;
    update(tree);
    return {first, tree};
  }
  if (count >= before + length) {
    auto [first, rest] = split(nodes_[tree].right, count - before - length);
    nodes_[tree].right = first;
    update(tree);
    return {tree, rest};
  }
  // The cut falls inside this node's piece: it keeps the head, a new node the tail.
  const std::uint64_t head = count - before;
  const Index tail = make(nodes_[tree].added, nodes_[tree].start + head, length - head);
  const Index right = nodes_[tree].right;
  nodes_[tree].length = head;
  nodes_[tree].right = none;
  update(tree);
  return {tree, merge(tail, right)};
}

void EditText::replace(std::uint64_t position, std::uint64_t deleted, std::u16string_view inserted) {
  auto [head, rest] = split(root_, position);
  auto [gone, tail] = split(rest, deleted);
  (void)gone;  // its nodes and units stay until the next compaction
  Index middle = none;
  if (!inserted.empty()) {
    middle = make(true, added_.size(), inserted.size());
    added_.append(inserted);
  }
  root_ = merge(merge(head, middle), tail);
  // Each compaction copies the text once, after at least that many units were
  // added or removed, or a thirty-second as many pieces were made since the last.
  const std::uint64_t units = size();
  if (original_.size() + added_.size() > std::max(kMinHeldUnits, 2 * units) ||
      nodes_.size() > std::max(kMinPieces, units / kUnitsPerPiece))
    compact();
}

std::u16string EditText::text() const {
  std::u16string out;
  out.reserve(size());
  std::vector<Index> stack;
  Index at = root_;
  while (at != none || !stack.empty()) {
    while (at != none) {
      stack.push_back(at);
      at = nodes_[at].left;
    }
    at = stack.back();
    stack.pop_back();
    const Node& node = nodes_[at];
    const std::u16string& buffer = node.added ? added_ : original_;
    out.append(buffer, node.start, node.length);
    at = node.right;
  }
  return out;
}

}  // namespace quorvane
