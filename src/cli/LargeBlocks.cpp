// The command line's large blocks on transparent huge pages. A large profile passes through a
// few blocks of megabytes (the file's bytes, the working copy, the tables' nodes, the read-back),
// each written once from end to end. With 4 KiB pages every page of them costs a fault, and on a
// virtual machine those faults are much of the time the whole command takes; blocks of a
// megabyte and more, mapped on their own and advised onto 2 MiB pages, cost one fault per
// 2 MiB, for at most one partly used huge page each. Smaller blocks stay with malloc. Only this
// program's allocations are served so: the libraries and their tests keep the standard ones.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// The sanitizers' own operator new must see every allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLICOR_STANDARD_ALLOCATION
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VELLICOR_STANDARD_ALLOCATION
#endif
#endif

#ifndef VELLICOR_STANDARD_ALLOCATION

namespace {

constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Before every block: how many bytes were mapped for it (0: it came from malloc). Sixteen
// bytes keep the alignment operator new promises.
constexpr std::size_t kHeader = 16;
static_assert(kHeader >= sizeof(std::size_t) && kHeader % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0);

void* Allocate(std::size_t size) noexcept {
    if (size > SIZE_MAX / 2) {
        return nullptr;
    }
    const std::size_t length = size + kHeader;
    std::size_t mapped = 0;
    void* block = nullptr;
    if (size >= kLargeBlock) {
        // Whole huge pages from a huge page's boundary: a block that began or ended part way
        // through one would fault that part in page by page.
        const std::size_t rounded = (length + kHugePage - 1) / kHugePage * kHugePage;
        void* map = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(map);
            const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
            if (aligned > start) {
                munmap(map, aligned - start);
            }
            if (start + kHugePage > aligned) {
                munmap(reinterpret_cast<void*>(aligned + rounded), start + kHugePage - aligned);
            }
            block = reinterpret_cast<void*>(aligned);
            // Advice only: without huge pages the block works as any other.
            madvise(block, rounded, MADV_HUGEPAGE);
            mapped = rounded;
        }
    }
    if (block == nullptr) {
        block = std::malloc(length);
        if (block == nullptr) {
            return nullptr;
        }
    }
    *static_cast<std::size_t*>(block) = mapped;
    return static_cast<unsigned char*>(block) + kHeader;
}

void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* p = Allocate(size == 0 ? 1 : size)) {
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void Release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    void* block = static_cast<unsigned char*>(p) - kHeader;
    const std::size_t mapped = *static_cast<std::size_t*>(block);
    if (mapped != 0) {
        munmap(block, mapped);
    } else {
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

#endif
