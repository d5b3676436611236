/*
 * Fills script variables into text. replaceScriptString() copies the plain text up to each
 * reference that findScriptReference() reports, appends the value from scriptVariable(), and
 * resumes after the closing brace, so inserted text is not searched.
 */
#include "script/util/TKSutil.h"

#include "engine/Dictionary.h"
#include "engine/Value.h"

engine::Ref* TKSutil::scriptVariable(std::string_view name, const engine::Dictionary* first,
                                     const engine::Dictionary* second)
{
    engine::Ref* value = first ? first->get(name) : nullptr;
    // A value in first hides one of the same name in second, whatever its type.
    if (!value && second) value = second->get(name);
    return value;
}

// The reference pattern is "${" + a name without braces or line breaks + "}": scanning by
// hand gives the fixed pattern's leftmost matches without compiling anything.
bool TKSutil::findScriptReference(std::string_view text, size_t from, size_t& open, size_t& close)
{
    while ((open = text.find("${", from)) != std::string_view::npos) {
        close = open + 2;
        while (close < text.size() && text[close] != '}' && text[close] != '{' && text[close] != '\n')
            ++close;
        if (close < text.size() && text[close] == '}') return true;
        // Resumes one character on, so an unfinished reference can contain a real one: in a${b${c}
        // the scan from the first ${ stops at the second brace, and ${c} is then found.
        from = open + 1;
    }
    return false;
}

std::string TKSutil::replaceScriptString(std::string_view text, const engine::Dictionary* first,
                                         const engine::Dictionary* second)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0, open = 0, close = 0;
    while (findScriptReference(text, pos, open, close)) {
        out.append(text.substr(pos, open - pos));
        // The offset skips the two opening characters: ${hp} at 0 has close 4, giving a name of
        // length 2.
        const engine::Ref* value = scriptVariable(text.substr(open + 2, close - open - 2), first, second);
        if (auto* string = dynamic_cast<const engine::String*>(value)) {
            out += string->value();
        } else if (!dynamic_cast<const engine::Boolean*>(value)) {
            double number = 0;
            if (engine::readNumber(value, number)) out += std::to_string(engine::toInt32(number));
        }
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}
