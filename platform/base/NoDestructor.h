#pragma once
// A process-wide object that is built on first use and never destroyed, so
// threads that are still running (or thread-exit hooks running late during
// process exit) never meet a destroyed registry.

#include <new>
#include <utility>

template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args) { new (m_storage) T(std::forward<Args>(args)...); }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
