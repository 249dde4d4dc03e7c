// Whether a record is one of a list's: the list is walked from its head. Calls that take a
// record and the bank it should be in check the pair with it before they change anything.
#pragma once

namespace tarvo {

template <class Node>
[[nodiscard]] bool listHolds(const Node *head, const Node *node) {
  for (; head != nullptr; head = head->next) {
    if (head == node) return true;
  }
  return false;
}

}  // namespace tarvo
