// A backdrop for a group of controls: an Image that shows the "panel" picture unless content
// names another. It takes hits by default, so taps on a panel do not fall through to what lies
// behind it in the pointer test's list (callers still see every hit).
#pragma once

#include "engine/ui/Image.h"

namespace engine {

class Panel : public Image {
public:
    Panel() { sprite = "panel"; }
};

}  // namespace engine
