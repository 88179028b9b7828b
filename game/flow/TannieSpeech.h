// The speech line of the pause panel: each pause shows a line drawn at random from speeches.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

namespace grubtide {

class TannieSpeech : public engine::Component {
public:
    int random = 0;                          // index of the line shown last
    engine::Ref<engine::Text> tannieSpeech;  // scene value; on start the label on this object
    std::vector<std::string> speeches;       // the lines to pick from

    void OnStart() override;
    void Reflect(engine::Fields& f) override;

    // Writes a uniformly drawn line into the label (the same line may come twice in a row).
    // With no lines it shows nothing and leaves random alone.
    void TextChange();
};

}  // namespace grubtide
