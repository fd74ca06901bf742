#include "tests/support/allocation_counter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZAV_SANITIZER_ALLOCATOR 1
// The sanitizer runtimes' allocation hooks (sanitizer/allocator_interface.h, not shipped with
// every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

// Initial-exec TLS of the executable: reading it never allocates, even from inside malloc.
thread_local bool counting = false;
thread_local long count = 0;

void Note() {
    if (counting) ++count;
}

}  // namespace

namespace allocation_counter {

void Start() {
    count = 0;
    counting = true;
}
long Stop() {
    counting = false;
    return count;
}
bool Counting() { return counting; }
long Count() { return count; }

}  // namespace allocation_counter

#ifdef ZAV_SANITIZER_ALLOCATOR

namespace {

void OnMalloc(const volatile void*, std::size_t) { Note(); }
void OnFree(const volatile void*) {}

// Installed before main, so that every allocation of the test passes through the hooks.
[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

#else

// glibc's own entry points, which an executable replacing malloc may forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept {
    Note();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Note();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
    Note();
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    Note();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) return 12;  // ENOMEM
    *out = pointer;
    return 0;
}
void free(void* pointer) noexcept { __libc_free(pointer); }
}

#endif
