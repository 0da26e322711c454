#pragma once
// A doubly linked list of int values with a cursor. Indexed operations walk from the nearer end.

class CIntList {
 public:
  CIntList();
  CIntList(const CIntList& other);
  ~CIntList();
  CIntList& operator=(const CIntList& other);

  int GetCount() const;
  bool AddTail(int value);
  // Inserts before the element at `index`; index == GetCount() appends. False when out of range.
  bool InsertAt(int index, int value);
  bool RemoveAt(int index);
  bool RemoveTail();
  bool RemoveAll();
  // Replaces the value at `index`; a cursor on that element stays on it. False when out of range.
  bool SetAt(int index, int value);
  bool GetAt(int index, int& value) const;  // false and 0 when out of range
  int ValueAt(int index) const;             // 0 when out of range

  bool SetCursor(int index);
  // The value under the cursor, then the cursor moves one on (Next) or back (Prev); moving off an
  // end leaves no cursor. False when there is no cursor.
  bool Next(int& value);
  bool Prev(int& value);
  int NextValue();  // as Next, 0 when there is no cursor
  int PrevValue();
  int GetCursorIndex() const;  // -1 when there is no cursor
  // Moves the cursor n places (negative: back). False, and no cursor, when it runs off an end.
  bool MoveCursor(int n);

  int Find(int value, int start = 0) const;  // index of the first match at or after start, or -1
  void Append(const CIntList& other);
  CIntList operator+(const CIntList& other) const;
  bool operator==(const CIntList& other) const;
  bool operator!=(const CIntList& other) const;

 private:
  struct Node {
    int value;
    Node* next;
    Node* prev;
  };
  Node* NodeAt(int index) const;
  void Unlink(Node* node);

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
  Node* m_cursor = nullptr;
  int m_cursorIndex = -1;
};
