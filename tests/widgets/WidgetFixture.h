#pragma once

#include "engine/Director.h"
#include "engine/Ref.h"
#include "engine/TouchDispatcher.h"
#include "tests/support/SceneFixture.h"

// A running 960 × 640 scene and a driver that plays it frame by frame, without drawing.
using WidgetTest = testsupport::SceneTest;
