/*
 * Exposes the canvas's order and space settings by field name.
 */
#include "engine/ui/Canvas.h"

namespace engine {

void Canvas::Reflect(Fields& f) {
    f.Field("sortingOrder", sortingOrder);
    f.Field("worldSpace", worldSpace);
}

}  // namespace engine
