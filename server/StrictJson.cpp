#include "StrictJson.h"

#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace grubtide::server {

namespace {

// Builds the value from nlohmann's SAX events: maps get their members appended, with one hash
// set per open map to find a key given twice.
class StrictBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit StrictBuilder(Json& root) : root_(root) {}

    [[nodiscard]] const std::string& Error() const { return error_; }

    bool null() override { return Add(Json()); }
    bool boolean(bool value) override { return Add(Json(value)); }
    bool number_integer(number_integer_t value) override { return Add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Fail("integers must fit in 64 signed bits");
        }
        return Add(Json(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t& text) override {
        // A literal without fraction or exponent is an integer the library could not hold:
        // storing it as a float would change the number the client sent.
        if (text.find_first_of(".eE") == string_t::npos) {
            return Fail("integers must fit in 64 signed bits");
        }
        return Add(Json(value));
    }
    bool string(string_t& value) override { return Add(Json(std::move(value))); }
    bool binary(binary_t& /*value*/) override { return Fail("binary values are not JSON"); }

    bool start_object(std::size_t /*elements*/) override {
        if (!Open(Json::object())) {
            return false;
        }
        keys_.emplace_back();
        return true;
    }
    bool key(string_t& value) override {
        if (!keys_.back().insert(value).second) {
            return Fail("the key \"" + value + "\" appears twice");
        }
        pendingKey_ = std::move(value);
        return true;
    }
    bool end_object() override {
        keys_.pop_back();
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t /*elements*/) override { return Open(Json::array()); }
    bool end_array() override {
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) override {
        if (error_.empty()) {
            std::string_view message = error.what();
            // nlohmann's messages start with "[json.exception.parse_error.101] ".
            if (const std::size_t end = message.find("] ");
                !message.empty() && message.front() == '[' && end != std::string_view::npos) {
                message.remove_prefix(end + 2);
            }
            error_ = message;
        }
        return false;
    }

private:
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Places a scalar or a new container where the parser is, and returns it.
    Json* Place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        AppendMember(parent, std::move(pendingKey_), std::move(value));
        return &parent.get_ref<Json::object_t&>().back().second;
    }

    bool Add(Json value) {
        Place(std::move(value));
        return true;
    }

    bool Open(Json container) {
        if (open_.size() >= kMaxJsonDepth) {
            return Fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        open_.push_back(Place(std::move(container)));
        return true;
    }

    Json& root_;
    // Pointers stay valid: a container's own members move only while it is the innermost.
    std::vector<Json*> open_;
    std::vector<std::unordered_set<std::string>> keys_;
    std::string pendingKey_;
    std::string error_;
};

}  // namespace

void AppendMember(Json& object, std::string key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

std::string ParseStrictJson(std::string_view text, Json& out) {
    out = Json();
    StrictBuilder builder(out);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder,
                                        nlohmann::detail::input_format_t::json, true);
    if (parsed) {
        return {};
    }
    return builder.Error().empty() ? "not valid JSON" : builder.Error();
}

}  // namespace grubtide::server
