#pragma once

#include "tests/main/AccountFixture.h"

#include "engine/Node.h"

#include <functional>
#include <string>

class PageBattle;
class StoryBlock;

// The main scene with the quest map, the story list and the scene routes installed as the
// application installs them, the sample maps in the download folder, and one new player.
class QuestMapTest : public AccountTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Server state the test starts from (testQuestState fields), then the player's home page.
    void start(const std::string& stateJson = "");
    // Opens the map of that id (as the story list or the events page would) and waits for it.
    PageBattle* openMap(const std::string& mapId);
    PageBattle* map() const;
    StoryBlock* block(const std::string& areaId) const;
    // Taps the middle of a block where it shows now.
    void tapBlock(const std::string& areaId);
    // A map file of the download folder (test maps), written as is.
    void writeMap(const std::string& mapId, const std::string& text);
    std::string percentDigits() const;
    // Plays the running battle to its end, every question answered right, through its result
    // windows, until the main scene shows a page again. False when it never got there.
    // `eachStep` runs before every step, to watch what shows on the way.
    bool winBattle(const std::function<void()>& eachStep = {});

    // The first node of that kind under `node`, depth first.
    template <class T>
    static T* descendant(engine::Node* node)
    {
        if (!node) return nullptr;
        if (auto* found = dynamic_cast<T*>(node)) return found;
        for (engine::Node* child : node->children())
            if (T* found = descendant<T>(child)) return found;
        return nullptr;
    }

    Player player;
};
