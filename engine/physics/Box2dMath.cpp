// Box2D's trigonometry for every build: the C library's sinf, cosf, sincosf, atan2f and expf
// replaced by base/DetMath's exact versions.
//
// Box2D turns a body's angle into its rotation with sinf and cosf every step. The desktop C
// library (glibc) and the browser's (musl) round about one result in eighty differently, so a
// box that tumbles comes to rest a little elsewhere in the browser than on the desktop, and a
// replay checked on the server would not match the player's run. Defining the functions in the
// program makes Box2D use these whether it is Debian's shared library (the executable's own
// definitions take the place of the C library's for every library the process loads) or
// compiled into the browser build (a definition in the program is linked before the C
// library's). Their results are correctly rounded in all but rare cases, so nothing that called
// the C library's versions loses accuracy.
#include "engine/physics/PhysicsWorld.h"

#include "base/DetMath.h"

extern "C" {

float sinf(float x) {
    return base::Sin(x);
}

float cosf(float x) {
    return base::Cos(x);
}

// GCC joins a sinf and a cosf of one angle into one sincosf call, as in Debian's Box2D.
void sincosf(float x, float* sine, float* cosine) {
    base::SinCos(x, sine, cosine);
}

float atan2f(float y, float x) {
    return base::Atan2(y, x);
}

float expf(float x) {
    return base::Exp(x);
}

}  // extern "C"

namespace engine {

// A static library's member is linked only when something refers to it; a reference from a
// shared library (Debian's Box2D) does not count. The physics world refers to this, so every
// program that steps Box2D carries the definitions above.
void UseExactBox2dMath() {}

}  // namespace engine
