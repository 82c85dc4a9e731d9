// What tests adjust when they are built with AddressSanitizer, which holds freed memory back, adds
// shadow memory of its own and checks for leaks when the process ends.
#pragma once

#include <dlfcn.h>

#include <string>

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Keeps Mesa's X11 GL library and its software driver (what an X server without a GPU gets) loaded
// to the end of the process. They are unloaded with the last GL context, and the blocks their own
// data still points at would then read as leaks in the exit check.
inline void keepGlDriverLoadedUnderAddressSanitizer()
{
    if constexpr (!kUnderAddressSanitizer)
        return;
    void* glx = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    Dl_info info{};
    if (!glx || !dladdr(dlsym(glx, "__glx_Main"), &info) || !info.dli_fname)
        return;
    std::string driver = info.dli_fname;
    driver.erase(driver.rfind('/') + 1);
    dlopen((driver + "dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace test_support
