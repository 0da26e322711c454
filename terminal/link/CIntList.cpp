/*
 * Owns heap nodes chained both ways, with a count that the index checks rely on. Nodes enter
 * through AddTail and InsertAt and leave through Unlink, which mend the neighbour links and the
 * head and tail. The cursor is a node pointer paired with its index, so a change ahead of it must
 * shift the index and removing its node must clear both. Nothing here locks, so a list shared
 * between threads needs the caller's lock.
 */
#include "CIntList.h"

CIntList::CIntList() = default;

// The copy takes the values only and starts without a cursor.
CIntList::CIntList(const CIntList& other) { Append(other); }

CIntList::~CIntList() { RemoveAll(); }

CIntList& CIntList::operator=(const CIntList& other) {
  // Without this test, assigning a list to itself would empty it before the copy.
  if (this == &other) return *this;
  RemoveAll();
  Append(other);
  return *this;
}

int CIntList::GetCount() const { return m_count; }

CIntList::Node* CIntList::NodeAt(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  // With five nodes, index 1 takes one step from the head and index 3 one step from the tail.
  if (index < m_count / 2) {
    Node* node = m_head;
    for (int i = 0; i < index; ++i) node = node->next;
    return node;
  }
  Node* node = m_tail;
  for (int i = m_count - 1; i > index; --i) node = node->prev;
  return node;
}

bool CIntList::AddTail(int value) {
  Node* node = new Node{value, nullptr, m_tail};
  if (m_tail)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
  ++m_count;
  return true;
}

bool CIntList::InsertAt(int index, int value) {
  if (index < 0 || index > m_count) return false;
  // Index m_count has no node, so the code below would dereference null.
  if (index == m_count) return AddTail(value);
  Node* at = NodeAt(index);
  Node* node = new Node{value, at, at->prev};
  if (at->prev)
    at->prev->next = node;
  else
    m_head = node;
  at->prev = node;
  ++m_count;
  // The cursor stays on its element: at index 2, an insertion at 2 moves it to 3.
  if (m_cursor && m_cursorIndex >= index) ++m_cursorIndex;
  return true;
}

// Leaves the cursor alone; the caller must move it off this node, or it would point to freed
// memory.
void CIntList::Unlink(Node* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    m_head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_tail = node->prev;
  delete node;
  --m_count;
}

bool CIntList::RemoveAt(int index) {
  Node* node = NodeAt(index);
  if (!node) return false;
  if (node == m_cursor) {
    m_cursor = nullptr;
    m_cursorIndex = -1;
  } else if (m_cursor && m_cursorIndex > index) {
    --m_cursorIndex;
  }
  Unlink(node);
  return true;
}

bool CIntList::RemoveTail() { return m_count > 0 && RemoveAt(m_count - 1); }

bool CIntList::RemoveAll() {
  while (m_tail) Unlink(m_tail);
  m_cursor = nullptr;
  m_cursorIndex = -1;
  return true;
}

bool CIntList::SetAt(int index, int value) {
  if (index < 0 || index >= m_count) return false;
  // Noted first because RemoveAt drops a cursor on this element; one further on is shifted down
  // and up again.
  const bool cursorHere = m_cursor && m_cursorIndex == index;
  RemoveAt(index);
  InsertAt(index, value);
  if (cursorHere) SetCursor(index);
  return true;
}

bool CIntList::GetAt(int index, int& value) const {
  Node* node = NodeAt(index);
  value = node ? node->value : 0;
  return node != nullptr;
}

// A stored 0 looks the same as a missing element; GetAt tells them apart.
int CIntList::ValueAt(int index) const {
  Node* node = NodeAt(index);
  return node ? node->value : 0;
}

bool CIntList::SetCursor(int index) {
  Node* node = NodeAt(index);
  if (!node) return false;
  m_cursor = node;
  m_cursorIndex = index;
  return true;
}

bool CIntList::Next(int& value) {
  if (!m_cursor) return false;
  value = m_cursor->value;
  m_cursor = m_cursor->next;
  m_cursorIndex = m_cursor ? m_cursorIndex + 1 : -1;
  return true;
}

bool CIntList::Prev(int& value) {
  if (!m_cursor) return false;
  value = m_cursor->value;
  m_cursor = m_cursor->prev;
  m_cursorIndex = m_cursor ? m_cursorIndex - 1 : -1;
  return true;
}

int CIntList::NextValue() {
  int value = 0;
  return Next(value) ? value : 0;
}

int CIntList::PrevValue() {
  int value = 0;
  return Prev(value) ? value : 0;
}

int CIntList::GetCursorIndex() const { return m_cursor ? m_cursorIndex : -1; }

bool CIntList::MoveCursor(int n) {
  if (!m_cursor) return false;
  const long target = static_cast<long>(m_cursorIndex) + n;
  if (target < 0 || target >= m_count) {
    m_cursor = nullptr;
    m_cursorIndex = -1;
    return false;
  }
  return SetCursor(static_cast<int>(target));
}

int CIntList::Find(int value, int start) const {
  if (start < 0) start = 0;
  // A start past the end gives no node, so the loop is skipped and the result is -1.
  Node* node = NodeAt(start);
  for (int i = start; node; ++i, node = node->next)
    if (node->value == value) return i;
  return -1;
}

void CIntList::Append(const CIntList& other) {
  // Counted, so appending a list to itself doubles it once.
  const int n = other.m_count;
  Node* node = other.m_head;
  for (int i = 0; i < n; ++i, node = node->next) AddTail(node->value);
}

CIntList CIntList::operator+(const CIntList& other) const {
  CIntList sum(*this);
  sum.Append(other);
  return sum;
}

bool CIntList::operator==(const CIntList& other) const {
  if (m_count != other.m_count) return false;
  // Equal counts make both walks end together, so testing one pointer is enough; cursors are not
  // compared.
  for (Node *a = m_head, *b = other.m_head; a; a = a->next, b = b->next)
    if (a->value != b->value) return false;
  return true;
}

bool CIntList::operator!=(const CIntList& other) const { return !(*this == other); }
