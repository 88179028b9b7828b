/*
 * Keeps the click count and pushes it to the label and the bar through Show, which OnStart, Add
 * and Reset all end with. Greet writes to the same label, so a greeting stands until the next Show
 * replaces it.
 */
#include "ClickCounter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace samples {

void ClickCounter::OnStart() {
    Show();
}

void ClickCounter::Add() {
    ++clicks_;
    Show();
}

void ClickCounter::Greet() {
    if (label) {
        const std::string name = nameField ? nameField->text : "";
        label->text = name.empty() ? "Hello, whoever you are!" : "Hello, " + name + "!";
    }
}

void ClickCounter::Reset() {
    clicks_ = 0;
    if (nameField) {
        nameField->SetText("");
    }
    Show();
}

void ClickCounter::Show() {
    if (label) {
        label->text = "Clicks: " + std::to_string(clicks_);
    }
    if (bar) {
        // With a goal of 5, 3 clicks give 0.6 and 7 clicks are held at 1. A goal of 0 or less
        // gives a full bar and keeps the division from running.
        bar->fillAmount = goal > 0 ? std::min(1.0f, static_cast<float>(clicks_) / goal) : 1.0f;
    }
}

void ClickCounter::Reflect(engine::Fields& f) {
    f.Field("label", label);
    f.Field("bar", bar);
    f.Field("nameField", nameField);
    f.Field("goal", goal);
    f.Method("Add", [this] { Add(); });
    f.Method("Greet", [this] { Greet(); });
    f.Method("Reset", [this] { Reset(); });
}

void ClickCounter::WriteState(nlohmann::json& state) const {
    state["clicks"] = clicks_;
    state["label"] = label ? label->text : "";
    state["fill"] = bar ? bar->fillAmount : 0.0f;
}

}  // namespace samples
