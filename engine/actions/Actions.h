#pragma once

// Every action and ease, for code that builds animations.
#include "engine/actions/Action.h"
#include "engine/actions/Eases.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/MoveActions.h"
#include "engine/actions/RepeatActions.h"
#include "engine/actions/SequenceActions.h"
#include "engine/actions/TransformActions.h"
