#pragma once

#include <cstdlib>
#include <memory>

// Owns a reply (or an error) that xcb hands over: xcb allocates it with
// malloc and the caller frees it.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;
