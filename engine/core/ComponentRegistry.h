// Components register under their class name so content can name them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void Register(const std::string& name) {
        Register(name, [] { return std::make_unique<T>(); });
    }
    void Register(const std::string& name, Factory factory);

    // Null when no component has that name (or its factory gave none).
    [[nodiscard]] std::unique_ptr<Component> Create(std::string_view name) const;
    [[nodiscard]] bool Has(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// Registers the engine's own components (physics bodies and colliders, sprites, UI, audio).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
