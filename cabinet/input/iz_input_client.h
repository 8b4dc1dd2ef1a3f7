// The client list shared by the input servers: each client links itself at
// the head of its server's list when made and unlinks itself when destroyed.
#pragma once

#include "system/iz_base.h"

class IzInputClient : public IzBase {
public:
    IzInputClient* m_next;
    IzInputClient* m_prev;

protected:
    IzInputClient() : m_next(nullptr), m_prev(nullptr) {}
};

struct IzInputClientList {
    void Link(IzInputClient* client);
    void Unlink(IzInputClient* client);
    // Unlinks and returns the first client, null when the list is empty.
    IzInputClient* PopFront();

    IzInputClient* m_head = nullptr;
};
