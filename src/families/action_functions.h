// The drag-and-drop action family: the action_* built-ins that the editor's actions compile to. They are
// thin: each reads its arguments, offsets them by the calling instance's own values while the relative
// flag is on (action_set_relative; the flag is held at 0 around every event run, world/event.h), and
// hands the work to the service the matching plain built-in uses. The particle actions share one particle
// system and sixteen type and sixteen emitter slots of their own (state below).
#pragma once
#include <cstdint>
#include <span>

#include "core/function_registry.h"

// Registers the 136 names in the family's order (motion, tests, drawing, rooms and media); the particle
// system and every slot are emptied first.
void ActionFunctions_Register();
// The particle system and the slots back to none (-1).
void Action_ResetState();

// The action particle system (-1: none) and the type and emitter indices held in slot 0..15 (-1: empty,
// and for any slot number outside 0..15).
int32_t Action_ParticleSystem();
int32_t Action_TypeSlot(int32_t slot);
int32_t Action_EmitterSlot(int32_t slot);

// Each part's rows in their order (action_register.cpp joins them).
std::span<const BuiltinRow> ActionMotion_Rows();
std::span<const BuiltinRow> ActionTest_Rows();
std::span<const BuiltinRow> ActionDraw_Rows();
std::span<const BuiltinRow> ActionMedia_Rows();
