
/*
 * Defines the GL function pointers, null until load fills them through SDL, and keeps the
 * availability flag and context counter. The context must be current before load.
 */
#include "engine/render/GL.h"

#include <SDL.h>

namespace engine::gl {

#define GDT_GL_DEFINE(name) decltype(&::gl##name) name = nullptr;
GDT_GL_FUNCTIONS(GDT_GL_DEFINE)
#undef GDT_GL_DEFINE

namespace {
bool g_available = false;
unsigned g_generation = 0;
}

bool load(std::string* missing)
{
// Stops at the first missing name; pointers filled before it stay set.
#define GDT_GL_LOAD(name)                                                                   \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));             \
    if (!name) {                                                                            \
        if (missing) *missing = "gl" #name;                                                 \
        return false;                                                                       \
    }
    GDT_GL_FUNCTIONS(GDT_GL_LOAD)
#undef GDT_GL_LOAD
    return true;
}

bool available() { return g_available; }
void setAvailable(bool value)
{
    // Counts only changes from false to true: true, true, false, true gives 2.
    if (value && !g_available) ++g_generation;
    g_available = value;
}

unsigned contextGeneration() { return g_generation; }

} // namespace engine::gl
