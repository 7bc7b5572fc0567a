// The MFC POSITION lists (CStringList, CPtrList, CObList): a doubly linked list whose
// POSITION is the node, so positions stay valid while other nodes come and go.
#pragma once

#include <stdexcept>

#include "CObject.h"
#include "CString.h"

// An empty base of every node, so a POSITION is a node pointer while the node type stays private.
struct __POSITION
{
};
typedef __POSITION* POSITION;

// ARG is the parameter type of the inserting calls; each node is one heap allocation owned by the
// list and freed in the destructor, and copying is disabled.
template <class T, class ARG = const T&> class CListT : public CObject
{
    struct Node : __POSITION
    {
        Node* prev = nullptr;
        Node* next = nullptr;
        T data{};
    };

public:
    // The block size is ignored; nodes are allocated one at a time.
    explicit CListT(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CListT(const CListT&) = delete;
    CListT& operator=(const CListT&) = delete;
    ~CListT() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    // An empty list has a null head, so these throw std::out_of_range.
    T& GetHead() { return Checked(m_head)->data; }
    const T& GetHead() const { return Checked(m_head)->data; }
    T& GetTail() { return Checked(m_tail)->data; }
    const T& GetTail() const { return Checked(m_tail)->data; }

    POSITION AddHead(ARG v) { return InsertBefore(POSITION(m_head), v); }
    // A null position means the end: InsertAfter puts the value after the tail, or starts an empty
    // list.
    POSITION AddTail(ARG v) { return InsertAfter(POSITION(m_tail), v); }
    // Counted, so that appending a list to itself copies it once.
    void AddTail(const CListT& other)
    {
        Node* n = other.m_head;
        // The count is read before adding, so with A, B appended to itself the loop adds A and B
        // and stops, giving A, B, A, B.
        for (INT_PTR left = other.m_count; left > 0; --left, n = n->next)
            AddTail(n->data);
    }

    T RemoveHead()
    {
        Node* n = Checked(m_head);
        // Copied out before Unlink deletes the node.
        T v = n->data;
        Unlink(n);
        return v;
    }
    T RemoveTail()
    {
        Node* n = Checked(m_tail);
        T v = n->data;
        Unlink(n);
        return v;
    }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }

    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // Answers the element at pos and moves pos on; pos becomes null after the tail, which ends the
    // usual while (pos) loop.
    T& GetNext(POSITION& pos)
    {
        Node* n = Checked(pos);
        pos = n->next;
        return n->data;
    }
    const T& GetNext(POSITION& pos) const
    {
        Node* n = Checked(pos);
        pos = n->next;
        return n->data;
    }
    T& GetPrev(POSITION& pos)
    {
        Node* n = Checked(pos);
        pos = n->prev;
        return n->data;
    }
    T& GetAt(POSITION pos) { return Checked(pos)->data; }
    const T& GetAt(POSITION pos) const { return Checked(pos)->data; }
    void SetAt(POSITION pos, ARG v) { Checked(pos)->data = v; }
    void RemoveAt(POSITION pos) { Unlink(Checked(pos)); }

    POSITION InsertBefore(POSITION pos, ARG v)
    {
        Node* at = static_cast<Node*>(pos);
        Node* n = new Node;
        n->data = v;
        n->next = at ? at : nullptr;
        n->prev = at ? at->prev : nullptr;
        // A null position inserts at the head, and makes the node the tail as well when the list
        // was empty.
        if (!at)
        {
            n->next = m_head;
            if (m_head)
                m_head->prev = n;
            m_head = n;
            if (!m_tail)
                m_tail = n;
        }
        else
        {
            // Inserting before the head makes the new node the head.
            if (at->prev)
                at->prev->next = n;
            else
                m_head = n;
            at->prev = n;
        }
        ++m_count;
        return n;
    }
    POSITION InsertAfter(POSITION pos, ARG v)
    {
        Node* at = static_cast<Node*>(pos);
        if (!at)
        {
            if (!m_tail)
                return InsertBefore(nullptr, v);
            at = m_tail;
        }
        Node* n = new Node;
        n->data = v;
        n->prev = at;
        n->next = at->next;
        // Inserting after the tail makes the new node the tail.
        if (at->next)
            at->next->prev = n;
        else
            m_tail = n;
        at->next = n;
        ++m_count;
        return n;
    }

    POSITION Find(ARG v, POSITION startAfter = nullptr) const
    {
        // The search starts after startAfter, not at it, so passing the last match finds the next
        // one; elements compare with ==, which for the pointer lists compares addresses.
        Node* n = startAfter ? static_cast<Node*>(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->data == v)
                return n;
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index-- > 0)
            n = n->next;
        return n;
    }

private:
    static Node* Checked(POSITION pos)
    {
        // Only a null position is rejected; any other is taken as a node of this list.
        if (!pos)
            throw std::out_of_range("CList: no such position");
        return static_cast<Node*>(pos);
    }
    // Closes the gap around n and moves the head or tail when n was at an end.
    void Unlink(Node* n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        delete n;
        --m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

class CStringList : public CListT<CString, LPCSTR>
{
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CListT(nBlockSize) {}
};

// The list does not own what its pointers point to.
class CPtrList : public CListT<void*, void*>
{
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CListT(nBlockSize) {}
};

// Removing a node deletes the node only, never the CObject it points to.
class CObList : public CListT<CObject*, CObject*>
{
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CListT(nBlockSize) {}
};
