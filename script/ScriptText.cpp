// Scene expansion and cutting commands out of the scene text.
#include "script/ScriptLauncher.h"

#include "engine/Value.h"
#include "script/ITKSScript.h"
#include "script/ScriptParams.h"
#include "script/commands/TKSif.h"
#include "script/commands/TKSimage.h"
#include "script/commands/TKSmessage.h"
#include "script/commands/TKSselect.h"
#include "script/util/TKSutil.h"

#include <algorithm>
#include <cstring>

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The next line (LF included) from `pos`; false when no whole line is left.
bool nextLine(std::string_view source, size_t& pos, std::string_view& line)
{
    if (pos >= source.size()) return false;
    size_t lf = source.find('\n', pos);
    // A tail without LF fails here with pos unmoved, so each line handed out ends in LF.
    if (lf == std::string_view::npos) return false;
    line = source.substr(pos, lf + 1 - pos);
    pos = lf + 1;
    return true;
}

bool isMessageLine(std::string_view line)
{
    return !line.empty() && line[0] == '\t';
}

void parseParams(std::string_view text, rapidjson::Document& document)
{
    if (!TKSutil::parseJson(text, document) || !document.IsObject()) document.SetObject();
}

std::string keyFor(const std::string& scene, int lineBase)
{
    return "ALREADY_" + scene + "_" + std::to_string(lineBase);
}

} // namespace

// Looks up the scene's first and last byte offsets in scriptData_, both inclusive: [0, 9] covers
// ten bytes. An unknown name, another shape, or negative, reversed or too large offsets give false
// and leave the outputs as they were.
bool ScriptLauncher::sceneRange(const std::string& sceneName, size_t& first, size_t& last) const
{
    if (!scriptPoints_.IsObject()) return false;
    auto it = scriptPoints_.FindMember(rapidjson::StringRef(sceneName.data(), sceneName.size()));
    if (it == scriptPoints_.MemberEnd()) return false;
    const rapidjson::Value& range = it->value;
    if (!range.IsArray() || range.Size() != 2 || !range[0].IsInt64() || !range[1].IsInt64()) return false;
    int64_t a = range[0].GetInt64(), b = range[1].GetInt64();
    if (a < 0 || b < a || static_cast<uint64_t>(b) >= scriptData_.size()) return false;
    first = static_cast<size_t>(a);
    last = static_cast<size_t>(b);
    return true;
}

void ScriptLauncher::expandScript(const std::string& sceneName)
{
    std::vector<std::string> open;
    expandInto(sceneName, open);
}

// `open` holds the scenes being expanded: a splice of one of them, or one nested too deeply,
// is dropped so that a scene calling itself cannot expand without end.
void ScriptLauncher::expandInto(const std::string& sceneName, std::vector<std::string>& open)
{
    size_t first = 0, last = 0;
    // A scene without a valid range adds no text, sets no flag and leaves `open` alone, so the
    // push and pop below stay paired.
    if (!sceneRange(sceneName, first, last)) return;
    globalFlag_->setBool("SCENE_" + sceneName, true);
    open.push_back(sceneName);
    std::string_view raw(scriptData_.data() + first, last - first + 1);
    size_t pos = 0;
    std::string_view line;
    while (nextLine(raw, pos, line)) {
        if (line.size() > 6 && startsWith(line, "@@call")) {
            rapidjson::Document call;
            parseParams(line.substr(6), call);
            // Read as the call command reads it: only a given clearAfter other than true splices.
            if (!script_params::flag(call, "clearAfter", true)) {
                std::string target = script_params::text(call, "id");
                bool loop = std::find(open.begin(), open.end(), target) != open.end();
                // `open` already counts this scene, so at most kMaxSpliceDepth scenes are open at
                // once. The call line is dropped whether or not its target is expanded, so the
                // target's text takes its place.
                if (!loop && static_cast<int>(open.size()) < kMaxSpliceDepth) expandInto(target, open);
                continue;
            }
        }
        // Tested before the append, so this loop cannot take sceneText_ past the limit and the cut
        // falls between two lines.
        if (sceneText_.size() + line.size() > kMaxSceneBytes) break;
        sceneText_.append(line);
    }
    open.pop_back();
}

// Puts the text before the unread part and drops what was read: "A\nB\n" at offset 2 with "X\n"
// added becomes "X\nB\n" at offset 0. The text needs its own closing LF, or its last line joins
// the next unread one.
void ScriptLauncher::prependPendingScript(std::string_view text)
{
    if (text.empty()) return;
    std::string joined;
    joined.reserve(text.size() + pendingScript_.size() - pendingOffset_);
    joined.append(text);
    joined.append(pendingScript_, pendingOffset_, std::string::npos);
    pendingScript_ = std::move(joined);
    pendingOffset_ = 0;
}

std::string_view ScriptLauncher::pendingScript() const
{
    return std::string_view(pendingScript_).substr(pendingOffset_);
}

