#pragma once

// The test driver's `page N [KEY=VALUE ...]`: switches the main layer to page N with those
// parameters (texts; a value of digits only becomes an integer), so a test can open pages
// no menu leads to yet, such as an event's quest map.
namespace PageCommand {

void install();

} // namespace PageCommand
