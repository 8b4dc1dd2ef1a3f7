// Letting go of what a pedal game holds: a shared piece drops this holder's
// reference (the last holder deletes it), an owned object is deleted through
// its virtual destructor; either way the pointer is left empty, so a
// freeing routine may run twice.
#pragma once

#include "game/pedalgames/shared_pointer.h"

template <typename T>
void PedalDrop(SharedPointer<T>& p)
{
    p = static_cast<T*>(nullptr);
}

template <typename T>
void PedalDelete(T*& p)
{
    delete p;
    p = nullptr;
}
