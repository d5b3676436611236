/*
 * Maps page numbers to functions that create the pages. Each call builds a new map, and no page is
 * created until its maker is run. Only 2400 looks at the parameters; the other makers ignore them.
 */
#include "social/SocialPages.h"

#include "engine/Dictionary.h"
#include "social/PageAlbum.h"
#include "social/PageBackground.h"
#include "social/PageEvent.h"
#include "social/PageFriend.h"
#include "social/PageItem.h"
#include "social/PageMessage.h"
#include "social/PagePresent.h"
#include "social/PageQuest.h"

using namespace engine;

std::map<int, SocialPageMaker> socialPages()
{
    return {
        {1500, [](Dictionary*) -> Node* { return PageFriend::create(); }},
        {1700, [](Dictionary*) -> Node* { return PagePresent::create(); }},
        {1900, [](Dictionary*) -> Node* { return PageEvent::create(); }},
        {2000, [](Dictionary*) -> Node* { return PageMessage::create(); }},
        {2100, [](Dictionary*) -> Node* { return PageQuest::create(); }},
        {2200, [](Dictionary*) -> Node* { return PageItem::create(); }},
        {2300, [](Dictionary*) -> Node* { return PageBackground::create(); }},
        // A return from an album story reopens the list it was started from.
        {2400, [](Dictionary* params) -> Node* {
             // Without parameters, or when they hold no "lastPage", the album opens at
             // kEventLevel.
             return PageAlbum::create(params ? params->getInt("lastPage", PageAlbum::kEventLevel) : PageAlbum::kEventLevel);
         }},
    };
}
