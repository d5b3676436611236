/*
 * Turns a list of visible nodes, gathered beforehand by the caller, into indented JSON text.
 * Beyond the list it asks only the director for the visible size. Everything else comes from the
 * entries and, through their pointers, from the live nodes, so the nodes must still exist when
 * this runs.
 */
#include "engine/driver/SceneDump.h"

#include "engine/Director.h"
#include "engine/Node.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace engine::driver {

std::string sceneDumpJson(const std::vector<VisibleNode>& nodes)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    // Keeps number arrays such as a position on one line, while the members of an object still get
    // a line each.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    Size visible = Director::shared().visibleSize();
    writer.StartObject();
    writer.Key("visibleSize");
    writer.StartArray();
    writer.Double(visible.width);
    writer.Double(visible.height);
    writer.EndArray();
    writer.Key("nodes");
    writer.StartArray();
    for (const VisibleNode& entry : nodes) {
        const Node* node = entry.node;
        writer.StartObject();
        writer.Key("kind");
        writer.String(node->kindName());
        writer.Key("depth");
        writer.Int(entry.depth);
        writer.Key("tag");
        writer.Int(node->tag());
        writer.Key("z");
        writer.Int(node->zOrder());
        writer.Key("position");
        writer.StartArray();
        writer.Double(entry.position.x);
        writer.Double(entry.position.y);
        writer.EndArray();
        writer.Key("bounds");
        writer.StartArray();
        // Readers rely on this order: x, y, width, height.
        writer.Double(entry.bounds.origin.x);
        writer.Double(entry.bounds.origin.y);
        writer.Double(entry.bounds.size.width);
        writer.Double(entry.bounds.size.height);
        writer.EndArray();
        writer.Key("opacity");
        writer.Int(node->displayedOpacity());
        std::string image = node->displayedImageName();
        // The key is left out rather than written empty, so a reader must take a missing "image"
        // or "text" as none.
        if (!image.empty()) {
            writer.Key("image");
            writer.String(image);
        }
        std::string text = node->displayedText();
        if (!text.empty()) {
            writer.Key("text");
            writer.String(text);
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    // The explicit size avoids a second scan for the terminator, and the newline ends the last
    // line of the text.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

} // namespace engine::driver
