/*
 * Turns a text into a tree of values by recursive descent: value() looks at the next character and
 * hands over to object(), array(), string() or number(), and the first two call it again for what
 * they contain. The methods share the position at_, which moves forward only. A failure leaves its
 * reason in failure_ and travels up as an empty optional until document() makes the message. The
 * accessors at the end give pointers into the finished tree, null for a value of another kind.
 */
#include "sim/spectra/json.h"

#include <cctype>
#include <charconv>

namespace sim::json {
namespace {

// Bounds the recursion and so the stack that a text can use. The outermost value has depth 0, so a
// value inside 64 containers is read and one inside 65 is refused.
constexpr int kDeepest = 64;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Value> document(std::string& error)
    {
        std::optional<Value> value = this->value(0);
        skipSpace();
        // Only space may follow: `1 2` yields 1, then fails at byte 2. The value is still set
        // then, which is why failure_ decides below.
        if (value && at_ != text_.size())
            fail("text after the value");
        if (!failure_.empty()) {
            error = "byte " + std::to_string(at_) + ": " + failure_;
            return std::nullopt;
        }
        return value;
    }

private:
    std::optional<Value> value(int depth)
    {
        skipSpace();
        if (depth > kDeepest)
            return fail("nested too deeply");
        // Guards the indexing below, as skipSpace() may have reached the end.
        if (at_ == text_.size())
            return fail("unexpected end");
        switch (text_[at_]) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"':
            if (auto text = string())
                return Value{std::move(*text)};
            return std::nullopt;
        default:
            break;
        }
        // Compares a prefix only: of `nullx` the x is left over, and the caller rejects it.
        for (const auto& [word, meaning] : {std::pair<std::string_view, Value>{"null", Value{nullptr}},
                                            {"true", Value{true}},
                                            {"false", Value{false}}}) {
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return meaning;
            }
        }
        return number();
    }

    std::optional<Value> object(int depth)
    {
        auto members = std::make_shared<Object>();
        ++at_;
        // The empty object is settled here because the loop insists on a name after each comma;
        // `{"a":1,}` therefore fails with "a string expected".
        if (skipSpace(); consume('}'))
            return Value{members};
        do {
            skipSpace();
            std::optional<std::string> name = string();
            if (!name)
                return std::nullopt;
            if (skipSpace(); !consume(':'))
                return fail("':' expected");
            // When a name occurs twice, the later value replaces the earlier one.
            std::optional<Value> member = value(depth + 1);
            if (!member)
                return std::nullopt;
            (*members)[std::move(*name)] = std::move(*member);
            skipSpace();
        } while (consume(','));
        if (!consume('}'))
            return fail("'}' expected");
        return Value{members};
    }

    std::optional<Value> array(int depth)
    {
        auto elements = std::make_shared<Array>();
        ++at_;
        if (skipSpace(); consume(']'))
            return Value{elements};
        do {
            std::optional<Value> element = value(depth + 1);
            if (!element)
                return std::nullopt;
            elements->push_back(std::move(*element));
            skipSpace();
        } while (consume(','));
        if (!consume(']'))
            return fail("']' expected");
        return Value{elements};
    }

    /// Escapes other than \" and \\ are kept as they stand: no name of these files needs them.
    std::optional<std::string> string()
    {
        if (!consume('"')) {
            fail("a string expected");
            return std::nullopt;
        }
        std::string text;
        while (at_ < text_.size() && text_[at_] != '"') {
            // Steps over the backslash, so that the character after it is appended below and
            // cannot end the string.
            if (text_[at_] == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\'))
                ++at_;
            text += text_[at_++];
        }
        if (!consume('"')) {
            fail("unterminated string");
            return std::nullopt;
        }
        return text;
    }

    std::optional<Value> number()
    {
        double parsed = 0;
        const char* first = text_.data() + at_;
        const auto [end, problem] = std::from_chars(first, text_.data() + text_.size(), parsed);
        if (problem != std::errc() || end == first)
            return fail("a value expected");
        at_ += static_cast<std::size_t>(end - first);
        return Value{parsed};
    }

    void skipSpace()
    {
        // The cast matters: std::isspace is undefined for negative values, which bytes above 127
        // can have as plain char.
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    bool consume(char wanted)
    {
        if (at_ < text_.size() && text_[at_] == wanted) {
            ++at_;
            return true;
        }
        return false;
    }

    // Returns nullopt so that a caller can fail and return in one statement.
    std::nullopt_t fail(const char* why)
    {
        if (failure_.empty())
            failure_ = why;
        return std::nullopt;
    }

    // A view, so the text must outlive the parser; parse() uses it within one call.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string failure_;
};

} // namespace

// The pointer lasts as long as some copy of the value holds the container.
const Object* Value::object() const
{
    const auto* members = std::get_if<std::shared_ptr<Object>>(&content);
    return members ? members->get() : nullptr;
}

const Array* Value::array() const
{
    const auto* elements = std::get_if<std::shared_ptr<Array>>(&content);
    return elements ? elements->get() : nullptr;
}

const Value* Value::operator[](std::string_view name) const
{
    const Object* members = object();
    if (!members)
        return nullptr;
    const auto found = members->find(name);
    return found == members->end() ? nullptr : &found->second;
}

std::optional<Value> parse(std::string_view text, std::string& error)
{
    return Parser(text).document(error);
}

} // namespace sim::json
