// Prints a makernote blob as text, with the records' names taken from the enumeration in a C header.
#include "common/status.h"
#include "tuning/makernote_format.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace qv;
using namespace qv::tuning::mkn;

namespace {

using Names = std::map<std::int64_t, std::string>;

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr std::size_t kNowhere = std::string_view::npos;

/// What stands between the braces that `text` ends with, blanks aside.
std::optional<std::string_view> trailingBody(std::string_view text)
{
    const std::size_t close = text.find_last_not_of(kBlanks);
    if (close == kNowhere || text[close] != '}')
        return std::nullopt;
    std::size_t depth = 1;
    for (std::size_t open = close; open-- > 0;) {
        if (text[open] == '}')
            ++depth;
        else if (text[open] == '{' && --depth == 0)
            return text.substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

/// The body of the last enumeration that is typedef'd with one of the names.
std::optional<std::string_view> findEnumBody(std::string_view text, std::initializer_list<std::string_view> typeNames)
{
    for (std::size_t at = text.size(); at-- > 0;) {
        for (const std::string_view typeName : typeNames) {
            if (typeName.empty() || !text.substr(at).starts_with(typeName))
                continue;
            if (const auto body = trailingBody(text.substr(0, at)))
                return body;
        }
    }
    return std::nullopt;
}

std::string withoutCommentsAndBlanks(std::string_view text)
{
    std::string code;
    while (!text.empty()) {
        const std::string_view closer = text.starts_with("//") ? "\n" : text.starts_with("/*") ? "*/" : "";
        if (closer.empty()) {
            if (kBlanks.find(text.front()) == kNowhere)
                code += text.front();
            text.remove_prefix(1);
        } else {
            const std::size_t end = text.find(closer, 2);
            text.remove_prefix(end == kNowhere ? text.size() : end + closer.size());
        }
    }
    return code;
}

/// Reads the entries that end in a comma: a name, with or without a decimal value.
Names parseEnumBody(std::string_view body)
{
    Names names;
    const std::string code = withoutCommentsAndBlanks(body);
    std::int64_t value = 0;
    for (std::size_t start = 0, comma = 0; (comma = code.find(',', start)) != kNowhere; start = comma + 1, ++value) {
        const std::string_view entry = std::string_view(code).substr(start, comma - start);
        const std::size_t equals = entry.find('=');
        std::int32_t given = 0;
        if (equals != kNowhere &&
            std::from_chars(entry.data() + equals + 1, entry.data() + entry.size(), given).ec == std::errc())
            value = given;
        names.emplace(value, entry.substr(0, equals));
    }
    return names;
}

std::optional<Names> namesIn(const char* headerText, const char* enumName)
{
    if (!headerText)
        return std::nullopt;
    const auto body = findEnumBody(headerText, {enumName ? enumName : "", "qv_mkn_dnid", "T3A_MknDataName_ID"});
    return body ? std::optional(parseEnumBody(*body)) : std::nullopt;
}

void printName(std::uint16_t name, const std::optional<Names>& names)
{
    if (!names)
        std::printf("%d: ", name);
    else if (const auto known = names->find(name); known != names->end())
        std::printf("%s", known->second.c_str());
    else
        std::printf("Unknown_%d: ", name);
}

void printElement(qv_mkn_dfid format, ByteReader& reader)
{
    switch (format) {
    case QV_MKN_FMT_U8:
        std::printf(" %u", reader.u8());
        break;
    case QV_MKN_FMT_S16:
        std::printf(" %d", reader.i16());
        break;
    case QV_MKN_FMT_U16:
        std::printf(" %u", reader.u16());
        break;
    case QV_MKN_FMT_S32:
        std::printf(" %d", reader.i32());
        break;
    case QV_MKN_FMT_U32:
        std::printf(" %u", reader.u32());
        break;
    case QV_MKN_FMT_S64:
        std::printf(" %" PRId64, reader.read<std::int64_t>());
        break;
    case QV_MKN_FMT_U64:
        std::printf(" %" PRIu64, reader.u64());
        break;
    case QV_MKN_FMT_TEXT:
        std::putchar(reader.u8());
        break;
    case QV_MKN_FMT_F32:
        std::printf(" %f", reader.f32());
        break;
    case QV_MKN_FMT_F64:
        std::printf(" %f", reader.read<double>());
        break;
    case QV_MKN_FMT_Q16:
    case QV_MKN_FMT_Q16_ALT:
        std::printf(" %f", reader.i32() / 65536.0);
        break;
    case QV_MKN_FMT_Q8:
    case QV_MKN_FMT_Q8_ALT:
        std::printf(" %f", reader.i16() / 256.0);
        break;
    default:
        std::printf(" %d", reader.i8());
        break;
    }
}

void printElements(qv_mkn_dfid format, Bytes data)
{
    if (format == QV_MKN_FMT_TEXT)
        std::putchar(' ');
    for (ByteReader reader(data); reader.remaining() >= elementSize(format);)
        printElement(format, reader);
    std::putchar('\n');
}

void writeRaw(Bytes data)
{
#ifdef _WIN32
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (!data.empty())
        std::fwrite(data.data(), 1, data.size(), stdout);
}

} // namespace

qv_status qv_mkn_print_record(const qv_data_ref* blob, const char* header_text, const char* enum_name, qv_mkn_dnid name,
                              uint8_t raw, const char* key)
{
    return guarded([&] {
        const std::optional<Bytes> records = recordsOfValidBlob(bytesOf(blob));
        if (!records)
            return QV_ERR_DATA;
        const std::optional<Names> names = namesIn(header_text, enum_name);
        forEachItem(*records, [&](const Item& item) {
            const bool wanted = name == 0 ? item.head.name != 0 : item.head.name == name;
            const bool scrambled = item.head.key_tag != 0;
            if (!wanted || (scrambled && item.head.key_tag != keyTag(key)))
                return;
            std::vector<std::uint8_t> data(item.data.begin(), item.data.end());
            scramble(data, scrambled ? key : nullptr);
            if (raw) {
                writeRaw(data);
            } else {
                printName(item.head.name, names);
                printElements(item.head.format, data);
            }
        });
        return QV_OK;
    });
}
