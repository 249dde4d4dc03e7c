// The singly linked lists of the bank records (a leading `next` field, no tail pointer): the one
// unlink and the one free loop over them.
#pragma once

namespace tarvo {

// Unlinks the first node of the list at *head for which `match(node)` holds and returns it;
// null, with the list unchanged, when none does.
template <class Node, class Match>
Node *listUnlinkIf(Node **head, Match match) {
  for (Node **link = head; *link != nullptr; link = &(*link)->next) {
    Node *node = *link;
    if (!match(node)) continue;
    *link = node->next;
    return node;
  }
  return nullptr;
}

// Unlinks `node` from the list at *head; false when it is not in the list.
template <class Node>
bool listUnlink(Node **head, const Node *node) {
  return listUnlinkIf(head, [node](const Node *n) { return n == node; }) != nullptr;
}

// Hands every node of the list to `freeOne`, head first; each node's successor is read before.
template <class Node, class Free>
void listFree(Node *head, Free freeOne) {
  while (head != nullptr) {
    Node *next = head->next;
    freeOne(head);
    head = next;
  }
}

}  // namespace tarvo
