// A small reader of JSON files, enough for the measured spectra.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sim::json {

struct Value;
using Object = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;

struct Value {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> content;

    const Object* object() const;
    const Array* array() const;
    const double* number() const { return std::get_if<double>(&content); }
    const std::string* string() const { return std::get_if<std::string>(&content); }

    /// A member of an object; null when this is no object or has no such member.
    const Value* operator[](std::string_view name) const;
};

/// The whole text must be one value. On failure `error` says where and why.
std::optional<Value> parse(std::string_view text, std::string& error);

} // namespace sim::json
