#include "plugin/platform/registrar.h"

#include "plugin/platform/handles.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/module.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace qv::plugin {
namespace {

struct Value {
    std::wstring name; ///< empty for a key's default value
    DWORD type;
    std::vector<BYTE> data;
};

struct Key {
    enum class Removal { WhenEmpty, Never, Forced };

    std::wstring name;
    Removal removal = Removal::WhenEmpty;
    std::vector<Value> values;
    std::vector<Key> subkeys;
};

struct Root {
    HKEY handle;
    Key contents;
};

class Parser {
public:
    Parser(std::string_view script, const Replacements& replacements) : rest_(script), replacements_(replacements) {}

    std::vector<Root> roots()
    {
        std::vector<Root> found;
        while (!peek().empty()) {
            const std::string_view name = take();
            require((name == "HKCR" || name == "HKLM") && accept("{"));
            found.push_back({name == "HKCR" ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE, {}});
            readContents(found.back().contents);
        }
        return found;
    }

private:
    static void require(bool condition)
    {
        if (!condition)
            throw ComError(DISP_E_EXCEPTION);
    }

    /// A word, or a text with its quotes; empty at the end.
    std::string_view peek()
    {
        constexpr std::string_view kSpace = " \t\r\n";
        rest_.remove_prefix(std::min(rest_.find_first_not_of(kSpace), rest_.size()));
        if (!rest_.starts_with('\''))
            return rest_.substr(0, rest_.find_first_of(kSpace));
        const std::size_t closingQuote = rest_.find('\'', 1);
        require(closingQuote != std::string_view::npos);
        return rest_.substr(0, closingQuote + 1);
    }

    std::string_view take()
    {
        const std::string_view token = peek();
        require(!token.empty());
        rest_.remove_prefix(token.size());
        return token.starts_with('\'') ? token.substr(1, token.size() - 2) : token;
    }

    bool accept(std::string_view word) { return peek() == word && !take().empty(); }

    std::wstring takeText()
    {
        const std::string_view token = take();
        std::wstring text;
        for (std::size_t i = 0; i < token.size(); ++i) {
            if (token[i] != '%') {
                text += token[i];
                continue;
            }
            const std::size_t end = token.find('%', i + 1);
            require(end != std::string_view::npos);
            const auto replacement = replacements_.find({token.begin() + i + 1, token.begin() + end});
            require(replacement != replacements_.end());
            text += replacement->second;
            i = end;
        }
        return text;
    }

    Value readValue(std::wstring name)
    {
        if (accept("s")) {
            const std::wstring text = takeText();
            const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
            return {std::move(name), REG_SZ, {bytes, bytes + (text.size() + 1) * sizeof(wchar_t)}};
        }
        require(accept("b"));
        const std::string_view digits = take();
        require(digits.size() % 2 == 0);
        std::vector<BYTE> bytes(digits.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char* pair = digits.data() + 2 * i;
            require(std::from_chars(pair, pair + 2, bytes[i], 16).ptr == pair + 2);
        }
        return {std::move(name), REG_BINARY, std::move(bytes)};
    }

    Key readKey()
    {
        Key key;
        if (accept("NoRemove"))
            key.removal = Key::Removal::Never;
        else if (accept("ForceRemove"))
            key.removal = Key::Removal::Forced;
        key.name = takeText();
        // An empty name would stand for the parent, and remove that.
        require(!key.name.empty());
        if (accept("="))
            key.values.push_back(readValue({}));
        if (accept("{"))
            readContents(key);
        return key;
    }

    void readContents(Key& key)
    {
        while (!accept("}")) {
            if (accept("val")) {
                std::wstring name = takeText();
                require(accept("="));
                key.values.push_back(readValue(std::move(name)));
            } else {
                key.subkeys.push_back(readKey());
            }
        }
    }

    std::string_view rest_;
    const Replacements& replacements_;
};

HRESULT resultOf(LSTATUS status)
{
    return HRESULT_FROM_WIN32(status);
}

HRESULT resultOfRemoval(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND ? S_OK : resultOf(status);
}

/// RegDeleteTree asks for rights on its handle that the parent, a key of the system, is not opened with.
HRESULT removeTree(HKEY parent, const std::wstring& name)
{
    HKEY opened = nullptr;
    if (const LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, &opened))
        return resultOfRemoval(status);
    const UniqueRegistryKey owner(opened);
    QV_RETURN_IF_FAILED(resultOf(RegDeleteTreeW(opened, nullptr)));
    return resultOfRemoval(RegDeleteKeyW(parent, name.c_str()));
}

HRESULT addKey(HKEY parent, const Key& key)
{
    if (key.removal == Key::Removal::Forced)
        QV_RETURN_IF_FAILED(removeTree(parent, key.name));

    HKEY opened = nullptr;
    QV_RETURN_IF_FAILED(resultOf(
        RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &opened, nullptr)));
    const UniqueRegistryKey owner(opened);
    for (const Value& value : key.values) {
        QV_RETURN_IF_FAILED(
            resultOf(RegSetValueExW(opened, value.name.c_str(), 0, value.type, value.data.data(), value.data.size())));
    }
    for (const Key& subkey : key.subkeys)
        QV_RETURN_IF_FAILED(addKey(opened, subkey));
    return S_OK;
}

HRESULT removeKey(HKEY parent, const Key& key)
{
    if (key.removal == Key::Removal::Forced)
        return removeTree(parent, key.name);

    HKEY opened = nullptr;
    if (const LSTATUS status = RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_READ | KEY_WRITE, &opened))
        return resultOfRemoval(status);
    const UniqueRegistryKey owner(opened);
    for (const Key& subkey : key.subkeys)
        QV_RETURN_IF_FAILED(removeKey(opened, subkey));
    if (key.removal == Key::Removal::Never)
        return S_OK;

    DWORD subkeysLeft = 0;
    QV_RETURN_IF_FAILED(resultOf(RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeysLeft, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr)));
    return subkeysLeft == 0 ? resultOfRemoval(RegDeleteKeyW(parent, key.name.c_str())) : S_OK;
}

} // namespace

HRESULT runRegistrarScript(std::string_view script, const Replacements& replacements, Registration direction)
{
    return comGuarded([&] {
        for (const Root& root : Parser(script, replacements).roots()) {
            for (const Key& key : root.contents.subkeys)
                QV_RETURN_IF_FAILED(direction == Registration::Add ? addKey(root.handle, key)
                                                                   : removeKey(root.handle, key));
        }
        return S_OK;
    });
}

HRESULT runRegistrarResource(int resourceId, const Replacements& replacements, Registration direction)
{
    const HMODULE module = moduleHandle();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"REGISTRY");
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    if (!loaded)
        return lastErrorResult();
    const std::string_view script(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, resource));
    return runRegistrarScript(script, replacements, direction);
}

} // namespace qv::plugin
