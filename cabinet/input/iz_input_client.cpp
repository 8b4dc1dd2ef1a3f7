/*
 * Keeps a doubly linked list through pointers inside the clients, so linking allocates nothing and
 * removal needs no search.
 */
#include "cabinet/input/iz_input_client.h"

void IzInputClientList::Link(IzInputClient* client) {
    client->m_prev = nullptr;
    client->m_next = m_head;
    if (m_head) {
        m_head->m_prev = client;
    }
    m_head = client;
}

void IzInputClientList::Unlink(IzInputClient* client) {
    if (client->m_prev) {
        client->m_prev->m_next = client->m_next;
    } else if (m_head == client) {
        // Testing the head lets a client that is already unlinked pass through without harming the
        // list.
        m_head = client->m_next;
    }
    if (client->m_next) {
        client->m_next->m_prev = client->m_prev;
    }
    client->m_next = client->m_prev = nullptr;
}

IzInputClient* IzInputClientList::PopFront() {
    IzInputClient* client = m_head;
    if (client) {
        Unlink(client);
    }
    return client;
}
