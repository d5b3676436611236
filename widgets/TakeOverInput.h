#pragma once

#include "widgets/GDTAlert.h"

#include <string>

// The take-over input of the title and the options page: ID and password (masked), pre-filled
// with the texts of the last try. Returns the open dialog, none when another one is open.
GDTAlert* showTakeOverInput(const std::string& id, const std::string& password, engine::Ref* target,
                            GDTAlert::Action action);
