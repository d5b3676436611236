#pragma once

// Makes the story list page (1400) and the story scenes reachable from the other screens:
// the page through the main layer's page registry, the scenes through the scene routes
// (engine/SceneRoutes.h names them and their parameters). The application calls it once at
// start; calling it again changes nothing.
namespace StoryRoutes {

void install();

} // namespace StoryRoutes