// Pending text goes first; the scene text is read once that yields no command. At the scene's end
// position_ becomes -1, which keeps later calls from reading it again.
ITKSScript* ScriptLauncher::parseNext()
{
    if (pendingOffset_ < pendingScript_.size()) {
        size_t start = pendingOffset_, pos = pendingOffset_;
        ITKSScript* command = cut(pendingScript_, pos, false, true, start);
        // A tail without LF is never read, so it is dropped with the rest.
        if (!command) pos = pendingScript_.size();
        // Stored and cleared only after cut has returned, because cut reads pendingScript_ through
        // a view.
        pendingOffset_ = pos;
        if (pendingOffset_ >= pendingScript_.size()) {
            pendingScript_.clear();
            pendingOffset_ = 0;
        }
        if (command) return command;
    }
    if (position_ < 0) return nullptr;
    // Moves the base past the lines the last scene cut read: base 10 and 3 lines give 13. Pending
    // text changes neither counter, so its commands share the base of the scene command cut before
    // them.
    lineBase_ += lineCount_;
    lineCount_ = 0;
    size_t pos = static_cast<size_t>(position_);
    ITKSScript* command = cut(sceneText_, pos, true, false, 0);
    position_ = command ? static_cast<long>(pos) : -1;
    return command;
}

ITKSScript* ScriptLauncher::cut(std::string_view source, size_t& pos, bool counting, bool fromPending, size_t pendingStart)
{
    std::string_view line;
    auto take = [&](std::string_view& out) {
        if (!nextLine(source, pos, out)) return false;
        if (counting) ++lineCount_;
        return true;
    };
    // The message lines that follow, each without its TAB.
    auto messageBlock = [&]() {
        std::string text;
        std::string_view next;
        // mark looks ahead and pos follows only over accepted lines, so the first line that is no
        // message is left for the next cut.
        size_t mark = pos;
        while (nextLine(source, mark, next) && isMessageLine(next)) {
            text.append(next.substr(1));
            pos = mark;
            if (counting) ++lineCount_;
        }
        return text;
    };
    // Scene "s1" at base 12 gives "ALREADY_s1_12"; pending text adds the bytes read in this cut,
    // such as "_25". That count depends on pos, so the key is built after the message block is
    // read.
    auto key = [&]() {
        std::string k = keyFor(sceneName_, lineBase_);
        if (fromPending) k += "_" + std::to_string(pos - pendingStart);
        return k;
    };

    while (take(line)) {
        if (isMessageLine(line)) {
            auto* message = new TKSmessage();
            std::string text(line.substr(1));
            text += messageBlock();
            message->setText(std::move(text));
            message->setKey(key());
            return message;
        }
        if (!startsWith(line, "@@")) continue;
        std::string_view body = line.substr(2);
        size_t brace = body.find('{');
        // The line's LF is still in body, so size() - 1 cannot wrap and cuts the LF off a name
        // without parameters. With {"id":"a"} after "@@call", the name is "call" and the
        // parameters start at the brace.
        std::string_view name = brace == std::string_view::npos ? body.substr(0, body.size() - 1) : body.substr(0, brace);
        ITKSScript* command = TKSutil::scriptClsForName(name);
        if (!command) continue;
        rapidjson::Document params;
        parseParams(brace == std::string_view::npos ? std::string_view("{}") : body.substr(brace), params);
        command->setParam(params);
        if (auto* message = dynamic_cast<TKSmessage*>(command)) {
            message->setText(messageBlock());
            message->setKey(key());
        } else if (auto* image = dynamic_cast<TKSimage*>(command)) {
            image->setScript(std::string(line));
        } else if (auto* branch = dynamic_cast<TKSif*>(command)) {
            std::string truePart, elsePart;
            std::string* part = &truePart;
            // Counts nested ifs, whose lines go whole into the current part, their own @@else and
            // @@endif included. Those two at depth 0 belong to this command and are not stored.
            // Without a closing line the rest of the source is taken.
            int depth = 0;
            std::string_view inner;
            while (take(inner)) {
                if (startsWith(inner, "@@endif")) {
                    if (depth == 0) break;
                    --depth;
                } else if (startsWith(inner, "@@if")) {
                    ++depth;
                } else if (depth == 0 && startsWith(inner, "@@else")) {
                    part = &elsePart;
                    continue;
                }
                part->append(inner);
            }
            if (!truePart.empty()) branch->setTrueScript(std::move(truePart));
            if (!elsePart.empty()) branch->setElseScript(std::move(elsePart));
        } else if (auto* select = dynamic_cast<TKSselect*>(command)) {
            std::string block;
            std::string_view inner;
            while (take(inner)) {
                block.append(inner);
                // Tested after the append, so the block keeps its closing line, unlike the parts
                // of an if.
                if (startsWith(inner, "@@endselect")) break;
            }
            select->setBlock(std::move(block));
        }
        return command;
    }
    return nullptr;
}
